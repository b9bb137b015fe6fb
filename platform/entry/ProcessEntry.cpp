// The process entry of a program built on the layer: the arguments joined
// into one command line, as Windows hands it to WinMain.
#include <windows.h>

#include <string>

#include "HeapPolicy.h"

int main(int argc, char** argv) {
  SetHeapPolicy();
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
