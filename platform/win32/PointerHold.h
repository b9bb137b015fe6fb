#pragma once
// Where the desktop refuses to warp the pointer, or the window shows a mode
// scaled onto the desktop, a program that confines the pointer to its
// window and keeps putting it back at a point (a mouse look measuring from
// the centre) gets SDL's relative mouse mode instead: the
// layer keeps a virtual pointer there, relative motion moves it within the
// client area and the clip rectangle, and the mouse messages and
// GetCursorPos report it. The real pointer stays locked in the window until
// the clip is lifted.
#include "win_types.h"

#include <optional>

namespace win32 {

// SDL video drivers that never move the pointer on a warp.
bool VideoDriverRefusesWarp(const char* driver);
// A warp that left the pointer exactly where it was, although it was asked
// to go elsewhere. A pointer the user moved meanwhile is no evidence.
bool WarpWasIgnored(POINT before, POINT target, POINT after);

// Whether warps are refused here: the video driver says so, a warp was seen
// to be ignored, or a test decided it.
bool PointerWarpRefused();
void NoteWarpIgnored();
// For tests: forces the answer; nullopt goes back to what the layer knows.
void OverridePointerWarpRefused(std::optional<bool> refused);

// Holds the window's pointer in relative mode at a client point (or moves
// the held pointer there); false when SDL has no relative mode here.
bool HoldPointer(HWND window, POINT client);
// The virtual pointer of the held window, in client coordinates; false for
// a window that is not held. The point may be null.
bool HeldPointer(HWND window, POINT* client);
void MoveHeldPointer(POINT client);
// Leaves relative mode, the real pointer put where the virtual one was.
void ReleasePointer();
// The window is going away: leaves relative mode if it was held.
void ForgetPointerHold(HWND window);

}  // namespace win32
