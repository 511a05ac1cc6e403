/*
 * Runs the configuration role on Windows. The constructor gives PanelSession the Win32 services, a
 * DIB preview surface and a factory that calls MakeDialog when the session opens. RunWin32Panel
 * creates the services, builds the session and runs it.
 */
#include "win_panel_run.h"

#include <cstdio>
#include <utility>

#include "backends/win32/win32_event_loop.h"
#include "settings/panel_preview.h"

namespace gb {

// role_ and surface_ are declared before session_, so both exist before it takes them.
Win32PanelSession::Win32PanelSession(Win32Services& platform, const RoleChoice& role, SettingsStore& store,
                                     FontEngine& fonts, const PictureCodecs& codecs, std::filesystem::path exe)
    : platform_(platform),
      role_(role),
      surface_(kPreviewSize),
      session_(role_, platform.Services(store, fonts, codecs, false), surface_,
               [this](ConfigPanel& panel, PanelContent content) { return MakeDialog(panel, std::move(content)); },
               std::move(exe)) {}

// Returns null when the dialog window could not be made. Otherwise it keeps a raw pointer to the
// dialog and attaches the print-screen keys to its handle. The owner comes from the role's parent
// window.
std::unique_ptr<PanelView> Win32PanelSession::MakeDialog(ConfigPanel& panel, PanelContent content) {
  ConfigDialogContent shown;
  static_cast<PanelContent&>(shown) = std::move(content);
  std::tie(shown.owner, shown.modalToOwner) = PanelOwner(role_.parent);
  auto dialog = std::make_unique<ConfigDialog>(panel, std::move(shown), platform_.shell(), surface_, platform_.win32Loop());
  if (!dialog->ok()) return nullptr;
  printScreenKeys_.emplace(dialog->hwnd());
  dialog_ = dialog.get();
  return dialog;
}

int RunWin32Panel(const RoleChoice& role, SettingsStore& store, FontEngine& fonts, const PictureCodecs& codecs,
                  const std::filesystem::path& exe) {
  auto platform = Win32Services::Create();
  if (!platform) {
    std::fprintf(stderr, "glimmerbox: %s\n", platform.message().c_str());
    // Without Win32 services no session is built; the cause goes to stderr.
    return kPanelFailureStatus;
  }
  Win32PanelSession session(**platform, role, store, fonts, codecs, exe);
  return RunPanelSession(session.session());
}

}  // namespace gb
