// The process entry of a program built on the layer: the arguments joined
// into one command line, as Windows hands it to WinMain.
#include <errno.h>
#include <windows.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "HeapPolicy.h"

namespace {

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// Without a display SDL would fall back to its offscreen driver and the
// program would run unseen until killed; only a driver asked for by name
// (SDL_VIDEODRIVER, as the tests do) may be one without a screen.
bool OpenDisplay() {
  const char* program = program_invocation_short_name;
  if (Variable("SDL_VIDEODRIVER")) return true;
  const char* x11 = Variable("DISPLAY");
  const char* wayland = Variable("WAYLAND_DISPLAY");
  if (!x11 && !wayland) {
    std::fprintf(stderr, "%s: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set\n", program);
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;  // kept open for the program's windows
  std::fprintf(stderr, "%s: no display found: cannot open DISPLAY=%s, WAYLAND_DISPLAY=%s (%s)\n", program,
               x11 ? x11 : "(unset)", wayland ? wayland : "(unset)", SDL_GetError());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  SetHeapPolicy();
  if (!OpenDisplay()) return 1;
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
