#pragma once
// The sound module's calls the game makes, gathered in one record so that a
// test can put recorders in their place and observe the calls in order.
#include "sound/GameSound.h"

struct SoundCalls {
  void (*Preload)(const char* name) = PreloadSample;
  HRESULT (*Play)(const char* name, int priority, int flags) = PlaySample;
  void (*Position)(const D3DVECTOR& position, const char* name) = SetSample3DPosition;
  void (*Distances)(float minimum, float maximum, int deferred, const char* name) = SetSample3DDistances;
  int (*IsPlaying)(const char* name) = IsSamplePlaying;
  HRESULT (*Stop)(const char* name) = StopSample;
  HRESULT (*Rewind)(const char* name) = RewindSample;
  void (*StopAll)() = StopAllSounds;
  void (*StartMusic)() = PlayMusic;
};
