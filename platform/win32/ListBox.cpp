// The built-in list box: lines, a selection, a top line kept in view.
// A record only; nothing draws it.
#include "IgnoreCase.h"
#include "Win32Internal.h"

#include <algorithm>
#include <cstring>

namespace win32 {

namespace {

// Fixed row height in pixels, used only to count rows for scrolling.
const int kListBoxItemHeight = 16;

// Counts the rows that fit in the client height, never fewer than one. A 40-pixel client gives 40
// / 16 = 2 rows, and a zero-height one still gives 1.
int VisibleRows(const Window& window) {
  return std::max<int>(1, (window.client.bottom - window.client.top) / kListBoxItemHeight);
}

// Scrolls as little as needed. A line above the top becomes the top, and a line below the last
// visible row becomes the bottom row: with 2 rows, top 0 and index 5, the top becomes 5 - 2 + 1 =
// 4.
void KeepVisible(Window& window, int index) {
  const int rows = VisibleRows(window);
  if (index < window.topIndex) window.topIndex = index;
  else if (index >= window.topIndex + rows) window.topIndex = index - rows + 1;
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = LookupWindow(handle);
  if (!window) return LB_ERR;
  std::vector<std::string>& lines = window->lines;
  const int count = static_cast<int>(lines.size());
  // Read through INT_PTR so that an index of -1 passed in wParam arrives here as -1, not as a huge
  // unsigned value.
  const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      if (!lParam) return LB_ERR;
      if (count >= PELMORA_LISTBOX_MAX_LINES) return LB_ERR;
      const char* text = reinterpret_cast<const char*>(lParam);
      int at = count;
      if (message == LB_INSERTSTRING) {
        if (index < -1 || index > count) return LB_ERR;
        if (index != -1) at = index;
      } else if (window->style & LBS_SORT) {
        // Sorted lists insert after any lines that compare equal with case ignored, so equal lines
        // keep the order in which they were added.
        at = static_cast<int>(std::upper_bound(lines.begin(), lines.end(), std::string(text),
                                               [](const std::string& a, const std::string& b) {
                                                 return CompareIgnoringCase(a, b) < 0;
                                               }) - lines.begin());
      }
      lines.insert(lines.begin() + at, text);
      // An insert at or above the selection shifts it down one, so it stays on the same line.
      if (window->selection != LB_ERR && window->selection >= at) ++window->selection;
      return at;
    }
    case LB_DELETESTRING:
      if (index < 0 || index >= count) return LB_ERR;
      lines.erase(lines.begin() + index);
      if (window->selection == index) window->selection = LB_ERR;
      else if (window->selection > index) --window->selection;
      // When deleting the last line leaves the top index past the end, the top index moves back by
      // one.
      if (window->topIndex > 0 && window->topIndex >= static_cast<int>(lines.size())) --window->topIndex;
      // Returns the number of lines left.
      return static_cast<LRESULT>(lines.size());
    case LB_RESETCONTENT:
      lines.clear();
      window->topIndex = 0;
      window->selection = LB_ERR;
      return 0;
    case LB_GETCOUNT:
      return count;
    case LB_GETTEXTLEN:
      if (index < 0 || index >= count) return LB_ERR;
      return static_cast<LRESULT>(lines[index].size());
    case LB_GETTEXT:
      // The caller's buffer holds LB_GETTEXTLEN + 1 characters, as on Windows.
      if (index < 0 || index >= count || !lParam) return LB_ERR;
      std::memcpy(reinterpret_cast<char*>(lParam), lines[index].c_str(), lines[index].size() + 1);
      return static_cast<LRESULT>(lines[index].size());
    case LB_SETTOPINDEX:
      // An empty list still accepts top index 0.
      if (index < 0 || (index >= count && !(index == 0 && count == 0))) return LB_ERR;
      window->topIndex = index;
      return 0;
    case LB_GETTOPINDEX:
      return window->topIndex;
    case LB_SETCURSEL:
      if (window->style & LBS_NOSEL) {
        // No selection is ever shown, but the line is scrolled into view.
        if (index >= 0 && index < count) KeepVisible(*window, index);
        return LB_ERR;
      }
      if (index < 0 || index >= count) {
        window->selection = LB_ERR;
        return LB_ERR;
      }
      window->selection = index;
      KeepVisible(*window, index);
      return index;
    case LB_GETCURSEL:
      return window->selection;
    case LB_FINDSTRING: {
      if (!lParam || count == 0) return LB_ERR;
      const char* prefix = reinterpret_cast<const char*>(lParam);
      const int first = (index < -1 || index >= count) ? 0 : index + 1;
      for (int i = 0; i < count; ++i) {
        const int at = (first + i) % count;
        if (StartsWithIgnoringCase(lines[at], prefix)) return at;
      }
      return LB_ERR;
    }
    case LB_SETHORIZONTALEXTENT:
      window->horizontalExtent = static_cast<int>(wParam);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return window->horizontalExtent;
    default:
      return DefWindowProcA(handle, message, wParam, lParam);
  }
}

}  // namespace win32
