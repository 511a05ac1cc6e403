// MciMediaPlayer: the Windows media player, on the system's media control interface. Every device
// command goes through mciSendCommandW with its parameter block (the file's name is passed as a
// wide string, never built into a command string). A play asks the device to notify a message-only
// window of ours, one per opened file; the notice arrives there as MM_MCINOTIFY through the main
// thread's message loop.
// A clip's video goes into a child window of the saver's window, placed at the destination
// rectangle, with the device's destination set to that child's whole client area.
//
// Main thread only: the thread that creates the player is the one its notices arrive on.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/media_player.h"

namespace gb {

// The device types to try for a file, best first, chosen by its extension (upper or lower case):
// "waveaudio", "sequencer", "avivideo", "mpegvideo". Empty: the system chooses from the file.
std::vector<std::wstring> MciDeviceTypesFor(const std::filesystem::path& file);

// The notice an MM_MCINOTIFY message's flags report; nothing for flags that are none of the four.
std::optional<MediaNotice> MciNoticeOf(uint32_t flags);

class MciMediaPlayer final : public MediaPlayer {
 public:
  static Result<std::unique_ptr<MciMediaPlayer>> Create();
  ~MciMediaPlayer() override;
  MciMediaPlayer(const MciMediaPlayer&) = delete;
  MciMediaPlayer& operator=(const MciMediaPlayer&) = delete;

  Status Open(const std::filesystem::path& file) override;
  Status Play() override;
  void Close() override;
  void SetNotify(bool on) override { notify_ = on; }
  const std::filesystem::path& fileName() const override { return fileName_; }
  Rect NaturalRect() const override { return natural_; }
  // screen must be a saver window of this back end (Win32Window); any other shows no video.
  void SetDisplay(Screen* screen, Rect destination) override;
  // The area is cut out of the video's window, so the saver's window shows through there.
  void SetKeptAbove(Rect area) override;

  bool open() const { return device_ != 0; }
  bool playing() const { return playing_; }
  // The child window the video plays in, while the player shows it; null otherwise.
  HWND videoWindow() const;

 private:
  MciMediaPlayer() = default;
  static LRESULT CALLBACK NoticeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK VideoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnNotice(uint32_t flags);
  Status OpenAs(const std::filesystem::path& file, const std::wstring& type);
  void ReadNaturalRect();
  bool MakeVideoWindow(HWND parent);
  void AttachVideo();
  void CutOutKeptArea();
  void PaintVideo();

  HWND noticeWindow_ = nullptr;  // message-only, while a file is open: receives MM_MCINOTIFY
  HWND videoWindow_ = nullptr;   // child of the saver's window; null until a clip needs it
  HWND videoParent_ = nullptr;
  Rect destination_;
  bool displayOn_ = false;
  UINT device_ = 0;  // MCIDEVICEID; 0 when nothing is open
  bool hasVideo_ = false;
  std::filesystem::path fileName_;
  Rect natural_;
  bool notify_ = false;
  bool playing_ = false;
};

}  // namespace gb
