#pragma once
// A millisecond clock for the sound layer that moves only when a test
// moves it.
#include <windows.h>

#include "sound/SoundMixer.h"

namespace fake_sound_clock {

inline DWORD milliseconds = 0;

inline DWORD Now() { return milliseconds; }

// Puts the sound layer on this clock, standing at `start`.
inline void Use(DWORD start) {
  milliseconds = start;
  SetSoundClock(Now);
}
// Gives the sound layer its real clock back.
inline void Restore() { SetSoundClock(nullptr); }

}  // namespace fake_sound_clock
