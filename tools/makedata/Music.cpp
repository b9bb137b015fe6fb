/*
 * Composes a 16-bar fairground loop at 120 beats a minute from synthesised organ pipes, a
 * tuba-like bass and drums, mixed into one mono wave with AddWrapped. The result is encoded as Ogg
 * Vorbis through libvorbis and libogg and written to disk. ComposeMusic depends on EighthToSample
 * to place every event on an eighth-note grid.
 */
#include "Music.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Tga.h"

namespace makedata {

namespace {

constexpr float kBeat = 0.5f;  // 120 beats a minute
constexpr int kBeatsPerBar = 4;
constexpr int kBars = 16;

// Equal temperament around note 69 = 440 Hz: note 81 gives 880 Hz, and note 57 gives 220 Hz.
float MidiToHz(int note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); }

// Counts eighths from the start, each lasting 0.25 s: bar 1, eighth 4 is 12 eighths, so it falls
// at 3.0 s.
size_t EighthToSample(int bar, int eighth) {
  return Samples((bar * kBeatsPerBar * 2 + eighth) * kBeat / 2.0f);
}

// A note: start and length in eighths of its bar, MIDI pitch.
struct Note {
  int start, length, pitch;
};

// The tune, bar by bar (a fairground march in C major).
const std::vector<Note> kMelody[kBars] = {
    {{0, 1, 67}, {1, 1, 72}, {2, 2, 76}, {4, 2, 79}, {6, 2, 76}},
    {{0, 1, 77}, {1, 1, 76}, {2, 1, 74}, {3, 1, 76}, {4, 4, 72}},
    {{0, 2, 81}, {2, 1, 77}, {3, 1, 81}, {4, 2, 84}, {6, 2, 81}},
    {{0, 3, 79}, {3, 1, 76}, {4, 2, 79}, {6, 2, 72}},
    {{0, 1, 74}, {1, 1, 79}, {2, 2, 83}, {4, 2, 86}, {6, 2, 83}},
    {{0, 1, 84}, {1, 1, 83}, {2, 1, 81}, {3, 1, 83}, {4, 4, 79}},
    {{0, 2, 76}, {2, 2, 79}, {4, 2, 84}, {6, 2, 88}},
    {{0, 1, 86}, {1, 1, 84}, {2, 1, 83}, {3, 1, 81}, {4, 2, 79}},
    {{0, 2, 84}, {2, 1, 79}, {3, 1, 76}, {4, 2, 84}, {6, 2, 79}},
    {{0, 1, 81}, {1, 1, 79}, {2, 1, 77}, {3, 1, 76}, {4, 4, 79}},
    {{0, 2, 77}, {2, 2, 81}, {4, 2, 84}, {6, 2, 81}},
    {{0, 1, 84}, {1, 1, 81}, {2, 1, 77}, {3, 1, 81}, {4, 4, 84}},
    {{0, 2, 88}, {2, 1, 86}, {3, 1, 84}, {4, 2, 79}, {6, 2, 76}},
    {{0, 2, 77}, {2, 2, 74}, {4, 2, 79}, {6, 2, 83}},
    {{0, 2, 84}, {2, 1, 76}, {3, 1, 79}, {4, 2, 84}, {6, 2, 83}},
    {{0, 4, 84}, {4, 2, 79}, {6, 2, 74}},
};

// Root of each bar's chord (C, F or G) as a MIDI note in the bass octave.
const int kChordRoot[kBars] = {48, 48, 53, 48, 43, 43, 48, 43, 48, 48, 53, 53, 48, 43, 48, 48};

// A steam-organ pipe: a few harmonics, slight vibrato.
Wave Pipe(float hz, float seconds, float brightness) {
  // The extra 0.08 s holds the release tail after the note ends.
  Wave out(Samples(seconds + 0.08f), 0.0f);
  const float total = float(out.size()) / kSampleRate;
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = float(i) / kSampleRate;
    // A 5.5 Hz vibrato of ±0.4% multiplies the frequency.
    const float wobble = 1.0f + 0.004f * std::sin(kTwoPi * 5.5f * t);
    const float p = kTwoPi * hz * wobble * t;
    const float tone = std::sin(p) + brightness * (0.5f * std::sin(2 * p) + 0.3f * std::sin(3 * p) +
                                                   0.12f * std::sin(4 * p));
    const float release = t < seconds ? 1.0f : std::exp(-(t - seconds) / 0.025f);
    // A 12 ms attack ramp, a 15% accent that decays over 0.1 s, an exponential release after
    // `seconds`, and a 5 ms fade at the buffer end so the tail does not click when cut.
    out[i] = tone * std::min(1.0f, t / 0.012f) * (0.85f + 0.15f * std::exp(-t / 0.1f)) * release *
             std::min(1.0f, (total - t) / 0.005f);
  }
  return out;
}

