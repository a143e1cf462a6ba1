/*
 * Keeps the pump hook in an atomic that any thread may set or call.
 */
#include "text/events.h"

#include <atomic>

namespace cangtou {
namespace {
std::atomic<PumpHook> gPumpHook{nullptr};
}  // namespace

void SetPumpMessagesHook(PumpHook hook) { gPumpHook.store(hook); }

void PumpMessages() {
  // Null, the starting value, makes this a no-op.
  if (PumpHook hook = gPumpHook.load()) hook();
}

}  // namespace cangtou
