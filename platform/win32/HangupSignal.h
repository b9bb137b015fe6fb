#pragma once
// A hang-up (the terminal the program runs from was closed) ends the program
// as SIGINT and SIGTERM do through SDL's quit event: every top-level window
// is asked to close, so its teardown runs and saves what the program keeps.
// SDL itself handles only those two signals. A queue asleep waiting for
// events (a minimised window) is woken, so the hang-up is acted on at once.

namespace win32 {

// Installs the handler once, unless the signal is already ignored (nohup)
// or handled, or SDL was told to leave signals alone.
void WatchForHangup();

// True once after a hang-up arrived; the message pump turns it into the
// same close requests as SDL's quit event.
bool TakeHangup();

}  // namespace win32
