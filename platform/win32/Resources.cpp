// The program's resources (its icon and accelerator table) and the system's
// (the arrow cursor, the application icon), drawn here, and the calls that
// load them. Loaded resources are shared and live for the whole run.
#include "Win32Internal.h"

#include <map>

namespace win32 {

namespace {

const int kProgramIcon = PELMORA_IDI_MAIN;
const int kProgramAccelerators = PELMORA_IDR_ACCELERATORS;
const int kSystemArrow = 32512;        // IDC_ARROW
const int kSystemApplication = 32512;  // IDI_APPLICATION (icons and cursors are apart)

// The standard arrow, 32 x 32 with its hot spot at the tip: 'B' black,
// 'W' white, anything else transparent.
const char* const kArrowRows[] = {
    "B",
    "BB",
    "BWB",
    "BWWB",
    "BWWWB",
    "BWWWWB",
    "BWWWWWB",
    "BWWWWWWB",
    "BWWWWWWWB",
    "BWWWWWWWWB",
    "BWWWWWWWWWB",
    "BWWWWWWBBBBB",
    "BWWWBWWB",
    "BWWB BWWB",
    "BWB  BWWB",
    "BB    BWWB",
    "B     BWWB",
    "       BWWB",
    "       BWWB",
    "        BB",
};

std::unique_ptr<IconImage> NewImage(bool isIcon, int size) {
  auto image = std::make_unique<IconImage>();
  image->isIcon = isIcon;
  image->mask.width = image->color.width = size;
  image->mask.height = image->color.height = size;
  image->mask.bitsPerPixel = 1;
  image->color.bitsPerPixel = 32;
  image->mask.pixels.assign(static_cast<size_t>(size) * size, 1);
  image->color.pixels.assign(static_cast<size_t>(size) * size, 0);
  return image;
}

void Paint(IconImage& image, int x, int y, uint32_t rgb) {
  const size_t index = static_cast<size_t>(y) * image.mask.width + x;
  image.mask.pixels[index] = 0;
  image.color.pixels[index] = rgb & 0x00FFFFFFu;
}

struct LoadedResources {
  std::map<int, HICON> programIcons;
  std::map<int, HICON> systemIcons;
  std::map<int, HCURSOR> systemCursors;
  std::map<uintptr_t, std::vector<ACCEL>> acceleratorTables;
  std::map<int, HACCEL> programAccelerators;
};

LoadedResources& Loaded() {
  static LoadedResources* loaded = new LoadedResources();
  return *loaded;
}

HICON Share(std::unique_ptr<IconImage> image) {
  image->shared = true;
  return AddIcon(std::move(image));
}

int ResourceId(LPCSTR name) {
  return IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : -1;
}

}  // namespace

HINSTANCE ProgramInstance() {
  // Any non-null value that no other handle takes; Windows programs see
  // their image base here.
  return ToHandle<HINSTANCE>(0x400000);
}

std::unique_ptr<IconImage> MakeArrowCursor() {
  auto image = NewImage(false, 32);
  for (int y = 0; y < static_cast<int>(sizeof(kArrowRows) / sizeof(kArrowRows[0])); ++y) {
    for (int x = 0; kArrowRows[y][x] != '\0'; ++x) {
      if (kArrowRows[y][x] == 'B') Paint(*image, x, y, 0x000000);
      if (kArrowRows[y][x] == 'W') Paint(*image, x, y, 0xFFFFFF);
    }
  }
  return image;
}

std::unique_ptr<IconImage> MakeProgramIcon() {
  // A shooting target: red and white rings with a red centre.
  auto image = NewImage(true, 32);
  image->hotspotX = image->hotspotY = 16;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int dx = 2 * x + 1 - 32, dy = 2 * y + 1 - 32;
      const int r2 = dx * dx + dy * dy;  // in half pixels, squared
      if (r2 > 30 * 30) continue;
      uint32_t rgb;
      if (r2 > 28 * 28) rgb = 0x202020;
      else if (r2 > 21 * 21) rgb = 0xD02020;
      else if (r2 > 14 * 14) rgb = 0xF0F0F0;
      else if (r2 > 7 * 7) rgb = 0xD02020;
      else rgb = 0xF0F0F0;
      if (r2 <= 3 * 3) rgb = 0xD02020;
      Paint(*image, x, y, rgb);
    }
  }
  return image;
}

