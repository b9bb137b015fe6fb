#pragma once
// Ogg Vorbis files encoded here with the data generator's encoder: a sine
// on each channel, at the quality given (-0.1 to 1.0). Empty when the
// encoder refuses the channels, rate and quality.
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/makedata/Music.h"

inline std::vector<uint8_t> EncodeOgg(int channels, int rate, int frames, float quality = 0.4f) {
  std::vector<makedata::Wave> waves(size_t(channels), makedata::Wave(size_t(frames), 0.0f));
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i) waves[size_t(c)][size_t(i)] = 0.5f * std::sin(float(i) * (0.06f + 0.02f * float(c)));
  return makedata::EncodeOggVorbis(waves, rate, quality);
}
