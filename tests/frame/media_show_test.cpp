// Sound and clips in whole saver runs on the headless back end, with scripted media files: the
// playlist's orders, Mute, Loop, one random entry, a clip taking the player over and handing it
// back, the clip's place on the screen, failures, and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "saver_fixture.h"

namespace gb::test {
namespace {

struct Event {
  uint32_t time;
  std::string what;  // "melody N", "clip N end"
  friend bool operator==(const Event&, const Event&) = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) { return out << e.time << " " << e.what; }

class MediaRun : public SaverRun {
 protected:
  // Entry i lasts durations[i] ms; its extension is ".s<i>", so every entry has its own file.
  void AddMelodies(const std::vector<uint32_t>& durations) {
    for (size_t i = 0; i < durations.size(); ++i) {
      MelodyEntry e;
      e.record.Ext = ".s" + std::to_string(i);
      e.data = PayloadSource::Bytes("GBMEDIA " + std::to_string(durations[i]));
      content_.melodies.push_back(std::move(e));
    }
    content_.header.MelodyCount = static_cast<int32_t>(durations.size());
  }

  void AddClip(const std::string& script, const std::string& ext = ".mpg", int32_t sizeMode = 2) {
    ItemEntry e;
    e.record.Ext = ext;
    e.record.SizeMode = sizeMode;
    e.data = PayloadSource::Bytes(script);
    content_.items.push_back(std::move(e));
  }

  bool Start() {
    if (!StartRole()) return false;
    main_->driver().onClipEnded = [this](int32_t item) {
      events_.push_back({clock_.Ticks(), "clip " + std::to_string(item) + " end"});
    };
    return true;
  }

