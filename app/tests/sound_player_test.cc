#include "app/qt/sound_player.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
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

// SDL took SIGTERM and SIGINT for quit events nobody reads once a sound had
// started: at logout or under a supervisor the program had to be killed.
TEST(SoundPlayer, SigtermAndSigintStillEndTheProgramAfterASound) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    // The child starts with the default action whatever the test runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string probe = CANGTOU_SIGNAL_PROBE;
    std::string sound = kTypingSound;
    char* argv[] = {probe.data(), sound.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, probe.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ASSERT_EQ(spawned, 0);

    std::string said;
    char c;
    while (said.find('\n') == std::string::npos && ::read(fromChild[0], &c, 1) == 1) said += c;
    ::close(fromChild[0]);
    EXPECT_EQ(said, "playing\n");

    ::kill(child, signal);
    ::close(toChild[1]);  // a child that caught the signal now exits 0
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signal);
    }
  }
}

}  // namespace
}  // namespace cangtou
