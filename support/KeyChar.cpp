/*
 * Converts one code-page byte to a UTF-16 unit and logs the byte, the unit and the count.
 */
#include "support/KeyChar.h"

#include <windows.h>

#include "support/Log.h"

uint16_t KeyCharToUnicode(char c) {
  char text[2] = {c, 0};
  WCHAR units[4] = {0, 0, 0, 0};
  int count = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, units, 4);
  LogPrintf("KB A2U %X %X res=%d\n", unsigned((unsigned char)c), unsigned(units[0]), count);
  // The count includes the terminator, so 2 means exactly one unit.
  return count == 2 ? units[0] : uint16_t('?');
}
