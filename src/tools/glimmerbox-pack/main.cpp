// glimmerbox-pack: builds a screen saver by appending a package to a copy of the glimmerbox program,
// and inspects and extracts the packages of savers built that way.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>

#include "base/path_text.h"
#include "base/version.h"
#include "package/reader.h"
#include "package/writer.h"
#include "platform/program.h"
#include "tools/glimmerbox-pack/inspect.h"
#include "tools/glimmerbox-pack/manifest.h"
#include "tools/glimmerbox-pack/picture_check.h"
#include "tools/glimmerbox-pack/progress.h"
#include "tools/glimmerbox-pack/unpack.h"

namespace gb::pack {
namespace {

namespace fs = std::filesystem;

// Returns 1 so that callers can write `return Complain(...)` and pass the failure on as the exit
// status.
int Complain(const std::string& message) {
  std::fprintf(stderr, "glimmerbox-pack: %s\n", message.c_str());
  return 1;
}

// The default stub: the glimmerbox program beside this one ("glimmerbox.scr" where the saver
// program is a Windows screen saver file).
fs::path DefaultStub(const char* argv0) {
  // When ProgramPath() is empty, argv0 is resolved against the current folder instead. The
  // error_code overloads report failure through ec rather than throwing.
  std::error_code ec;
  fs::path self = ProgramPath();
  if (self.empty()) self = fs::absolute(argv0, ec);
  const fs::path program = self.parent_path() / "glimmerbox";
  const fs::path saverFile = self.parent_path() / "glimmerbox.scr";
  // glimmerbox.scr is chosen only when plain glimmerbox is missing and the .scr file exists.
  // Otherwise the plain path is returned even if it is missing, and Build reports it.
  return !fs::exists(program, ec) && fs::exists(saverFile, ec) ? saverFile : program;
}

// Filled by the CLI11 options in Run. compress stays a word until Build maps it, and level stays
// -1 unless --level is given, in which case it is passed to the writer as given.
struct BuildArgs {
  fs::path manifest;
  fs::path fromDir;
  fs::path output;
  fs::path stub;
  bool bare = false;
  std::string title;
  fs::path preview;
  std::string compress = "auto";
  int level = -1;
  bool progress = false;
  bool strict = false;
};

// Decodes every picture as the saver will: each one no decoder accepts is a warning (an error with
// --strict), and one line tells how many items will show. False when --strict refuses the build.
bool CheckContentPictures(const PackageContent& content, bool strict) {
  // Each problem is printed before the summary line. Without --strict, problems never stop the
  // build.
  const PictureCheck check = CheckPictures(content, MakeSystemPictureCodecs());
  for (const PictureProblem& p : check.problems) {
    std::fprintf(stderr, "glimmerbox-pack: %s: %s %s: %s\n", strict ? "error" : "warning", p.what.c_str(),
                 p.file.c_str(), p.reason.c_str());
  }
  std::fprintf(stderr, "glimmerbox-pack: %s\n", PictureSummary(check).c_str());
  return !strict || check.problems.empty();
}

int Build(const BuildArgs& a, const char* argv0) {
  // Starts as a failure, and one branch always replaces it; Run has already refused a build that
  // names neither a manifest nor a folder.
  Result<PackageContent> content = Fail("");
  if (!a.fromDir.empty()) {
    // at() cannot throw here, since CLI11 limits --compress to these three words and the field
    // defaults to "auto".
    const std::map<std::string, Compress> modes = {{"yes", Compress::kYes}, {"no", Compress::kNo},
                                                   {"auto", Compress::kAuto}};
    content = ContentFromFolder(a.fromDir, {a.title, modes.at(a.compress), a.preview});
  } else {
    content = LoadManifest(a.manifest);
  }
  if (!content) return Complain(content.message());
  // Pictures are checked before any stub lookup or writing, so a --strict refusal leaves the
  // output untouched.
  if (!CheckContentPictures(*content, a.strict)) return Complain("not written: pictures above do not decode (--strict)");

  WriteOptions options;
  options.compressionLevel = a.level;
  // With --bare, no stub is chosen or checked and options.stub stays empty.
  if (!a.bare) {
    options.stub = a.stub.empty() ? DefaultStub(argv0) : a.stub;
    std::error_code ec;
    // An explicit --stub is checked too; the hint about the default is added only when none was
    // given.
    if (!fs::is_regular_file(options.stub, ec)) {
      return Complain(PathText(options.stub) + ": no such program to use as the stub" +
                      (a.stub.empty() ? " (the default is glimmerbox beside glimmerbox-pack; pass --stub "
                                        "PROGRAM, or --bare to write the package alone)"
                                      : ""));
    }
  }
  Progress progress("packing", a.progress);
  // The callback captures progress by reference, which is valid because progress outlives
  // WritePackage.
  options.progress = [&](int64_t done, int64_t total) { progress.Update(done, total); };
  Status written = WritePackage(*content, a.output, options);
  if (!written) return Complain(written.message());
  return 0;
}

// Reads what is stored, as stored: the tables, but no random reduction of the playlist.
Result<Package> ReadStored(const fs::path& file) {
  // ReadTables runs only after ReadHead succeeds. A failure in either is reported through
  // reader->reason(), while a failure to open uses the error Open returned.
  auto reader = PackageReader::Open(file);
  if (!reader) return reader.error();
  Package pkg;
  Status read = reader->ReadHead(pkg);
  if (read) read = reader->ReadTables(pkg);
  if (!read) return Fail(reader->reason());
  return pkg;
}

int Inspect(const fs::path& file, bool json) {
  auto pkg = ReadStored(file);
  if (!pkg) return Complain(pkg.message());
  if (json) {
    // dump(2) indents with two spaces. The JSON keeps PackageJson's insertion order.
    std::cout << PackageJson(*pkg).dump(2) << "\n";
  } else {
    std::cout << PackageSummary(*pkg);
  }
  return 0;
}

int Extract(const fs::path& file, const fs::path& out, bool showProgress) {
  auto pkg = ReadStored(file);
  if (!pkg) return Complain(pkg.message());
  Progress progress("extracting", showProgress);
  // Each problem reported by UnpackAll is printed through Complain, whose return value is dropped
  // here. The exit status depends only on the report's failed count.
  const UnpackReport report = UnpackAll(
      file, *pkg, out, [](const std::string& m) { Complain(m); },
      [&](int64_t done, int64_t total) { progress.Update(done, total); });
  return report.failed == 0 ? 0 : 1;
}

int Run(int argc, char** argv) {
  CLI::App app{"Builds Glimmerbox screen savers, and inspects and extracts their packages."};
  app.set_version_flag("--version", "glimmerbox-pack " + std::string(gb::ProgramVersion()), "Print the program's version");
  // Exactly one subcommand must be given, which is why file, out and progress can be shared by
  // inspect and extract below.
  app.require_subcommand(1);

  BuildArgs b;
  CLI::App* build = app.add_subcommand("build", "Make a screen saver from a manifest or a folder of pictures");
  auto* manifest = build->add_option("manifest", b.manifest, "TOML manifest (see the README)")->check(CLI::ExistingFile);
  auto* fromDir = build->add_option("--from-dir", b.fromDir, "Make a saver of every picture in this folder, with default settings")
                      ->check(CLI::ExistingDirectory);
  // The two sources exclude each other, but neither is required by CLI11, so Run checks after
  // parsing that one of them was given.
  manifest->excludes(fromDir);
  build->add_option("-o,--output", b.output, "The saver to write")->required();
  auto* stub = build->add_option("--stub", b.stub, "Program to append the package to (default: glimmerbox beside this tool)");
  build->add_flag("--bare", b.bare, "Write the package alone, with no program before it")->excludes(stub);
  // --title, --preview and --compress apply only to folder builds; CLI11 refuses them without
  // --from-dir.
  build->add_option("--title", b.title, "With --from-dir: the saver's title (default: the folder's name)")->needs(fromDir);
  build->add_option("--preview", b.preview, "With --from-dir: BMP picture for the preview window")
      ->needs(fromDir)->check(CLI::ExistingFile);
  build->add_option("--compress", b.compress, "With --from-dir: compress payloads: yes, no or auto")
      ->needs(fromDir)->check(CLI::IsMember({"yes", "no", "auto"}));
  build->add_option("--level", b.level, "zlib compression level, 0 to 9 (default 6)")->check(CLI::Range(0, 9));
  build->add_flag("--progress", b.progress, "Show progress even when stderr is not a terminal or the content is small");
  build->add_flag("--strict", b.strict, "Refuse to build when a picture does not decode (otherwise a warning)");

  fs::path file, out;
  bool json = false, progress = false;
  CLI::App* inspect = app.add_subcommand("inspect", "Show what a saver's package holds");
  inspect->add_option("file", file, "Saver or bare package")->required();
  inspect->add_flag("--json", json, "One JSON object: header, strings, items, masks, melodies");

  CLI::App* extract = app.add_subcommand("extract", "Write every payload of a package into a folder");
  extract->add_option("file", file, "Saver or bare package")->required();
  extract->add_option("--out", out, "Folder to write items/, masks/, melodies/, background and preview into")->required();
  extract->add_flag("--progress", progress, "Show progress even when stderr is not a terminal or the content is small");

  // On a parse error, --help or --version, the macro returns from Run with CLI11's exit code.
  CLI11_PARSE(app, argc, argv);
  if (build->parsed()) {
    if (b.manifest.empty() && b.fromDir.empty()) return Complain("build needs a manifest or --from-dir FOLDER");
    return Build(b, argv[0]);
  }
  if (inspect->parsed()) return Inspect(file, json);
  // Reaching this point means extract was the subcommand parsed, because exactly one is required.
  return Extract(file, out, progress);
}

}  // namespace
}  // namespace gb::pack

int main(int argc, char** argv) { return gb::pack::Run(argc, argv); }
