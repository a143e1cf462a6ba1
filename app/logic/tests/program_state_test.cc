/*
 * Tests ProgramState's stored values and its thread safety. A header read from another thread is
 * never torn, and only the newest ticket counts as current. NewTicket's callback runs together
 * with the ticket change, so no older IfCurrent write lands after it. The finishing-now flag
 * belongs to the press under way, and a new press drops the shown poem.
 */
#include "app/logic/program_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace cangtou {
namespace {

TEST(ProgramState, StartsEmptyAndKeepsTheValuesItIsGiven) {
  ProgramState state("127.0.0.1:8765");
  EXPECT_EQ(state.CurrentHeader(), Text(""));
  EXPECT_EQ(state.PoemServiceHost(), Text("127.0.0.1:8765"));
  state.SetPoemServiceHost("poems.example");
  state.SetCurrentHeader("header");
  EXPECT_EQ(state.PoemServiceHost(), Text("poems.example"));
  EXPECT_EQ(state.CurrentHeader(), Text("header"));
}

// The reader may see the initial empty header. Any value other than the empty header, a or b would
// be a mix of two writes.
TEST(ProgramState, AReaderAlwaysSeesOneWholeHeader) {
  ProgramState state;
  const Text a(std::string(4000, 'a')), b(std::string(3000, 'b'));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const Text seen = state.CurrentHeader();
      if (seen != a && seen != b && seen != Text("")) ++torn;
    }
  });
  for (int i = 0; i < 20000; ++i) state.SetCurrentHeader(i % 2 ? a : b);
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

// IfCurrent runs its callback only for the newest ticket and returns whether it ran.
TEST(ProgramState, OnlyTheNewestTicketIsCurrent) {
  ProgramState state;
  const auto first = state.NewTicket();
  int ran = 0;
  EXPECT_TRUE(state.IfCurrent(first, [&] { ++ran; }));
  const auto second = state.NewTicket();
  EXPECT_NE(first, second);
  EXPECT_FALSE(state.IfCurrent(first, [&] { ++ran; }));
  EXPECT_TRUE(state.IfCurrent(second, [&] { ++ran; }));
  EXPECT_EQ(ran, 2);
}

// Pins the reason the new ticket and the label clearing are taken together:
// a worker current until then must not overwrite the cleared value.
TEST(ProgramState, NothingAnOlderTicketWritesLandsAfterTheNewTicketsAlongside) {
  // The race is repeated 200 times, since one round rarely interleaves badly.
  for (int round = 0; round < 200; ++round) {
    ProgramState state;
    const auto old = state.NewTicket();
    std::mutex valueMutex;
    std::string value;
    std::atomic<bool> started{false};
    std::thread worker([&] {
      started = true;
      // The worker keeps writing until its ticket stops being current, which ends the loop and
      // lets join return.
      while (state.IfCurrent(old, [&] {
        std::lock_guard lock(valueMutex);
        value = "stale";
      })) {
      }
    });
    while (!started) std::this_thread::yield();
    state.NewTicket([&] {
      std::lock_guard lock(valueMutex);
      value = "cleared";
    });
    worker.join();
    std::lock_guard lock(valueMutex);
    ASSERT_EQ(value, "cleared") << "round " << round;
  }
}

// A click hurries the press under way only: its header's ticket and its
// worker's, never an older press's, and a new press starts unhurried.
TEST(ProgramState, FinishingNowBelongsToThePressUnderWay) {
  ProgramState state;
  const auto olderWorker = state.NewTicket();
  const auto press = state.BeginPress();
  state.FinishTypingNow();
  EXPECT_TRUE(state.FinishingNow(press));
  EXPECT_FALSE(state.FinishingNow(olderWorker));
  const auto worker = state.NewTicket();  // its header is complete
  EXPECT_TRUE(state.FinishingNow(worker));
  EXPECT_FALSE(state.FinishingNow(press));
  // A new press starts with finishing cleared, for itself and for the earlier worker's ticket.
  const auto next = state.BeginPress();
  EXPECT_FALSE(state.FinishingNow(next));
  EXPECT_FALSE(state.FinishingNow(worker));
}

TEST(ProgramState, TheShownPoemIsTheNewestPressesAndANewPressDropsIt) {
  ProgramState state;
  const auto worker = state.NewTicket();
  EXPECT_FALSE(state.CurrentPoem());
  EXPECT_TRUE(
      state.SetShownPoem(worker, {.name = "a", .header = "h", .lines = {"l"}, .notes = {}}));
  ASSERT_TRUE(state.CurrentPoem());
  EXPECT_EQ(state.CurrentPoem()->lines, std::vector<Text>{"l"});
  state.BeginPress();
  EXPECT_FALSE(state.CurrentPoem());
  // A ticket made stale by BeginPress can no longer store a poem: SetShownPoem returns false and
  // nothing is kept.
  EXPECT_FALSE(state.SetShownPoem(worker, {.name = "a", .header = "h", .lines = {}, .notes = {}}));
  EXPECT_FALSE(state.CurrentPoem());
}

}  // namespace
}  // namespace cangtou
