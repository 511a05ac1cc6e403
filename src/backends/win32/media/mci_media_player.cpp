#include "backends/win32/media/mci_media_player.h"

#include <mmsystem.h>
#include <digitalv.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cwctype>

#include "backends/win32/window_class.h"
#include "backends/win32/win32_text.h"
#include "backends/win32/win32_window.h"

namespace gb {

namespace {

constexpr wchar_t kNoticeClass[] = L"GlimmerboxMediaNotices";
constexpr wchar_t kVideoClass[] = L"GlimmerboxClipWindow";

struct DeviceRow {
  const wchar_t* extension;  // upper case, with its dot
  const wchar_t* types;      // device types to try in order, separated by spaces
};

// What the system plays each format with. A video file falls back to the DirectShow-based device
// when the video-for-Windows one lacks its codec.
constexpr std::array kDeviceTable{
    DeviceRow{L".WAV", L"waveaudio"},         DeviceRow{L".MID", L"sequencer"},
    DeviceRow{L".MIDI", L"sequencer"},        DeviceRow{L".RMI", L"sequencer"},
    DeviceRow{L".AVI", L"avivideo mpegvideo"}, DeviceRow{L".MP3", L"mpegvideo"},
    DeviceRow{L".MP2", L"mpegvideo"},         DeviceRow{L".WMA", L"mpegvideo"},
    DeviceRow{L".MPG", L"mpegvideo"},         DeviceRow{L".MPEG", L"mpegvideo"},
    DeviceRow{L".MPE", L"mpegvideo"},         DeviceRow{L".M1V", L"mpegvideo"},
    DeviceRow{L".WMV", L"mpegvideo"},         DeviceRow{L".ASF", L"mpegvideo"},
    DeviceRow{L".AU", L"mpegvideo"},          DeviceRow{L".SND", L"mpegvideo"},
    DeviceRow{L".AIF", L"mpegvideo"},         DeviceRow{L".AIFF", L"mpegvideo"},
};

struct NoticeRow {
  uint32_t flag;
  MediaNotice notice;
};
constexpr std::array kNoticeTable{
    NoticeRow{MCI_NOTIFY_SUCCESSFUL, MediaNotice::kSuccessful},
    NoticeRow{MCI_NOTIFY_SUPERSEDED, MediaNotice::kSuperseded},
    NoticeRow{MCI_NOTIFY_ABORTED, MediaNotice::kAborted},
    NoticeRow{MCI_NOTIFY_FAILURE, MediaNotice::kFailure},
};

std::string MciErrorText(MCIERROR error) {
  wchar_t text[256] = {};
  if (!mciGetErrorStringW(error, text, static_cast<UINT>(std::size(text)))) {
    return "media error " + std::to_string(error);
  }
  return Utf8FromWideLossy(text);
}

// The device's commands that only read or set state: they wait for the device and notify nobody.
MCIERROR Command(UINT device, UINT message, DWORD_PTR flags, void* params) {
  return mciSendCommandW(device, message, flags | MCI_WAIT, reinterpret_cast<DWORD_PTR>(params));
}

bool RegisterClasses() {
  static const bool registered =
      RegisterWindowClass({.name = kNoticeClass, .arrowCursor = false}) &&
      RegisterWindowClass(
          {.name = kVideoClass, .background = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), .arrowCursor = false});
  return registered;
}

// A media driver, once used, stays loaded for the process's life. A device's play thread may still
// be finishing after it has posted its notice and the device has been closed; a driver unloaded with
// its last device would leave that thread running in unmapped code (seen under Wine: the sound
// driver's thread crashed the saver after a melody's end). Only drivers already loaded are pinned:
// nothing is loaded here, so no file is looked for.
void PinLoadedMediaDrivers() {
  for (const wchar_t* name : {L"mciwave.dll", L"mciseq.dll", L"mciavi32.dll", L"mciqtz32.dll"}) {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &module);
  }
}

}  // namespace

