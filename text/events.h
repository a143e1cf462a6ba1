// Processing of the calling thread's pending window events, as a hook the
// program installs; text/ knows no window system. Without a hook, or on a
// thread that has no window, PumpMessages does nothing.
#pragma once

namespace cangtou {

using PumpHook = void (*)();
void SetPumpMessagesHook(PumpHook hook);

// Dispatches every event waiting for the calling thread, then returns; never waits.
void PumpMessages();

}  // namespace cangtou