  // What the player played and the clips' ends, in time order: "melody N" for a playlist entry
  // (read from its file's extension), "clip N" for a clip's start.
  std::vector<Event> Events() {
    std::vector<Event> all = events_;
    for (const auto& play : platform_.media().played()) {
      const std::string name = play.file.filename().string();
      if (name.rfind("SSSND.s", 0) == 0) all.push_back({play.time, "melody " + name.substr(7)});
    }
    std::stable_sort(all.begin(), all.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
    return all;
  }

  std::vector<int32_t> Melodies() {
    std::vector<int32_t> order;
    for (const Event& e : Events()) {
      if (e.what.rfind("melody ", 0) == 0) order.push_back(std::stoi(e.what.substr(7)));
    }
    return order;
  }

  // Runs check when the clock reaches time, during the one RunUntil of a test (a loop that has
  // quit does not run again).
  void CheckAt(uint32_t time, std::function<void()> check) { loop_.At(time, std::move(check)); }

  bool TempExists(const std::string& name) { return std::filesystem::exists(main_->show().tempDir / name); }

  std::vector<Event> events_;
};

struct PlaylistCase {
  const char* name;
  int32_t count;
  bool shuffle;
  bool loop;
  bool mute;
  bool oneRandom;
  size_t plays;  // entries started in 19.5 s of 1 s entries
};

class PlaylistRun : public MediaRun, public ::testing::WithParamInterface<PlaylistCase> {};

TEST_P(PlaylistRun, PlaysInItsOrder) {
  const PlaylistCase& c = GetParam();
  AddItems(2);
  AddMelodies(std::vector<uint32_t>(static_cast<size_t>(c.count), 1000));
  content_.header.ShuffleMelody = c.shuffle;
  content_.header.Loop = c.loop;
  content_.header.Mute = c.mute;
  content_.header.PlayOneRandom = c.oneRandom;
  ASSERT_TRUE(Start());
  RunUntil(19'500);
  std::vector<int32_t> order = Melodies();
  ASSERT_EQ(order.size(), c.plays);
  if (c.oneRandom) {
    // Entry 0 holds a copy of the one chosen (its file keeps that entry's extension): every play
    // is that one entry.
    EXPECT_TRUE(std::all_of(order.begin(), order.end(), [&](int32_t m) { return m == order[0]; }));
  } else if (!c.shuffle) {
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int32_t>(i % c.count));
  } else {
    // Every pass of count entries plays each entry once.
    for (size_t pass = 0; pass + c.count <= order.size(); pass += c.count) {
      std::set<int32_t> seen(order.begin() + pass, order.begin() + pass + c.count);
      EXPECT_EQ(seen.size(), static_cast<size_t>(c.count)) << "pass at " << pass;
    }
  }
  // Each entry starts as the one before ends.
  const std::vector<Event> events = Events();
  for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].time, 1000 * i);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistRun,
    ::testing::Values(PlaylistCase{"NoEntries", 0, false, true, false, false, 0},
                      PlaylistCase{"SequentialOnce", 3, false, false, false, false, 3},
                      PlaylistCase{"SequentialLooped", 3, false, true, false, false, 20},
                      PlaylistCase{"OneEntryLooped", 1, false, true, false, false, 20},
                      PlaylistCase{"OneEntryOnce", 1, false, false, false, false, 1},
                      PlaylistCase{"Muted", 3, false, true, true, false, 0},
                      PlaylistCase{"MutedShuffled", 3, true, true, true, false, 0},
                      PlaylistCase{"ShuffledOnce", 3, true, false, false, false, 3},
                      PlaylistCase{"ShuffledLooped", 3, true, true, false, false, 20},
                      PlaylistCase{"OneRandomEntryLooped", 3, false, true, false, true, 20}),
    [](const ::testing::TestParamInfo<PlaylistCase>& info) { return std::string(info.param.name); });

TEST_F(MediaRun, EntryFilesAreDeletedWhenTheirEntryEnds) {
  AddItems(2);
  AddMelodies({1000, 1000});
  ASSERT_TRUE(Start());
  EXPECT_TRUE(TempExists("SSSND.s0"));
  CheckAt(1500, [this] {
    EXPECT_FALSE(TempExists("SSSND.s0"));
    EXPECT_TRUE(TempExists("SSSND.s1"));
  });
  RunUntil(2500);
  EXPECT_FALSE(TempExists("SSSND.s1"));
}

TEST_F(MediaRun, AClipDuringEntryTwoOfFiveStopsItAndTheNextEntryFollowsTheClip) {
  AddItems(1);
  AddClip("GBMEDIA 2000 64x48 ff0000");
  AddItems(1);
  content_.header.Seconds = 25;
  AddMelodies({10'000, 10'000, 10'000, 10'000, 10'000});
  ASSERT_TRUE(Start());
  RunUntil(31'000);
  const std::vector<Event> expected = {
      {0, "melody 0"}, {10'000, "melody 1"}, {20'000, "melody 2"}, {27'000, "clip 1 end"}, {27'000, "melody 3"}};
  EXPECT_EQ(Events(), expected);
  // The next item comes at once after the clip, not after the display time.
  ASSERT_GE(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].item, 2);
  EXPECT_EQ(shown_[1].time, 27'001u);
  EXPECT_FALSE(TempExists("SSSND.s2"));
  EXPECT_FALSE(TempExists("SSIMG.mpg"));
}

// Loading a player's libraries can take a moment: a show with clips has it done at its start,
// one without clips (its melodies start at once anyway) never asks for it.
TEST_F(MediaRun, AShowWithClipsGetsThePlayerReadyAtItsStart) {
  AddItems(1);
  AddClip("GBMEDIA 1000 64x48 ff0000");
  ASSERT_TRUE(Start());
  EXPECT_EQ(platform_.media().prepared(), 1);
}

TEST_F(MediaRun, AShowWithoutClipsDoesNotGetThePlayerReadyAhead) {
  AddItems(2);
  AddMelodies({1000});
  ASSERT_TRUE(Start());
  EXPECT_EQ(platform_.media().prepared(), 0);
}

TEST_F(MediaRun, MutedShowsStaySilentAfterAClip) {
  AddClip("GBMEDIA 1000 64x48 ff0000");
  AddItems(1);
  AddMelodies({5000, 5000});
  content_.header.Mute = 1;
  ASSERT_TRUE(Start());
  RunUntil(8000);
  // The clip comes again after the picture's display time; no melody ever plays.
  const std::vector<Event> expected = {{1000, "clip 0 end"}, {7001, "clip 0 end"}};
  EXPECT_EQ(Events(), expected);
  EXPECT_EQ(platform_.media().played().size(), 2u);
}

TEST_F(MediaRun, NoticesOtherThanSuccessChangeNothing) {
  AddItems(2);
  AddMelodies({3000, 3000});
  ASSERT_TRUE(Start());
  for (MediaNotice n : {MediaNotice::kSuperseded, MediaNotice::kAborted, MediaNotice::kFailure}) {
    loop_.At(1000, [this, n] { platform_.media().Deliver(n); });
  }
  RunUntil(6500);
  const std::vector<Event> expected = {{0, "melody 0"}, {3000, "melody 1"}};
  EXPECT_EQ(Events(), expected);
}

TEST_F(MediaRun, AClipPlaysInItsPanelWithTheOverlayBoxAroundIt) {
  AddClip("GBMEDIA 2000 64x48 0000ff");
  AddItems(1);
  content_.header.OverlayBackColor = 0x0000FF00;  // green box, top left
  content_.header.OverlayPosition = 0;
  ASSERT_TRUE(Start());
  EXPECT_TRUE(main_->windowState().ClipPlaying);
  EXPECT_EQ(main_->windowState().ShownPicture, -1);
  // 64 x 48 in mode 2 on 320 x 200: 65 x 49 at (160 - 32, 100 - 24).
  ASSERT_TRUE(main_->driver().PanelDisplay().has_value());
  EXPECT_EQ(*main_->driver().PanelDisplay(), (Rect{128, 76, 193, 125}));
  // The player is told what stays above its video (a back end with a video window of its own cuts
  // it out): the overlay box.
  const Rect kept = platform_.media().keptAbove();
  ASSERT_FALSE(kept.IsEmpty());
  EXPECT_EQ(ScreenPixel(kept.left + 6, kept.top + 6), ColorToPixel(0x0000FF00));
  const Pixel background = ScreenPixel(10, 190);
  CheckAt(500, [&] {
    EXPECT_EQ(ScreenPixel(128, 76), ColorToPixel(0xFF0000));
    EXPECT_EQ(ScreenPixel(192, 124), ColorToPixel(0xFF0000));
    EXPECT_EQ(ScreenPixel(127, 76), background);
    EXPECT_EQ(ScreenPixel(193, 124), background);
    EXPECT_FALSE(main_->timer().enabled());
  });
  CheckAt(1999, [&] { EXPECT_TRUE(main_->windowState().ClipPlaying); });
  // After the clip the next item follows at once.
  RunUntil(2500);
  EXPECT_FALSE(main_->windowState().ClipPlaying);
  EXPECT_FALSE(main_->driver().PanelDisplay().has_value());
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].item, 1);
  EXPECT_EQ(shown_[0].time, 2001u);
  EXPECT_EQ(ScreenPixel(), ColorToPixel(ItemColour(0)));
}

// Starting from the desktop with a clip first: the clip plays over the desktop's picture once,
// and the item after it follows its end, as after any clip.
TEST_F(MediaRun, ADesktopStartWithAClipFirstPlaysTheClipOnce) {
  AddClip("GBMEDIA 1000 64x48 ff0000");
  AddItems(1);
  content_.header.DesktopStart = 1;
  ASSERT_TRUE(Start());
  RunUntil(4000);
  const std::vector<Event> expected = {{1000, "clip 0 end"}};
  EXPECT_EQ(Events(), expected);
  EXPECT_EQ(platform_.media().played().size(), 1u);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].item, 1);
  EXPECT_EQ(shown_[0].time, 1001u);
}

