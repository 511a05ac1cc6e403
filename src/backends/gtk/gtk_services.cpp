#include "backends/gtk/gtk_services.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>

#include "base/path_text.h"
#include "platform/program.h"

namespace gb {

namespace {

// The program's icon is looked up in the icon theme; an installed program finds it beside itself
// (PREFIX/bin -> PREFIX/share/icons), a program run from its build tree in the source tree.
void AddIconFolders() {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  std::filesystem::path exe = ProgramPath();
  if (!exe.empty()) {
    gtk_icon_theme_append_search_path(theme, PathText(exe.parent_path().parent_path() / "share" / "icons").c_str());
  }
#ifdef GLIMMERBOX_ICON_DIR
  gtk_icon_theme_append_search_path(theme, GLIMMERBOX_ICON_DIR);
#endif
}

}  // namespace

Result<std::unique_ptr<GtkServices>> GtkServices::Create() {
  // GTK would otherwise try a session bus for accessibility on every start, which costs time and
  // prints warnings where there is none.
  setenv("NO_AT_BRIDGE", "1", 0);
  // The panel draws with cairo only; without this GDK loads and probes OpenGL while it opens the
  // display, which was half of the panel's start-up time here (about 250 ms of 700).
  setenv("GDK_GL", "disable", 0);
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return Fail(std::string("cannot open the display") + (display && *display ? std::string(" ") + display : std::string()) +
                " for the configuration panel");
  }
  AddIconFolders();
  gtk_window_set_default_icon_name("glimmerbox");
  return std::unique_ptr<GtkServices>(new GtkServices());
}

GtkServices::GtkServices() : loop_(std::make_unique<GtkEventLoop>()) {}

}  // namespace gb
