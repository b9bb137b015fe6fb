#include "HangupSignal.h"

#include <SDL2/SDL.h>

#include <csignal>

namespace win32 {

namespace {

volatile std::sig_atomic_t g_hangupPending = 0;

// Only the flag: nothing else is safe inside a signal handler.
void OnHangup(int) { g_hangupPending = 1; }

}  // namespace

void WatchForHangup() {
  static bool watched = false;
  if (watched) return;
  watched = true;
  if (SDL_GetHintBoolean(SDL_HINT_NO_SIGNAL_HANDLERS, SDL_FALSE)) return;
  struct sigaction current = {};
  if (sigaction(SIGHUP, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) return;
  struct sigaction action = {};
  action.sa_handler = OnHangup;
  sigemptyset(&action.sa_mask);
  sigaction(SIGHUP, &action, nullptr);
}

bool TakeHangup() {
  if (!g_hangupPending) return false;
  g_hangupPending = 0;
  return true;
}

}  // namespace win32