// The picture after a clip is decoded ahead while the clip plays, whether the clip comes first
// or after a picture, so that it is ready the moment the clip ends.
struct ClipFirstCase {
  const char* name;
  bool clipFirst;
};

class PictureAfterClip : public MediaRun, public ::testing::WithParamInterface<ClipFirstCase> {};

TEST_P(PictureAfterClip, IsDecodedAheadWhileTheClipPlays) {
  if (!GetParam().clipFirst) AddItems(1);
  AddClip("GBMEDIA 2000 64x48 ff0000");
  const int32_t clip = GetParam().clipFirst ? 0 : 1;
  AddItems(2);
  const int32_t after = clip + 1;
  const uint32_t clipStart = GetParam().clipFirst ? 0 : 5000;
  ASSERT_TRUE(Start());
  CheckAt(clipStart + 1000, [&] {
    ASSERT_TRUE(main_->windowState().ClipPlaying);
    ASSERT_NE(main_->driver().renderer(), nullptr);
    EXPECT_TRUE(main_->driver().renderer()->prefetch().Holds(after));
  });
  RunUntil(clipStart + 2500);
  ASSERT_FALSE(shown_.empty());
  EXPECT_EQ(shown_.back().item, after);
  EXPECT_EQ(shown_.back().time, clipStart + 2001);
  // Taken from the decode ahead, so nothing is held any more.
  EXPECT_FALSE(main_->driver().renderer()->prefetch().Holds(after));
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureAfterClip,
                         ::testing::Values(ClipFirstCase{"ClipFirst", true}, ClipFirstCase{"ClipAfterAPicture", false}),
                         [](const ::testing::TestParamInfo<ClipFirstCase>& info) { return std::string(info.param.name); });

