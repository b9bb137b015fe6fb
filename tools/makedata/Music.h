#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Synth.h"

namespace makedata {

// The fairground tune: sixteen bars of melody, oom-pah bass and chords, and
// drums, mono at 22050 Hz. The loop is exact: notes that ring past the end
// continue at the start, so it repeats without a seam.
Wave ComposeMusic();

// Encodes audio, one wave a channel (all as long as the first), as Ogg
// Vorbis at the quality given (-0.1 to 1.0; libvorbisenc, fixed stream
// serial so the output is the same on every run). Empty on an encoder
// failure.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<Wave>& channels, int rate, float quality);
// Mono at quality 0.4, as the game's music.
std::vector<uint8_t> EncodeOggVorbis(const Wave& wave, int rate);

// Composes, encodes and writes the tune. False on a failure.
bool WriteMusic(const std::string& path);

}  // namespace makedata
