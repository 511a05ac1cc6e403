/*
 * Drives one configuration run. The constructor builds the preview's transition engine and the
 * main window object. Open reads the package, builds the toolkit view and the effect preview, and
 * wires the view's clicks and close to them. RunPanelSession runs the loop and turns the outcome
 * into an exit status. Teardown runs in reverse: preview, view, main, then the engine.
 */
#include "app/panel_session.h"

#include <cstdio>
#include <utility>

#include "frame/banner_picture.h"

namespace gb {

PanelSession::PanelSession(const RoleChoice& role, SaverServices services, Screen& previewScreen,
                           PanelViewFactory makeView, std::filesystem::path exe)
    : services_(std::move(services)),
      previewScreen_(previewScreen),
      makeView_(std::move(makeView)),
      exe_(std::move(exe)),
      engine_(services_.loop->mainThread(), *services_.clock) {
  // main_ gets *this as its Window, so its screen is previewScreen_.
  main_ = std::make_unique<TSSWindow>(role, services_, engine_, exe_, *this);
  services_.loop->SetQuitRequestHandler([this] {
    // A signal closes the panel as Close does: what an edit box shows is stored too.
    if (view_) view_->CommitEdits();
    main_->QuitRequested();
  });
}

PanelSession::~PanelSession() {
  // The quit handler captures this, so it is cleared before the members it uses go.
  services_.loop->SetQuitRequestHandler(nullptr);
  preview_.reset();
  view_.reset();
  main_.reset();
  // engine_ goes next: a preview still running ends, its last paints served, before the surface goes.
}

bool PanelSession::Open() {
  if (!main_->Start()) return false;
  const gb::Show& show = main_->show();
  // The strings are copied into the session because content only points at them, and they must
  // stay valid while the view lives.
  strings_ = show.Strings;
  PanelContent content;
  content.strings = &strings_;
  content.banner = show.Header.BannerSize > 0;
  if (content.banner) content.bannerPicture = ReadBannerPicture(exe_, show.Header, *services_.codecs);
  content.publisherPage = services_.publisherPage;
  view_ = makeView_(main_->panel(), std::move(content));
  if (!view_) {
    std::fprintf(stderr, "glimmerbox: cannot create the configuration window\n");
    return false;
  }
  preview_ = std::make_unique<EffectPreview>(*services_.loop, engine_, previewScreen_, main_->panel().lbEffects);
  view_->onEffectClick = [this] { preview_->lbEffectsClick(); };
  view_->onClose = [this] {
    preview_->Close();
    main_->FormClose();
  };
  preview_->Open();
  Show();
  return true;
}

void PanelSession::Show() {
  if (view_) view_->Show();
}

void PanelSession::Hide() {
  if (view_) view_->Hide();
}

int RunPanelSession(PanelSession& session, const std::function<void()>& opened) {
  const bool open = session.Open();
  if (open) {
    if (opened) opened();
    session.loop().Run();
  }
  // A failure from the main window object always counts. Otherwise only a failed Open counts,
  // unless the main object had closed by itself: Open false with closed() true exits 0.
  const bool failed = !session.main().failure().empty() || (!open && !session.main().closed());
  return failed ? kPanelFailureStatus : 0;
}

}  // namespace gb
