#pragma once
// The music targets: a music file streamed, looping, into the mixer's ring
// as the game plays it, with every refill's work counted.
#include <cstddef>
#include <cstdint>

class StreamSource;

// Streams the input, written to `fileName`, from `source` for a few seconds
// of mixing. Fails when a refill rewinds the source more often than a
// bounded number of times.
void FuzzMusicStream(const char* fileName, StreamSource* source, const uint8_t* data, size_t size);
