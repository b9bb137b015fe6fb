#include "sound/SoundStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

SoundStream::SoundStream(StreamSource* source, bool ownsSource, int loop, int seconds)
    : Source(source), Seconds(seconds), OwnsSource(ownsSource) {
  Flags = (loop ? uint32_t(SoundFlags::Loop) : 0u) | SoundFlags::Streamed;
}

SoundStream::~SoundStream() {
  if (OwnsSource) delete Source;
  Source = nullptr;
}

bool SoundStream::CreateChannelBuffer(IDirectSoundBuffer** buffer) {
  SoundMixer* mixer = SoundMixer::Instance;
  if (!mixer || !Source) return false;
  int channels = 0, bits = 0, rate = 0;
  Source->GetFormat(channels, bits, rate);
  // In 64 bits: a header's large rate or channel count must not overflow.
  const int64_t ring = int64_t(rate) * bits / 8 * channels * Seconds;
  if (ring <= 0 || ring > DSBSIZE_MAX) return false;
  IDirectSoundBuffer* made = mixer->CreateBuffer(int(ring), channels, bits, rate);
  if (!made) return false;
  RingBytes = int(ring);
  BlockAlign = bits * channels / 8 > 0 ? bits * channels / 8 : 1;
  Write = 0;
  *buffer = made;
  return Update(made) != 0;
}

int SoundStream::Update(IDirectSoundBuffer* buffer) {
  if (!buffer || RingBytes <= 0) return 1;
  DWORD play = 0, write = 0;
  buffer->GetCurrentPosition(&play, &write);
  int free = int(play) - Write;
  if (free <= 0) free += RingBytes;
  // At most half the ring, in whole sample frames so that an odd rate
  // cannot shift the ring's framing.
  int half = RingBytes >> 1;
  half -= half % BlockAlign;
  if (unsigned(free) > unsigned(half)) free = half;
  free -= free % BlockAlign;
  if (free <= 0) return 1;
  void* region1 = nullptr;
  void* region2 = nullptr;
  DWORD length1 = 0, length2 = 0;
  if (FAILED(buffer->Lock(DWORD(Write), DWORD(free), &region1, &length1, &region2, &length2, 0))) return 1;
  if (region1 && length1) FillFromSource(Source, static_cast<uint8_t*>(region1), int(length1));
  if (region2 && length2) FillFromSource(Source, static_cast<uint8_t*>(region2), int(length2));
  Write = (Write + free) % RingBytes;
  buffer->Unlock(region1, length1, region2, length2);
  return 1;
}

bool SoundStream::FillFromSource(StreamSource* source, uint8_t* destination, int bytes) {
  int done = 0;
  bool justRewound = false;
  int passStart = -1;  // where the source's data began again after a rewind
  while (done < bytes) {
    int got = source->Read(destination + done, bytes - done);
    if (got == 0 && (Flags & SoundFlags::Loop) && !justRewound) {
      // A whole pass over the source is in the region: the rest of the
      // region repeats it, so that a tiny looping file costs no more than
      // a long one.
      if (passStart >= 0) {
        RepeatPass(source, destination, passStart, done, bytes);
        return true;
      }
      // An empty source that loops would rewind forever: one rewind with
      // nothing read after it ends the fill.
      if (source->Rewind()) {
        justRewound = true;
        passStart = done;
        continue;
      }
    }
    if (got <= 0) {
      source->Silence(destination + done, bytes - done);
      return false;
    }
    justRewound = false;
    done += got < bytes - done ? got : bytes - done;
  }
  return true;
}

void SoundStream::RepeatPass(StreamSource* source, uint8_t* destination, int passStart, int passEnd, int bytes) {
  const int pass = passEnd - passStart;
  // Copies of what is there already, doubling: whole passes until the last.
  for (int done = passEnd; done < bytes;) {
    const int copy = std::min(done - passStart, bytes - done);
    std::memcpy(destination + done, destination + passStart, size_t(copy));
    done += copy;
  }
  // The source goes on where the region stops within the pass.
  const int into = (bytes - passStart) % pass;
  if (!source->Rewind() || into == 0) return;
  std::vector<uint8_t> skipped(static_cast<size_t>(into));
  for (int read = 0; read < into;) {
    const int got = source->Read(skipped.data() + read, into - read);
    if (got <= 0) break;
    read += got;
  }
}

SoundStream* CreateStream(const char* name, StreamSource* source, int loop, int seconds) {
  if (!source) return nullptr;
  SoundMixer* mixer = SoundMixer::Instance;
  if (!mixer || !mixer->RequireDevice()) {
    delete source;
    return nullptr;
  }
  if (!source->Open(name)) {
    delete source;
    return nullptr;
  }
  auto* stream = new (std::nothrow) SoundStream(source, true, loop, seconds);
  if (!stream) delete source;
  return stream;
}

// ---- Opening music files.

SoundStream* OpenPcmMusic(const char* name, int channels, int bits, int rate, int loop, int seconds) {
  return CreateStream(name, new (std::nothrow) PcmFileSource(channels, bits, rate), loop, seconds);
}

SoundStream* OpenWavMusic(const char* name, int loop, int seconds) {
  return CreateStream(name, new (std::nothrow) WavFileSource(), loop, seconds);
}

SoundStream* OpenOggMusic(const char* name, int loop) {
  return CreateStream(name, new (std::nothrow) OggVorbisSource(), loop, 1);
}
