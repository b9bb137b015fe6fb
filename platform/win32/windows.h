#pragma once
// Our Win32 layer: the subset of the Windows API that the game calls,
// implemented on SDL2 and the C library.
#include "win_types.h"
#include "win_window.h"   // windows, messages, cursor, message boxes, GDI
#include "win_file.h"     // files, settings files, code pages, debug output
#include "mmsystem.h"     // timeGetTime and the performance counter
#include "win_gdi_text.h" // GDI text: fonts and drawing into DIB sections
