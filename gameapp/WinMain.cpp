// The program: names the settings file, starts the game application and
// runs its loop; the loop's result is the exit status.
#include "gameapp/GameApp.h"
#include "support/Settings.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  SetSettingsFile("./tavrel.ini");
  GameApp app;
  if (app.Startup(instance) < 0) return 0;
  // The menus draw their own pointer over the window.
  ShowCursor(app.ShowSystemCursor);
  return app.RunLoop();
}
