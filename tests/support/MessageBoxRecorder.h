#pragma once
// Message boxes recorded instead of shown: install RecordBox with
// SetMessageBoxInterceptor and read ShownBoxes.
#include <windows.h>

#include <string>
#include <vector>

struct ShownBox {
  std::string text;
  std::string caption;
  UINT type;
};

inline std::vector<ShownBox>& ShownBoxes() {
  static std::vector<ShownBox> boxes;
  return boxes;
}

inline int RecordBox(HWND, const char* text, const char* caption, UINT type) {
  ShownBoxes().push_back({text ? text : "", caption ? caption : "", type});
  return IDOK;
}
