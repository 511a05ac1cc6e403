// glimmerbox.scr: the screen saver on Windows. The system starts it in one of its roles: "/s" the
// saver full screen, "/p 1234" or "/p:1234" the preview inside the display settings' window, "/c"
// or "/c:1234" (or nothing) the configuration, "/a 1234" the password change.
//
// The configuration shows the panel dialog (win_panel_run.h); closing it stores every setting in
// the registry. The password change ends at once: current Windows locks the session
// itself after a saver when the user asks for it, so there is no saver password to change, and the
// saver's own password check always lets it close.
#include <memory>
#include <string>
#include <vector>

#include "app/saver_run.h"
#include "platform/program.h"
#include "backends/win32/registry_settings_store.h"
#include "backends/win32/win32_services.h"
#include "win_panel_run.h"

namespace gb {
namespace {

Result<std::unique_ptr<SettingsStore>> OpenRegistry() {
  return std::unique_ptr<SettingsStore>(std::make_unique<RegistrySettingsStore>());
}

}  // namespace
}  // namespace gb

int main(int argc, char** argv) {
  return gb::RunSaverRoles(gb::ProgramArguments(argc, argv), "",
                           {gb::OpenRegistry, gb::RunWin32Panel, gb::OpenBackEnd<gb::Win32Services>});
}
