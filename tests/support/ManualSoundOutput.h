#pragma once
// While it lives, sound devices being made mix into a buffer the test
// renders itself (DSoundRenderManual) instead of playing on a sound card.
#include <dsound_mix.h>

class ManualSoundOutput {
 public:
  ManualSoundOutput() { DSoundUseManualOutput(true); }
  ~ManualSoundOutput() { DSoundUseManualOutput(false); }
  ManualSoundOutput(const ManualSoundOutput&) = delete;
  ManualSoundOutput& operator=(const ManualSoundOutput&) = delete;
};