TEST_F(MediaRun, AClipThatCannotOpenShowsTheBackgroundAndTheShowGoesOn) {
  AddItems(1);
  AddClip("not a clip", ".AVI");
  AddItems(1);
  AddMelodies({60'000});
  ASSERT_TRUE(Start());
  CheckAt(5500, [this] {
    EXPECT_FALSE(main_->windowState().ClipPlaying);
    EXPECT_FALSE(main_->driver().PanelDisplay().has_value());
    // The melody was closed for the clip and the playlist stays silent.
    EXPECT_FALSE(platform_.media().playing());
  });
  RunUntil(10'500);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].item, 2);
  EXPECT_EQ(shown_[1].time, 10'000u);
}

TEST_F(MediaRun, ADamagedClipEndsAtItsDecodingError) {
  AddClip("GBMEDIA 60000 64x48 ff0000 fail-at 300");
  AddItems(1);
  ASSERT_TRUE(Start());
  RunUntil(1000);
  const std::vector<Event> expected = {{300, "clip 0 end"}};
  EXPECT_EQ(Events(), expected);
  EXPECT_FALSE(main_->windowState().ClipPlaying);
}

TEST_F(MediaRun, ALoneFlashItemKeepsTheTimerRunningAndShowsNothing) {
  ItemEntry e;
  e.record.Ext = ".SWF";
  e.data = PayloadSource::Bytes("FWS");
  content_.items.push_back(std::move(e));
  ASSERT_TRUE(Start());
  const Pixel before = ScreenPixel();
  RunUntil(12'000);
  EXPECT_TRUE(main_->timer().enabled());
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(ScreenPixel(), before);
}

TEST_F(MediaRun, ShutdownClosesThePlayerFirstAndNoNoticeFollows) {
  AddClip("GBMEDIA 5000 64x48 ff0000");
  AddItems(1);
  AddMelodies({5000});
  ASSERT_TRUE(Start());
  InputEvent key;
  key.kind = InputEvent::Kind::KeyDown;
  At(1000, key);
  RunUntil(8000);
  EXPECT_TRUE(main_->closed());
  EXPECT_FALSE(platform_.media().open());
  EXPECT_FALSE(std::filesystem::exists(main_->show().tempDir / "SSIMG.mpg"));
  const std::vector<Event> expected = {{0, "melody 0"}};
  EXPECT_EQ(Events(), expected);
  EndMainWindow();
  platform_.media().Deliver(MediaNotice::kSuccessful);
}

}  // namespace
}  // namespace gb::test