// A tuba-like bass note.
Wave Bass(float hz, float seconds) {
  Wave out(Samples(seconds), 0.0f);
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = float(i) / kSampleRate;
    const float p = kTwoPi * hz * t;
    out[i] = (std::sin(p) + 0.45f * std::sin(2 * p) + 0.2f * std::sin(3 * p)) * Envelope(t, seconds, 0.01f, 0.25f);
  }
  return out;
}

Wave Kick() {
  Wave out(Samples(0.25f), 0.0f);
  float phase = 0.0f;
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = float(i) / kSampleRate;
    // The phase is accumulated per sample, so the pitch sweep from 160 Hz down toward 50 Hz stays
    // continuous; after 30 ms it is about 90 Hz.
    phase += (50.0f + 110.0f * std::exp(-t / 0.03f)) / kSampleRate;
    out[i] = std::sin(kTwoPi * phase) * Envelope(t, 0.25f, 0.002f, 0.08f);
  }
  return out;
}

Wave Snare(uint32_t seed) {
  Wave out(Samples(0.18f), 0.0f);
  Noise noise(seed);
  Biquad band = Biquad::BandPass(2500.0f, 0.8f);
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = float(i) / kSampleRate;
    // Band-passed noise for the rattle plus a short 190 Hz tone for the body. The fixed seed makes
    // the hit the same on every run.
    out[i] = (1.4f * band.Process(noise.Next()) * Envelope(t, 0.18f, 0.001f, 0.05f) +
              0.5f * std::sin(kTwoPi * 190.0f * t) * Envelope(t, 0.18f, 0.001f, 0.04f));
  }
  return out;
}

Wave HiHat(uint32_t seed, float length) {
  Wave out(Samples(length), 0.0f);
  Noise noise(seed);
  Biquad high = Biquad::HighPass(6000.0f, 0.7f);
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = float(i) / kSampleRate;
    out[i] = high.Process(noise.Next()) * Envelope(t, length, 0.001f, length / 4.0f);
  }
  return out;
}

}  // namespace

