// The program: names the settings file, starts the game application and
// runs its loop; the loop's result is the exit status.
#include "gameapp/DataSetCheck.h"
#include "gameapp/GameApp.h"
#include "support/Settings.h"

namespace {

// Checked before the window opens, so that a wrong folder ends at once with
// a word on what to do, and leaves no file behind.
bool DataSetPresent() {
  const std::vector<std::string> missing = MissingDataFiles();
  if (missing.empty()) return true;
  char folder[MAX_PATH] = ".";
  GetFullPathNameA(".", sizeof folder, folder, nullptr);
  const std::string text = MissingDataMessage(folder, missing);
  MessageBoxA(nullptr, text.c_str(), "Pelmora", MB_OK | MB_ICONERROR);
  return false;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (!DataSetPresent()) return 1;
  SetSettingsFile("./tavrel.ini");
  GameApp app;
  // A start-up that failed has shown why; the status says it too.
  if (app.Startup(instance) < 0) return 1;
  // The menus draw their own pointer over the window.
  ShowCursor(app.ShowSystemCursor);
  return app.RunLoop();
}