std::unique_ptr<IconImage> MakeApplicationIcon() {
  // A small window: blue title bar over a white client area, dark border.
  auto image = NewImage(true, 32);
  image->hotspotX = image->hotspotY = 16;
  for (int y = 3; y < 29; ++y) {
    for (int x = 2; x < 30; ++x) {
      const bool border = y == 3 || y == 28 || x == 2 || x == 29;
      Paint(*image, x, y, border ? 0x202020 : (y < 9 ? 0x2050C0 : 0xFFFFFF));
    }
  }
  return image;
}

std::vector<ACCEL> ProgramAccelerators(int id, bool* found) {
  *found = id == kProgramAccelerators;
  if (!*found) return {};
  // Alt+X: the exit command.
  return {ACCEL{FALT | FVIRTKEY, 'X', PELMORA_IDM_EXIT}};
}

namespace {
const std::vector<ACCEL>* FindAcceleratorTable(HACCEL table) {
  auto it = Loaded().acceleratorTables.find(HandleValue(table));
  return it == Loaded().acceleratorTables.end() ? nullptr : &it->second;
}
}  // namespace

}  // namespace win32

using namespace win32;

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  const int id = ResourceId(name);
  if (instance == nullptr) {
    if (id != kSystemApplication && id != 32517) return nullptr;  // IDI_APPLICATION, IDI_WINLOGO
    auto it = Loaded().systemIcons.find(id);
    if (it != Loaded().systemIcons.end()) return it->second;
    return Loaded().systemIcons[id] = Share(MakeApplicationIcon());
  }
  if (instance != ProgramInstance() || id != kProgramIcon) return nullptr;
  auto it = Loaded().programIcons.find(id);
  if (it != Loaded().programIcons.end()) return it->second;
  return Loaded().programIcons[id] = Share(MakeProgramIcon());
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  const int id = ResourceId(name);
  // The program has no cursors of its own; of the system's, the arrow.
  if (instance != nullptr || id != kSystemArrow) return nullptr;
  auto it = Loaded().systemCursors.find(id);
  if (it != Loaded().systemCursors.end()) return it->second;
  return Loaded().systemCursors[id] = Share(MakeArrowCursor());
}

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
  const int id = ResourceId(name);
  if (instance != ProgramInstance()) return nullptr;
  auto known = Loaded().programAccelerators.find(id);
  if (known != Loaded().programAccelerators.end()) return known->second;
  bool found = false;
  std::vector<ACCEL> entries = ProgramAccelerators(id, &found);
  if (!found) return nullptr;
  HACCEL table = ToHandle<HACCEL>(NewHandleValue());
  Loaded().acceleratorTables[HandleValue(table)] = std::move(entries);
  return Loaded().programAccelerators[id] = table;
}

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return nullptr;
  HACCEL table = ToHandle<HACCEL>(NewHandleValue());
  Loaded().acceleratorTables[HandleValue(table)] = std::vector<ACCEL>(entries, entries + count);
  return table;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  for (auto& entry : Loaded().programAccelerators)
    if (entry.second == table) return TRUE;  // loaded resources stay
  return Loaded().acceleratorTables.erase(HandleValue(table)) ? TRUE : FALSE;
}

int TranslateAcceleratorA(HWND window, HACCEL table, LPMSG msg) {
  const std::vector<ACCEL>* entries = FindAcceleratorTable(table);
  if (!entries || !msg || !IsWindow(window)) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  const bool alt = (msg->lParam & (1 << 29)) != 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  for (const ACCEL& entry : *entries) {
    if (!(entry.fVirt & FVIRTKEY)) continue;  // character accelerators come with WM_CHAR
    if (entry.key != msg->wParam) continue;
    if (((entry.fVirt & FALT) != 0) != alt || ((entry.fVirt & FCONTROL) != 0) != control ||
        ((entry.fVirt & FSHIFT) != 0) != shift)
      continue;
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
    return 1;
  }
  return 0;
}