Wave ComposeMusic() {
  // EighthToSample(16, 0) is 128 eighths, 32 s: the length of the whole loop.
  Wave tune(EighthToSample(kBars, 0), 0.0f);
  const float eighth = kBeat / 2.0f;
  const Wave kick = Kick(), snare = Snare(7001u), hat = HiHat(7002u, 0.05f), openHat = HiHat(7003u, 0.3f);
  for (int bar = 0; bar < kBars; ++bar) {
    // Melody, doubled an octave down in the second half for a fuller sound.
    for (const Note& note : kMelody[bar]) {
      const size_t at = EighthToSample(bar, note.start);
      // Notes sound for 92% of their slot to leave a gap between them; a two-eighth note lasts
      // 0.46 s.
      const float seconds = note.length * eighth * 0.92f;
      AddWrapped(tune, Pipe(MidiToHz(note.pitch), seconds, 0.9f), at, 0.32f);
      if (bar >= 8) AddWrapped(tune, Pipe(MidiToHz(note.pitch - 12), seconds, 0.5f), at, 0.14f);
    }
    // Oom-pah: bass on beats 1 and 3 (root, then fifth), chord on 2 and 4.
    const int root = kChordRoot[bar];
    // Root an octave down, then the fifth below the root (seven semitones above that octave): root
    // 48 gives 36 and 43.
    AddWrapped(tune, Bass(MidiToHz(root - 12), 0.45f), EighthToSample(bar, 0), 0.5f);
    AddWrapped(tune, Bass(MidiToHz(root - 5), 0.45f), EighthToSample(bar, 4), 0.45f);
    for (int beat : {2, 6})
      for (int interval : {12, 16, 19})  // a major triad an octave above the bass
        AddWrapped(tune, Pipe(MidiToHz(root + interval), 0.18f, 0.6f), EighthToSample(bar, beat), 0.08f);
    // Drums: kick with the bass, snare with the chords, hi-hat on every eighth.
    AddWrapped(tune, kick, EighthToSample(bar, 0), 0.55f);
    AddWrapped(tune, kick, EighthToSample(bar, 4), 0.45f);
    AddWrapped(tune, snare, EighthToSample(bar, 2), 0.3f);
    AddWrapped(tune, snare, EighthToSample(bar, 6), 0.3f);
    // Off-beat eighths (odd e) are louder than on-beat ones.
    for (int e = 0; e < 8; ++e) AddWrapped(tune, hat, EighthToSample(bar, e), e % 2 ? 0.12f : 0.07f);
    // Bars 7 and 15 end with an open hat, marking the end of each eight-bar phrase.
    if (bar % 8 == 7) AddWrapped(tune, openHat, EighthToSample(bar, 7), 0.15f);
  }
  NormalisePeak(tune, 0.85f);
  return tune;
}

// Returns an empty vector if there are no channels or the encoder rejects the settings. Every
// channel must be at least as long as channels[0], because each one is copied for that length.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<Wave>& channels, int rate, float quality) {
  std::vector<uint8_t> out;
  if (channels.empty()) return out;
  const Wave& wave = channels[0];
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, long(channels.size()), rate, quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", "Pelmora fairground");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x50454C4D);  // a fixed serial keeps the file identical between runs

  auto appendPage = [&](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, headerComment, headerCode;
  // The three Vorbis header packets are flushed onto their own pages before any audio packet.
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) appendPage(page);

  // Analyses every block the encoder has ready and passes its packets into the stream. pageout
  // emits only full pages, so the rest waits for the final flush.
  auto drain = [&]() {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) appendPage(page);
      }
    }
  };
  constexpr size_t kChunk = 4096;
  // Feeds the encoder in chunks of 4096 samples; the last chunk holds the remainder.
  for (size_t done = 0; done < wave.size(); done += kChunk) {
    const size_t count = std::min(kChunk, wave.size() - done);
    float** buffer = vorbis_analysis_buffer(&dsp, int(count));
    for (size_t c = 0; c < channels.size(); ++c) std::memcpy(buffer[c], channels[c].data() + done, count * sizeof(float));
    vorbis_analysis_wrote(&dsp, int(count));
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);  // end of stream
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) appendPage(page);

  // Released in the reverse order of their setup.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

// Mono at VBR quality 0.4.
std::vector<uint8_t> EncodeOggVorbis(const Wave& wave, int rate) { return EncodeOggVorbis({wave}, rate, 0.4f); }

bool WriteMusic(const std::string& path) {
  const std::vector<uint8_t> ogg = EncodeOggVorbis(ComposeMusic(), kSampleRate);
  // Empty output here means the encoder setup failed.
  if (ogg.empty()) {
    std::fprintf(stderr, "makedata: the Vorbis encoder refused the music\n");
    return false;
  }
  return WriteFileBytes(path, ogg.data(), ogg.size());
}

}  // namespace makedata
