#include "win_panel_run.h"

#include <cstdio>
#include <utility>

#include "frame/banner_picture.h"
#include "backends/win32/win32_event_loop.h"
#include "settings/panel_preview.h"

namespace gb {

namespace {

constexpr int kFailureStatus = 1;

}  // namespace

Win32PanelSession::Win32PanelSession(Win32Services& platform, const RoleChoice& role, SettingsStore& store,
                                     FontEngine& fonts, const PictureCodecs& codecs, std::filesystem::path exe)
    : platform_(platform),
      role_(role),
      codecs_(codecs),
      exe_(std::move(exe)),
      surface_(kPreviewSize),
      engine_(platform.loop().mainThread(), platform.clock()),
      services_(platform.Services(store, fonts, codecs, false)) {
  main_ = std::make_unique<TSSWindow>(role_, services_, engine_, exe_, *this);
  platform_.loop().SetQuitRequestHandler([this] { main_->QuitRequested(); });
}

Win32PanelSession::~Win32PanelSession() {
  platform_.loop().SetQuitRequestHandler(nullptr);
  preview_.reset();
  printScreenKeys_.reset();
  dialog_.reset();
  main_.reset();
  // engine_ goes next: a preview still running ends, its last paints served, before the surface goes.
}

bool Win32PanelSession::Open() {
  if (!main_->Start()) return false;
  const gb::Show& show = main_->show();
  strings_ = show.Strings;
  ConfigDialogContent content;
  content.strings = &strings_;
  content.banner = show.Header.BannerSize > 0;
  if (content.banner) content.bannerPicture = ReadBannerPicture(exe_, show.Header, codecs_);
  content.publisherPage = services_.publisherPage;
  std::tie(content.owner, content.modalToOwner) = PanelOwner(role_.parent);
  dialog_ = std::make_unique<ConfigDialog>(main_->panel(), std::move(content), *services_.shell, surface_,
                                           platform_.win32Loop());
  if (!dialog_->ok()) {
    std::fprintf(stderr, "glimmerbox: cannot create the configuration window\n");
    return false;
  }
  printScreenKeys_.emplace(dialog_->hwnd());
  preview_ = std::make_unique<EffectPreview>(platform_.loop(), engine_, surface_, main_->panel().lbEffects);
  dialog_->onEffectClick = [this] { preview_->lbEffectsClick(); };
  dialog_->onClose = [this] {
    preview_->Close();
    main_->FormClose();
  };
  preview_->Open();
  Show();
  return true;
}

void Win32PanelSession::Show() {
  if (dialog_) dialog_->Show();
}

void Win32PanelSession::Hide() {
  if (dialog_) dialog_->Hide();
}

int RunWin32Panel(const RoleChoice& role, SettingsStore& store, FontEngine& fonts, const PictureCodecs& codecs,
                  const std::filesystem::path& exe) {
  auto platform = Win32Services::Create();
  if (!platform) {
    std::fprintf(stderr, "glimmerbox: %s\n", platform.message().c_str());
    return kFailureStatus;
  }
  int status = 0;
  {
    Win32PanelSession session(**platform, role, store, fonts, codecs, exe);
    const bool opened = session.Open();
    if (opened) (*platform)->loop().Run();
    if (!session.main().failure().empty() || (!opened && !session.main().closed())) status = kFailureStatus;
  }
  return status;
}

}  // namespace gb
