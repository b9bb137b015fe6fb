#pragma once
// Producers of PCM data for a stream, and the three music-file kinds: raw
// PCM, canonical WAVE, and Ogg Vorbis decoded with vorbisfile.
#include <vorbis/vorbisfile.h>

#include <cstdint>

class File;

class StreamSource {
 public:
  // The PCM format of everything Read delivers.
  virtual void GetFormat(int& channels, int& bits, int& rate) = 0;
  // Bytes delivered (at most `bytes`), 0 at the end of the data, negative on an error.
  virtual int Read(void* destination, int bytes) = 0;
  // Silence in the source's format: zero bytes.
  virtual void Silence(void* destination, int bytes);
  // Back to the start of the data; true on success.
  virtual bool Rewind() = 0;
  virtual ~StreamSource() = default;
  // Opens the named file and reads its header; true on success.
  virtual bool Open(const char* name) { return false; }
};

// A headerless file of PCM data in the format given to the constructor.
class PcmFileSource : public StreamSource {
 public:
  PcmFileSource(int channels, int bits, int rate);
  ~PcmFileSource() override;
  bool Open(const char* name) override;
  void GetFormat(int& channels, int& bits, int& rate) override;
  // Delivers whole sample frames only: a trailing partial frame is dropped.
  int Read(void* destination, int bytes) override;
  bool Rewind() override;

 protected:
  File* SourceFile = nullptr;
  int Channels;
  int Bits;
  int Rate;
};

// A RIFF WAVE file with the canonical 44-byte header; plays the length its
// data chunk gives.
class WavFileSource : public PcmFileSource {
 public:
  WavFileSource();
  bool Open(const char* name) override;
  int Read(void* destination, int bytes) override;
  bool Rewind() override;

  static const int HeaderSize = 44;

 private:
  uint32_t DataSize = 0;
  uint32_t Remaining = 0;
};

// An Ogg Vorbis file, decoded to 16-bit signed little-endian PCM.
class OggVorbisSource : public StreamSource {
 public:
  OggVorbisSource();
  ~OggVorbisSource() override;
  bool Open(const char* name) override;
  void GetFormat(int& channels, int& bits, int& rate) override;
  int Read(void* destination, int bytes) override;
  bool Rewind() override;

  int LastError() const { return Error; }

 private:
  int Error = 0;
  File* SourceFile = nullptr;
  OggVorbis_File Decoder{};
  bool Opened = false;
};
