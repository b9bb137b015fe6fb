#pragma once
// Sounds streamed from a StreamSource into a ring buffer that the mixer's
// update refills, and the music files opened as such streams.
#include <cstdint>

#include "sound/SoundMixer.h"
#include "sound/StreamSource.h"

// A sound decoded piece by piece from its source into a ring buffer.
class SoundStream : public SoundObject {
 public:
  SoundStream(StreamSource* source, bool ownsSource, int loop, int seconds);
  ~SoundStream() override;
  // Creates a ring of `seconds` of the source's format and fills its first half.
  bool CreateChannelBuffer(IDirectSoundBuffer** buffer) override;
  // Refills the ring from the write cursor up to the play cursor, at most
  // half the ring per call.
  int Update(IDirectSoundBuffer* buffer) override;
  // Reads `bytes` from the source; the rest is silence when the source ends
  // (and does not loop) or fails. True when the region was filled from the source.
  virtual bool FillFromSource(StreamSource* source, uint8_t* destination, int bytes);

  int RingSize() const { return RingBytes; }
  int WriteCursor() const { return Write; }

 private:
  // Fills destination[passEnd, bytes) with copies of the whole pass over the
  // source that lies at [passStart, passEnd), and leaves the source where
  // the copies end.
  void RepeatPass(StreamSource* source, uint8_t* destination, int passStart, int passEnd, int bytes);

  StreamSource* Source;
  int RingBytes = 0;
  int Seconds;
  int Write = 0;
  int BlockAlign = 1;
  bool OwnsSource;
};

// A stream over the source, which it then owns; opens the source with the
// name. Null (and the source deleted) when there is no device or the source
// does not open.
SoundStream* CreateStream(const char* name, StreamSource* source, int loop, int seconds);

SoundStream* OpenPcmMusic(const char* name, int channels, int bits, int rate, int loop, int seconds);
SoundStream* OpenWavMusic(const char* name, int loop, int seconds);
SoundStream* OpenOggMusic(const char* name, int loop);  // a one-second ring
