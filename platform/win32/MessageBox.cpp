// Message boxes: an SDL box when there is a screen, a line on standard
// error otherwise; an error box also goes to standard error, for the player
// who started the program from a terminal or a script. A test installs an
// interceptor so that nothing blocks.
#include "Win32Internal.h"
#include "win_sdl.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// When set, it takes every box before any output, so nothing is shown or written.
MessageBoxInterceptor g_interceptor = nullptr;

struct Button {
  int answer;
  const char* label;
};

// The buttons for the type bits, in display order; any unlisted type gives a single OK button.
std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

// A default past the last button falls back to the first: MB_DEFBUTTON3 on an OK/Cancel box picks
// OK.
size_t DefaultIndex(UINT type, size_t count) {
  size_t index = (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : (type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : 0;
  return index < count ? index : 0;
}

bool HaveScreen() {
  // SDL's drivers without a screen: nobody could answer a box.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // An empty DISPLAY or WAYLAND_DISPLAY counts as no screen.
  return (x11 && *x11) || (wayland && *wayland);
}

void WriteToStandardError(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
}

}  // namespace

// Returns the previous interceptor so a test can put it back.
MessageBoxInterceptor SetMessageBoxInterceptor(MessageBoxInterceptor interceptor) {
  MessageBoxInterceptor previous = g_interceptor;
  g_interceptor = interceptor;
  return previous;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (!text) text = "";
  if (!caption) caption = "Error";  // Windows' caption for a null one
  if (g_interceptor) return g_interceptor(owner, text, caption, type);

  const std::vector<Button> buttons = ButtonsOf(type);
  const size_t defaultIndex = DefaultIndex(type, buttons.size());
  const bool isError = (type & MB_ICONMASK) == MB_ICONERROR;
  // Error text is written before any box, so it appears even if the box fails. Other types are
  // written only when no box appeared.
  if (isError) WriteToStandardError(caption, text);
  if (HaveScreen()) {
    std::vector<SDL_MessageBoxButtonData> data;
    // Escape answers Cancel or No when the box has one, the last of these in button order winning;
    // otherwise it answers the default button. A one-button box always answers its only button.
    int escapeAnswer = buttons[defaultIndex].answer;
    for (const Button& button : buttons)
      if (button.answer == IDCANCEL || button.answer == IDNO) escapeAnswer = button.answer;
    if (buttons.size() == 1) escapeAnswer = buttons[0].answer;
    for (size_t i = 0; i < buttons.size(); ++i) {
      SDL_MessageBoxButtonData button = {};
      button.buttonid = buttons[i].answer;
      button.text = buttons[i].label;
      if (i == defaultIndex) button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (buttons[i].answer == escapeAnswer) button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      data.push_back(button);
    }
    SDL_MessageBoxData box = {};
    const UINT icon = type & MB_ICONMASK;
    // Only the error and warning icons map to their SDL flags; any other icon, or none, shows as
    // information.
    box.flags = icon == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                         : SDL_MESSAGEBOX_INFORMATION;
    box.window = GetSdlWindow(owner);
    box.title = caption;
    box.message = text;
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int answer = -1;
    // A box closed without choosing a button (answer below zero) counts as Escape. If the box
    // cannot be shown, control falls through to standard error and the default answer.
    if (SDL_ShowMessageBox(&box, &answer) == 0) return answer >= 0 ? answer : escapeAnswer;
  }
  if (!isError) WriteToStandardError(caption, text);
  return buttons[defaultIndex].answer;
}
