#include "backends/sdl/sdl_desktop.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/process.h"
#include "backends/sdl/x11_query.h"
#include "platform/system_dirs.h"

namespace gb {

std::vector<Rect> SdlDesktop::Monitors() {
  std::vector<Rect> monitors;
  int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect b;
    if (SDL_GetDisplayBounds(i, &b) == 0) monitors.push_back({b.x, b.y, b.x + b.w, b.y + b.h});
  }
  return monitors;
}

Point SdlDesktop::CursorPos() {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  return {x, y};
}

void SdlDesktop::ShowCursor(bool show) {
  cursorCount_ += show ? 1 : -1;
  SDL_ShowCursor(cursorCount_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

std::optional<Bitmap32> SdlDesktop::Snapshot(Size size) { return X11RootSnapshot(size); }

namespace {

std::string FileUri(const std::string& path) { return "file://" + path; }

// A JavaScript string literal for the Plasma shell's script interface.
std::string JsString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') { out += "\\n"; continue; }
    out += c;
  }
  return out + "\"";
}

bool Contains(const std::string& haystack, const char* needle) { return haystack.find(needle) != std::string::npos; }

}  // namespace

std::optional<WallpaperCommand> ChooseWallpaperCommand(const std::string& currentDesktop, const std::string& path,
                                                       WallpaperStyle style, bool (*hasProgram)(const std::string&)) {
  bool stretched = style == WallpaperStyle::Stretched;
  if ((Contains(currentDesktop, "GNOME") || Contains(currentDesktop, "Unity") || Contains(currentDesktop, "Budgie")) &&
      hasProgram("gsettings")) {
    const std::string schema = "org.gnome.desktop.background";
    return WallpaperCommand{"gsettings",
                            {{"gsettings", "set", schema, "picture-uri", FileUri(path)},
                             {"gsettings", "set", schema, "picture-uri-dark", FileUri(path)},
                             {"gsettings", "set", schema, "picture-options", stretched ? "stretched" : "centered"}}};
  }
  if (Contains(currentDesktop, "KDE") && hasProgram("qdbus")) {
    // FillMode 0 stretches, 6 centres without scaling.
    std::string script = "for (const d of desktops()) { d.wallpaperPlugin = 'org.kde.image';"
                         " d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
                         " d.writeConfig('Image', " + JsString(FileUri(path)) + ");"
                         " d.writeConfig('FillMode', " + (stretched ? "0" : "6") + "); }";
    return WallpaperCommand{"qdbus", {{"qdbus", "org.kde.plasmashell", "/PlasmaShell",
                                       "org.kde.PlasmaShell.evaluateScript", script}}};
  }
  if (Contains(currentDesktop, "XFCE") && hasProgram("xfconf-query")) {
    // The per-monitor properties are listed at run time (SetWallpaper); this is the common one.
    return WallpaperCommand{"xfconf-query", {}};
  }
  if (hasProgram("feh")) {
    return WallpaperCommand{"feh", {{"feh", stretched ? "--bg-scale" : "--bg-center", path}}};
  }
  return std::nullopt;
}

namespace {

std::vector<std::vector<std::string>> XfceCommands(const std::string& path, bool stretched) {
  std::vector<std::vector<std::string>> commands;
  auto listing = RunProcess({"xfconf-query", "-c", "xfce4-desktop", "-l"});
  if (!listing || listing->status != 0) return commands;
  std::istringstream lines(listing->output);
  std::string property;
  while (std::getline(lines, property)) {
    if (property.ends_with("/last-image")) {
      commands.push_back({"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", path});
    } else if (property.ends_with("/image-style")) {
      // 1 centred, 3 stretched.
      commands.push_back({"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", stretched ? "3" : "1"});
    }
  }
  return commands;
}

}  // namespace

Status SdlDesktop::SetWallpaper(const std::string& path, WallpaperStyle style) {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  auto choice = ChooseWallpaperCommand(desktop ? desktop : "", path, style, HasProgram);
  if (!choice) return Fail("no wallpaper tool found for this desktop; the picture is kept at " + path);
  if (choice->tool == "xfconf-query") choice->commands = XfceCommands(path, style == WallpaperStyle::Stretched);
  for (const auto& argv : choice->commands) {
    auto result = RunProcess(argv);
    if (!result || result->status != 0) return Fail(choice->tool + " could not set the wallpaper; the picture is kept at " + path);
  }
  return {};
}

namespace {

// The thread showing the error box; SDL's box runs in a child process of that thread.
std::atomic<pid_t> gBoxThread{0};

// Ends the error box's processes: the children of the thread showing it, as the kernel lists them.
// Only async-signal-safe calls: it runs in a signal handler, just before the program ends (the box
// would otherwise stay on the screen by itself).
void EndBoxProcesses() {
  const pid_t thread = gBoxThread.load();
  if (thread <= 0) return;
  char path[64] = "/proc/self/task/";
  size_t at = std::strlen(path);
  char digits[16];
  size_t n = 0;
  for (pid_t t = thread; t > 0 && n < sizeof digits; t /= 10) digits[n++] = static_cast<char>('0' + t % 10);
  while (n > 0) path[at++] = digits[--n];
  std::memcpy(path + at, "/children", sizeof "/children");
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[512];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  pid_t pid = 0;
  for (ssize_t i = 0; i < got; ++i) {
    if (buffer[i] >= '0' && buffer[i] <= '9') {
      pid = pid * 10 + (buffer[i] - '0');
    } else {
      if (pid > 0) kill(pid, SIGKILL);
      pid = 0;
    }
  }
  if (pid > 0) kill(pid, SIGKILL);
}

}  // namespace

void SdlDesktop::ErrorBox(const std::string& caption, const std::string& text) {
  // The box runs a loop of its own that never reads the quit request a signal becomes: while it is
  // up, a signal ends the program directly (XScreenSaver ends its programs with SIGTERM), and with
  // it the child process SDL shows the box from.
  gBoxThread.store(static_cast<pid_t>(syscall(SYS_gettid)));
  EndOnSignal signalsEnd(EndBoxProcesses);
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) != 0) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
  gBoxThread.store(0);
}

void XdgShell::Open(const std::string& target) { OpenLink(target); }

}  // namespace gb
