#include "HangupSignal.h"

#include <SDL2/SDL.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace win32 {

namespace {

volatile std::sig_atomic_t g_hangupPending = 0;
// The handler's byte goes in at [1]; the waker reads it at [0].
int g_wakePipe[2] = {-1, -1};

// Only what is safe inside a signal handler: the flag and a write.
void OnHangup(int) {
  const int saved = errno;
  g_hangupPending = 1;
  if (g_wakePipe[1] >= 0) {
    const char byte = 1;
    const ssize_t written = write(g_wakePipe[1], &byte, 1);
    (void)written;  // a full pipe already holds a wake-up
  }
  errno = saved;
}

// Outside the handler an event may be pushed: any event ends SDL's wait
// (a minimised window's queue sleeps there), and the pump that follows
// finds the flag.
void WakeQueueOnSignal(int readEnd, Uint32 wakeEvent) {
  char bytes[16];
  for (;;) {
    const ssize_t got = read(readEnd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    if (!SDL_WasInit(SDL_INIT_EVENTS)) continue;
    SDL_Event event = {};
    event.type = wakeEvent;
    SDL_PushEvent(&event);
  }
}

void StartWaker() {
  if (pipe2(g_wakePipe, O_CLOEXEC) != 0) return;
  // The handler must never block on a full pipe.
  fcntl(g_wakePipe[1], F_SETFL, fcntl(g_wakePipe[1], F_GETFL) | O_NONBLOCK);
  const Uint32 wakeEvent = SDL_RegisterEvents(1);
  if (wakeEvent == static_cast<Uint32>(-1)) return;
  std::thread(WakeQueueOnSignal, g_wakePipe[0], wakeEvent).detach();
}

}  // namespace

void WatchForHangup() {
  static bool watched = false;
  if (watched) return;
  watched = true;
  if (SDL_GetHintBoolean(SDL_HINT_NO_SIGNAL_HANDLERS, SDL_FALSE)) return;
  struct sigaction current = {};
  if (sigaction(SIGHUP, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) return;
  // Without the waker a hang-up still counts, at the next event.
  StartWaker();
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
