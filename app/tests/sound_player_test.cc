#include "app/qt/sound_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// SDL keeps per-thread state (its error buffer) for every thread that called
// it and frees none of it when those threads end; under LeakSanitizer that is
// SDL's leak, not the player's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so"; }

namespace cangtou {
namespace {

// About 1.6 s of clicks.
const std::string kTypingSound = CANGTOU_RESOURCES_DIR "/打字声.mp3";

// Waits for the end of the playback with no limit of its own: a slow machine
// (or a sanitizer) only makes the wait longer, and the test program's time-out
// catches a playback that never ends.
void WaitUntilFinished(const SoundPlayer& player) {
  while (player.IsPlaying()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// On this machine (and in CI) there is no sound device: the player must
// still open an output and behave, silently.
TEST(SoundPlayer, PlaysWithoutASoundDevice) {
  SoundPlayer player;
  EXPECT_EQ(player.Driver(), "");  // nothing opened before the first play
  player.Play(-1, kTypingSound);
  EXPECT_FALSE(player.Driver().empty());
  EXPECT_TRUE(player.IsPlaying());
}

TEST(SoundPlayer, PauseAndReplay) {
  SoundPlayer player;
  player.Pause();  // nothing to pause yet
  EXPECT_FALSE(player.IsPlaying());

  player.Play(-1, kTypingSound);
  player.Pause();
  EXPECT_TRUE(player.IsPaused());
  EXPECT_FALSE(player.IsPlaying());

  // A new press starts the sound again from the start; the pause of the
  // earlier one does not carry over.
  player.Play(-1, kTypingSound);
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_FALSE(player.IsPaused());
}

TEST(SoundPlayer, CountZeroStopsAndPlaysNothing) {
  SoundPlayer player;
  player.Play(-1, kTypingSound);
  ASSERT_TRUE(player.IsPlaying());
  player.Play(0, kTypingSound);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_FALSE(player.IsPaused());
}

TEST(SoundPlayer, MissingOrBrokenFilePlaysNothing) {
  SoundPlayer player;
  player.Play(-1, kTypingSound);
  player.Play(-1, "/nonexistent/打字声.mp3");
  EXPECT_FALSE(player.IsPlaying());
  player.Play(-1, CANGTOU_RESOURCES_DIR "/make_sound.sh");
  EXPECT_FALSE(player.IsPlaying());
  player.Pause();
  EXPECT_FALSE(player.IsPaused());
}

// Output runs at the pace of the audio device (the dummy one included), never
// faster, so the times below are lower bounds: a slow machine cannot break them.
TEST(SoundPlayer, CountsPlayThatManyTimes) {
  using std::chrono::milliseconds;
  SoundPlayer player;
  player.Play(1, kTypingSound);
  EXPECT_TRUE(player.IsPlaying());
  WaitUntilFinished(player);

  const auto start = std::chrono::steady_clock::now();
  player.Play(2, kTypingSound);
  WaitUntilFinished(player);
  // Twice through 1.6 s, not once.
  EXPECT_GT(std::chrono::steady_clock::now() - start, milliseconds(2400));

  // Below -1 is endless too: still playing after more than one pass.
  player.Play(-5, kTypingSound);
  std::this_thread::sleep_for(milliseconds(1900));
  EXPECT_TRUE(player.IsPlaying());
}

TEST(SoundPlayer, SafeFromManyThreads) {
  SoundPlayer player;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        if ((i + t) % 3 == 0)
          player.Pause();
        else
          player.Play(-1, kTypingSound);
      }
    });
  for (auto& thread : threads) thread.join();
  player.Play(-1, kTypingSound);
  EXPECT_TRUE(player.IsPlaying());
}

}  // namespace
}  // namespace cangtou
