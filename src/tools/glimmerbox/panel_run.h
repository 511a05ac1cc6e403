// The configuration role with its GTK panel: the panel session (app/panel_session.h) on GTK's
// services, with the GTK window as its view and a GTK surface for the effect preview.
#pragma once

#include <filesystem>

#include "app/panel_session.h"
#include "backends/gtk/config_window.h"
#include "backends/gtk/gtk_screen.h"
#include "backends/gtk/gtk_services.h"

namespace gb {

class FontEngine;
class PictureCodecs;

class GtkPanelSession {
 public:
  GtkPanelSession(GtkServices& gtk, const RoleChoice& role, SettingsStore& store, FontEngine& fonts,
                  const PictureCodecs& codecs, std::filesystem::path exe);
  ~GtkPanelSession();
  GtkPanelSession(const GtkPanelSession&) = delete;
  GtkPanelSession& operator=(const GtkPanelSession&) = delete;

  bool Open() { return session_.Open(); }

  PanelSession& session() { return session_; }
  TSSWindow& main() { return session_.main(); }
  // The panel window, once Open made it.
  ConfigWindow& window() { return *window_; }
  EffectPreview& preview() { return session_.preview(); }
  TransitionEngine& engine() { return session_.engine(); }
  GtkScreen& previewScreen() { return screen_; }

 private:
  GtkServices& gtk_;
  GtkScreen screen_;
  ConfigWindow* window_ = nullptr;  // owned by the session as its view
  PanelSession session_;            // last: it goes first, its preview before the surface
};

// Runs the configuration role; returns the exit status. No display: a one-line error on stderr
// and a failure status.
int RunPanel(const RoleChoice& role, SettingsStore& store, FontEngine& fonts, const PictureCodecs& codecs,
             const std::filesystem::path& exe);

}  // namespace gb
