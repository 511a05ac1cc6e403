#include "platform/sdl/sdl_desktop.h"

#include <SDL.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/process.h"
#include "platform/sdl/x11_query.h"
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

void EndCompanionGroup(int) { kill(0, SIGKILL); }

// SDL shows its X11 message box from a child process of its own. Were the program to end while the
// box is up (a signal from the host, a kill), that child would stay on the screen by itself. So the
// box is shown from a companion process: one in a process group of its own, which SDL's child joins,
// told by the kernel when the program ends, and which then ends its whole group. Returns whether the
// box could be shown.
bool ShowBoxInCompanion(const std::string& caption, const std::string& text) {
  const pid_t program = getpid();
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);  // no handler of the program's runs in the companion
  const pid_t companion = fork();
  if (companion == 0) {
    setpgid(0, 0);
    for (int sig = 1; sig < NSIG; ++sig) {
      if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
    }
    struct sigaction end {};
    end.sa_handler = EndCompanionGroup;
    sigemptyset(&end.sa_mask);
    sigaction(SIGTERM, &end, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != program) _exit(1);  // the program ended before the notice was asked for
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    const int shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr);
    _exit(shown == 0 ? 0 : 1);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (companion < 0) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0;
  }
  int status = 0;
  while (waitpid(companion, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void SdlDesktop::ErrorBox(const std::string& caption, const std::string& text) {
  // The box runs a loop of its own that never reads the quit request a signal becomes: while it is
  // up, a signal ends the program directly (XScreenSaver ends its programs with SIGTERM).
  EndOnSignal signalsEnd;
  if (!ShowBoxInCompanion(caption, text)) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void XdgShell::Open(const std::string& target) { OpenLink(target); }

}  // namespace gb
