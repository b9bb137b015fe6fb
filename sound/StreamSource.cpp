/*
 * Produces PCM for streams from three kinds of file, each read through a File that the source owns
 * and closes. Open must succeed before Read or Rewind deliver anything. The WAVE source reads its
 * header field by field, which leaves the file at the first data byte, and then caps each Read at
 * what the data chunk has left. The Ogg source first measures the whole file (the measure seeks
 * back to byte 0) and only then hands the File to vorbisfile through the callbacks below.
 */
#include "sound/StreamSource.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "sound/VorbisStreamCheck.h"
#include "support/File.h"

namespace {

// File's Seek and Tell report failure with this value; the callbacks turn it into -1.
constexpr DWORD kSeekFailed = 0xFFFFFFFF;

// Wide enough for any header: 65535 channels of 65535 bits overflow int.
int FrameBytes(int channels, int bits) {
  // For example, 2 channels of 16 bits give 4 bytes; 4-bit mono gives 0, raised to 1 so that the
  // modulo in WholeFrames never divides by zero.
  const int64_t bytes = int64_t(channels) * bits / 8;
  return bytes <= 0 ? 1 : bytes > INT_MAX ? INT_MAX : int(bytes);
}

// Keeps whole frames: a trailing partial frame would shift the framing of
// everything that follows it in the ring.
int WholeFrames(int bytes, int frame) { return bytes - bytes % frame; }

File* OpenFile(const char* name) {
  auto* file = new (std::nothrow) File();
  if (file && !file->Open(name, 0)) {
    delete file;
    return nullptr;
  }
  return file;
}

// A short read counts as failure, so a truncated header stops the parse.
bool ReadExactly(File* file, void* destination, DWORD bytes) { return file->Read(destination, bytes) == bytes; }

bool ReadTag(File* file, const char* tag) {
  char text[4];
  return ReadExactly(file, text, 4) && std::memcmp(text, tag, 4) == 0;
}

bool ReadU16(File* file, uint16_t* value) {
  uint8_t b[2];
  if (!ReadExactly(file, b, 2)) return false;
  *value = uint16_t(b[0] | b[1] << 8);
  return true;
}

bool ReadU32(File* file, uint32_t* value) {
  uint8_t b[4];
  if (!ReadExactly(file, b, 4)) return false;
  *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

// vorbisfile's view of a File.
size_t OggRead(void* buffer, size_t size, size_t count, void* source) {
  if (size == 0 || count == 0) return 0;
  size_t bytes = size * count;
  // On overflow or past 0x7FFFFFFF, the request drops to the largest multiple of size under that
  // limit (0x7FFFFFFC for size 4), so dividing by size counts whole items.
  if (bytes / size != count || bytes > 0x7FFFFFFF) bytes = 0x7FFFFFFF - 0x7FFFFFFF % size;
  return static_cast<File*>(source)->Read(buffer, DWORD(bytes)) / size;
}

int OggSeek(void* source, ogg_int64_t offset, int origin) {
  if (offset < INT_MIN || offset > INT_MAX) return -1;
  const DWORD position = static_cast<File*>(source)->Seek(LONG(offset), DWORD(origin));
  return position == kSeekFailed ? -1 : int(position & 0x7FFFFFFF);
}

// The file stays open: the source closes it.
int OggClose(void* source) {
  static_cast<File*>(source)->Seek(0, 0);
  return 0;
}

long OggTell(void* source) {
  const DWORD position = static_cast<File*>(source)->Tell();
  return position == kSeekFailed ? -1 : long(position);
}

}  // namespace

void StreamSource::Silence(void* destination, int bytes) {
  if (bytes > 0) std::memset(destination, 0, size_t(bytes));
}

// ---- PcmFileSource.

PcmFileSource::PcmFileSource(int channels, int bits, int rate) : Channels(channels), Bits(bits), Rate(rate) {}

PcmFileSource::~PcmFileSource() {
  if (SourceFile) SourceFile->Close();
  delete SourceFile;
  SourceFile = nullptr;
}

bool PcmFileSource::Open(const char* name) {
  // A second Open fails and leaves the file already open untouched.
  if (SourceFile) return false;
  SourceFile = OpenFile(name);
  return SourceFile != nullptr;
}

void PcmFileSource::GetFormat(int& channels, int& bits, int& rate) {
  channels = Channels;
  bits = Bits;
  rate = Rate;
}

int PcmFileSource::Read(void* destination, int bytes) {
  if (!SourceFile || bytes <= 0) return 0;
  const int frame = FrameBytes(Channels, Bits);
  // Requests of at least one frame round down: with a 4-byte frame, a request of 10 asks the file
  // for 8.
  const int wanted = bytes >= frame ? WholeFrames(bytes, frame) : bytes;
  const int got = int(SourceFile->Read(destination, DWORD(wanted)));
  return bytes >= frame ? WholeFrames(got, frame) : got;
}

bool PcmFileSource::Rewind() {
  if (SourceFile) SourceFile->Seek(0, 0);
  return true;
}

// ---- WavFileSource.

WavFileSource::WavFileSource() : PcmFileSource(2, 16, 22050) {
  // The format stays all zeros until Open reads a header.
  SourceFile = nullptr;
  Channels = 0;
  Bits = 0;
  Rate = 0;
}

bool WavFileSource::Open(const char* name) {
  if (!PcmFileSource::Open(name)) return false;
  File* f = SourceFile;
  uint32_t riffSize, formatSize, rate, bytesPerSecond;
  uint16_t tag, channels, blockAlign, bits;
  // Only the canonical layout passes: PCM (tag 1), and "data" straight after the fmt fields, since
  // formatSize is never used to skip extra fmt bytes.
  if (!ReadTag(f, "RIFF") || !ReadU32(f, &riffSize) || !ReadTag(f, "WAVE") || !ReadTag(f, "fmt ") ||
      !ReadU32(f, &formatSize) || !ReadU16(f, &tag) || tag != 1 || !ReadU16(f, &channels) || !ReadU32(f, &rate) ||
      !ReadU32(f, &bytesPerSecond) || !ReadU16(f, &blockAlign) || !ReadU16(f, &bits) || !ReadTag(f, "data") ||
      !ReadU32(f, &DataSize))
    return false;
  Channels = channels;
  Bits = bits;
  Rate = rate > uint32_t(INT_MAX) ? 0 : int(rate);  // an impossible rate leaves no playable format
  // Read counts Remaining down; Rewind restores it from DataSize.
  Remaining = DataSize;
  return true;
}

int WavFileSource::Read(void* destination, int bytes) {
  // Chunks after the data (lists, tags) are not sound.
  if (Remaining < uint32_t(FrameBytes(Channels, Bits))) Remaining = 0;
  // Less than one frame left counts as the end, so 0 goes back and the stream loops or turns
  // silent.
  if (bytes <= 0 || Remaining == 0) return 0;
  // With 100 bytes left, a request of 4096 becomes 100.
  if (uint32_t(bytes) > Remaining) bytes = int(Remaining);
  const int got = PcmFileSource::Read(destination, bytes);
  Remaining -= uint32_t(got);
  return got;
}

bool WavFileSource::Rewind() {
  // The 44 bytes are the header Open accepted, so the seek lands on the first data byte.
  if (SourceFile) SourceFile->Seek(HeaderSize, 0);
  Remaining = DataSize;
  return true;
}

// ---- OggVorbisSource.

OggVorbisSource::OggVorbisSource() = default;

OggVorbisSource::~OggVorbisSource() {
  if (Opened) ov_clear(&Decoder);
  if (SourceFile) SourceFile->Close();
  delete SourceFile;
  SourceFile = nullptr;
}

bool OggVorbisSource::Open(const char* name) {
  if (SourceFile) return false;
  SourceFile = OpenFile(name);
  if (!SourceFile) return false;
  // Refused before the decoder sees it: a page lost, repeated or out of
  // order (libogg corrupts its stream buffers on one: a memmove of a
  // negative size), or headers that ask more of the decoder than a file
  // of this size may.
  const DWORD size = SourceFile->GetSize();
  // An unknown size (0xFFFFFFFF) counts as 0, which leaves only the base budget and the base
  // stream count.
  const std::string exceeded = VorbisCostExceeded(MeasureVorbisCost(*SourceFile), size == 0xFFFFFFFF ? 0 : size);
  if (!exceeded.empty()) {
    ReportUnusableDataFile(name, exceeded);
    Error = OV_EBADHEADER;
    return false;
  }
  const ov_callbacks callbacks = {OggRead, OggSeek, OggClose, OggTell};
  // Nothing was read ahead, so no initial bytes are passed.
  Error = ov_open_callbacks(SourceFile, &Decoder, nullptr, 0, callbacks);
  if (Error == 0) Opened = true;
  return Error == 0;
}

void OggVorbisSource::GetFormat(int& channels, int& bits, int& rate) {
  // Index -1 asks for the current link; before Open the format is zeros, so a ring of 0 bytes is
  // refused.
  vorbis_info* info = Opened ? ov_info(&Decoder, -1) : nullptr;
  channels = info ? info->channels : 0;
  rate = info ? int(info->rate) : 0;
  bits = 16;
}

int OggVorbisSource::Read(void* destination, int bytes) {
  if (!Opened || bytes <= 0) return 0;
  int bitstream = 0;
  // Little-endian (0), 2-byte words, signed (1): the 16 bits that GetFormat reports.
  const long got = ov_read(&Decoder, static_cast<char*>(destination), bytes, 0, 2, 1, &bitstream);
  if (got < 0) {
    Error = int(got);
    // A negative return is the error case of the Read contract; FillFromSource then fills the rest
    // with silence.
    return -1;
  }
  return int(got);
}

bool OggVorbisSource::Rewind() {
  if (!Opened) return false;
  Error = ov_pcm_seek(&Decoder, 0);
  return Error == 0;
}
