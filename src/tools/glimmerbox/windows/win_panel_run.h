// The configuration role on Windows: the panel session (app/panel_session.h) on the Windows
// services, with the panel dialog as its view and a DIB surface for the effect preview. The
// dialog belongs to the window the system named ("/c:1234") and is modal to it; without one it
// belongs to the foreground window, if any, without disabling it.
#pragma once

#include <filesystem>
#include <optional>

#include "app/panel_session.h"
#include "backends/win32/panel/config_dialog.h"
#include "backends/win32/panel/dib_surface.h"
#include "backends/win32/print_screen_keys.h"
#include "backends/win32/win32_services.h"

namespace gb {

class FontEngine;
class PictureCodecs;

class Win32PanelSession {
 public:
  Win32PanelSession(Win32Services& platform, const RoleChoice& role, SettingsStore& store, FontEngine& fonts,
                    const PictureCodecs& codecs, std::filesystem::path exe);
  Win32PanelSession(const Win32PanelSession&) = delete;
  Win32PanelSession& operator=(const Win32PanelSession&) = delete;

  // Reads the package and the settings and shows the panel. False when the run ends at once: the
  // package or the settings could not be read (the error message has been shown), or no window.
  bool Open() { return session_.Open(); }

  PanelSession& session() { return session_; }
  TSSWindow& main() { return session_.main(); }
  // The panel dialog, once Open made it.
  ConfigDialog& dialog() { return *dialog_; }
  EffectPreview& preview() { return session_.preview(); }
  TransitionEngine& engine() { return session_.engine(); }
  DibSurface& previewSurface() { return surface_; }

 private:
  std::unique_ptr<PanelView> MakeDialog(ConfigPanel& panel, PanelContent content);

  Win32Services& platform_;
  const RoleChoice role_;
  DibSurface surface_;
  ConfigDialog* dialog_ = nullptr;  // owned by the session as its view
  PanelSession session_;            // its preview goes before the surface
  std::optional<PrintScreenKeys> printScreenKeys_;  // on the dialog: the main window of this role; goes first
};

// Runs the configuration role; returns the exit status.
int RunWin32Panel(const RoleChoice& role, SettingsStore& store, FontEngine& fonts, const PictureCodecs& codecs,
                  const std::filesystem::path& exe);

}  // namespace gb