std::vector<std::wstring> MciDeviceTypesFor(const std::filesystem::path& file) {
  std::wstring ext = file.extension().wstring();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  std::vector<std::wstring> types;
  for (const DeviceRow& row : kDeviceTable) {
    if (ext != row.extension) continue;
    std::wstring list = row.types;
    for (size_t start = 0; start < list.size();) {
      size_t end = list.find(L' ', start);
      if (end == std::wstring::npos) end = list.size();
      types.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  return types;
}

std::optional<MediaNotice> MciNoticeOf(uint32_t flags) {
  for (const NoticeRow& row : kNoticeTable) {
    if (flags == row.flag) return row.notice;
  }
  return std::nullopt;
}

Result<std::unique_ptr<MciMediaPlayer>> MciMediaPlayer::Create() {
  if (!RegisterClasses()) return Fail("cannot register the media windows' classes: " + SystemErrorText(GetLastError()));
  return std::unique_ptr<MciMediaPlayer>(new MciMediaPlayer());
}

MciMediaPlayer::~MciMediaPlayer() {
  notify_ = false;
  Close();
  if (videoWindow_) {
    SetWindowLongPtrW(videoWindow_, GWLP_USERDATA, 0);
    DestroyWindow(videoWindow_);
  }
}

Status MciMediaPlayer::Open(const std::filesystem::path& file) {
  Close();
  fileName_ = file;
  std::vector<std::wstring> types = MciDeviceTypesFor(file);
  if (types.empty()) types.push_back(L"");
  Status opened = Fail("no device");
  for (const std::wstring& type : types) {
    opened = OpenAs(file, type);
    if (opened) break;
  }
  if (!opened) return opened;
  PinLoadedMediaDrivers();
  noticeWindow_ = CreateWindowExW(0, kNoticeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                  nullptr);
  if (!noticeWindow_) {
    const std::string why = SystemErrorText(GetLastError());
    Close();
    return Fail("cannot create the media notice window: " + why);
  }
  SetWindowLongPtrW(noticeWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(noticeWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NoticeProc));
  ReadNaturalRect();
  if (displayOn_) AttachVideo();
  return {};
}

Status MciMediaPlayer::OpenAs(const std::filesystem::path& file, const std::wstring& type) {
  MCI_OPEN_PARMSW params{};
  params.lpstrElementName = file.c_str();
  DWORD_PTR flags = MCI_OPEN_ELEMENT;
  if (!type.empty()) {
    params.lpstrDeviceType = type.c_str();
    flags |= MCI_OPEN_TYPE;
  }
  const MCIERROR error = Command(0, MCI_OPEN, flags, &params);
  if (error) return Fail("cannot open " + file.filename().string() + ": " + MciErrorText(error));
  device_ = params.wDeviceID;
  return {};
}

void MciMediaPlayer::ReadNaturalRect() {
  MCI_DGV_RECT_PARMS where{};
  // A sound device has no picture and refuses the question.
  hasVideo_ = Command(device_, MCI_WHERE, MCI_DGV_WHERE_SOURCE, &where) == 0;
  // The device's rectangle holds the width and height where right and bottom would be; a clip stored
  // top-down may report its height negative.
  natural_ = hasVideo_ ? Rect{0, 0, std::abs(where.rc.right), std::abs(where.rc.bottom)} : Rect{};
  if (natural_.IsEmpty()) hasVideo_ = false;
}

Status MciMediaPlayer::Play() {
  if (!device_) return Fail("nothing is open to play");
  // Back to the start for a second play of the same file; a device just opened is there already.
  MCI_SEEK_PARMS seek{};
  Command(device_, MCI_SEEK, MCI_SEEK_TO_START, &seek);
  MCI_PLAY_PARMS play{};
  play.dwCallback = reinterpret_cast<DWORD_PTR>(noticeWindow_);
  const MCIERROR error = mciSendCommandW(device_, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
  if (error) return Fail("cannot play " + fileName_.filename().string() + ": " + MciErrorText(error));
  playing_ = true;
  notify_ = true;
  if (displayOn_ && hasVideo_ && videoWindow_) ShowWindow(videoWindow_, SW_SHOWNA);
  return {};
}

void MciMediaPlayer::Close() {
  playing_ = false;
  if (videoWindow_) ShowWindow(videoWindow_, SW_HIDE);
  if (!device_) return;
  // Closing a video device may bring the task bar up over the full-screen saver for a moment: it is
  // hidden while the device closes and shown again without being activated.
  HWND taskBar = hasVideo_ ? FindWindowW(L"Shell_TrayWnd", nullptr) : nullptr;
  if (taskBar && !IsWindowVisible(taskBar)) taskBar = nullptr;
  if (taskBar) ShowWindow(taskBar, SW_HIDE);
  MCI_GENERIC_PARMS params{};
  Command(device_, MCI_CLOSE, 0, &params);
  if (taskBar) ShowWindow(taskBar, SW_SHOWNA);
  device_ = 0;
  hasVideo_ = false;
  natural_ = {};
  // A device may still report the play it was closed in, even as successful and after the close
  // has returned (a sound device's play thread ending). Each opened file has a notice window of its
  // own, gone with it: what was posted to it is dropped, and what comes later finds no window.
  if (noticeWindow_) {
    MSG stale;
    while (PeekMessageW(&stale, noticeWindow_, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE)) {
    }
    SetWindowLongPtrW(noticeWindow_, GWLP_USERDATA, 0);
    DestroyWindow(noticeWindow_);
    noticeWindow_ = nullptr;
  }
}

void MciMediaPlayer::SetDisplay(Screen* screen, Rect destination) {
  auto* window = dynamic_cast<Win32Window*>(screen);
  displayOn_ = window != nullptr && !destination.IsEmpty() && MakeVideoWindow(window->hwnd());
  if (!displayOn_) {
    if (videoWindow_) ShowWindow(videoWindow_, SW_HIDE);
    return;
  }
  destination_ = destination;
  SetWindowPos(videoWindow_, HWND_TOP, destination.left, destination.top, destination.width(), destination.height(),
               SWP_NOACTIVATE);
  CutOutKeptArea();
  if (device_) AttachVideo();
}

void MciMediaPlayer::SetKeptAbove(Rect area) {
  MediaPlayer::SetKeptAbove(area);
  if (displayOn_) CutOutKeptArea();
}

// The video's window, less the kept area in its own coordinates. The saver's window clips its
// children (WS_CLIPCHILDREN), so it paints the area itself: the overlay box of its frame.
void MciMediaPlayer::CutOutKeptArea() {
  if (!videoWindow_) return;
  const Rect kept = keptAbove().Intersected(destination_).Translated(-destination_.left, -destination_.top);
  if (kept.IsEmpty()) {
    SetWindowRgn(videoWindow_, nullptr, TRUE);
    return;
  }
  HRGN shown = CreateRectRgn(0, 0, destination_.width(), destination_.height());
  HRGN cut = CreateRectRgn(kept.left, kept.top, kept.right, kept.bottom);
  CombineRgn(shown, shown, cut, RGN_DIFF);
  DeleteObject(cut);
  SetWindowRgn(videoWindow_, shown, TRUE);  // the window owns the region from here on
}

HWND MciMediaPlayer::videoWindow() const {
  const bool shown = videoWindow_ && (GetWindowLongPtrW(videoWindow_, GWL_STYLE) & WS_VISIBLE) != 0;
  return shown ? videoWindow_ : nullptr;
}

bool MciMediaPlayer::MakeVideoWindow(HWND parent) {
  if (videoWindow_ && videoParent_ == parent) return true;
  if (videoWindow_) {
    SetWindowLongPtrW(videoWindow_, GWLP_USERDATA, 0);
    DestroyWindow(videoWindow_);
  }
  // Disabled: the mouse and keys over the video reach the saver's window, whose input ends the show.
  videoWindow_ = CreateWindowExW(0, kVideoClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_DISABLED, 0, 0, 1, 1, parent,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  videoParent_ = videoWindow_ ? parent : nullptr;
  if (!videoWindow_) return false;
  SetWindowLongPtrW(videoWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(videoWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&VideoProc));
  return true;
}

// The video goes into our child window, scaled to its whole client area.
void MciMediaPlayer::AttachVideo() {
  if (!device_ || !hasVideo_ || !videoWindow_) return;
  MCI_DGV_WINDOW_PARMSW window{};
  window.hWnd = videoWindow_;
  Command(device_, MCI_WINDOW, MCI_DGV_WINDOW_HWND, &window);
  MCI_DGV_PUT_PARMS put{};
  put.rc = {0, 0, destination_.width(), destination_.height()};  // left, top, width, height
  Command(device_, MCI_PUT, MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT, &put);
}

void MciMediaPlayer::PaintVideo() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(videoWindow_, &ps);
  MCI_DGV_UPDATE_PARMS update{};
  update.hDC = dc;
  update.rc = {0, 0, destination_.width(), destination_.height()};
  if (!device_ || !hasVideo_ || Command(device_, MCI_UPDATE, MCI_DGV_UPDATE_HDC | MCI_DGV_RECT, &update) != 0) {
    FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  EndPaint(videoWindow_, &ps);
}

void MciMediaPlayer::OnNotice(uint32_t flags) {
  // The notice window is the open device's own, so the device number the notice carries is not
  // needed (the DirectShow-based device reports 0 there).
  if (!device_) return;
  const std::optional<MediaNotice> notice = MciNoticeOf(flags);
  if (!notice) return;
  playing_ = false;
  if (notify_) Notify(*notice);
}

LRESULT CALLBACK MciMediaPlayer::NoticeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<MciMediaPlayer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && message == MM_MCINOTIFY) {
    self->OnNotice(static_cast<uint32_t>(wParam));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK MciMediaPlayer::VideoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<MciMediaPlayer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      self->PaintVideo();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      // The saver's window went, and its children with it.
      self->videoWindow_ = nullptr;
      self->videoParent_ = nullptr;
      self->displayOn_ = false;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace gb
