// DirectSound layer: buffers mixed into memory, asserting on the samples.
#include <dsound.h>
#include <dsound_mix.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/ManualSoundOutput.h"
#include "tests/support/PcmSoundBuffer.h"

namespace {

// Tests in this fixture mix by hand through DSoundRenderManual. Every buffer made through Make is
// released in TearDown, before the device.
class ManualDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      // ManualSoundOutput lives only while DirectSoundCreate runs.
      ManualSoundOutput manual;
      ASSERT_EQ(DirectSoundCreate(nullptr, &ds_, nullptr), DS_OK);
    }
    // The priority level is needed for a primary buffer; CreationChecksFormatAndSize shows a
    // device without it being refused one.
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }
  // Buffers are released before the device that made them.
  void TearDown() override {
    for (auto* b : buffers_) b->Release();
    if (ds_) ds_->Release();
  }

  IDirectSoundBuffer* Make(DWORD bytes, int channels, int bits, int rate, DWORD flags = DSBCAPS_CTRL3D) {
    // A failed creation returns null and is not recorded, so TearDown never calls Release on null.
    IDirectSoundBuffer* b = CreatePcmBuffer(ds_, bytes, channels, bits, rate, flags, DS3DALG_NO_VIRTUALIZATION);
    if (b) buffers_.push_back(b);
    return b;
  }

  // A 16-bit buffer holding the given samples.
  IDirectSoundBuffer* Make16(const std::vector<int16_t>& samples, int channels, int rate = 22050) {
    // Two bytes per 16-bit sample. The lock starts at 0 and spans the whole buffer, so it all
    // comes back in the first region, and copying n1 bytes fills the buffer.
    IDirectSoundBuffer* b = Make(DWORD(samples.size() * 2), channels, 16, rate);
    if (!b) return nullptr;
    void *p1, *p2;
    DWORD n1, n2;
    EXPECT_EQ(b->Lock(0, DWORD(samples.size() * 2), &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memcpy(p1, samples.data(), n1);
    b->Unlock(p1, n1, p2, n2);
    return b;
  }

  // Renders stereo frames.
  std::vector<int16_t> Render(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    // Renders interleaved left and right pairs. The return value is the output channel count,
    // expected to be 2 here.
    EXPECT_EQ(DSoundRenderManual(out.data(), frames), 2);
    return out;
  }

  DWORD PlayCursor(IDirectSoundBuffer* b) {
    // Preset to 99999, so a call that fails to write the cursor cannot pass for position 0.
    DWORD play = 99999, write = 0;
    EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    return play;
  }
  DWORD Status(IDirectSoundBuffer* b) {
    DWORD s = 0;
    // The result of GetStatus is ignored; a failed call reads as 0, stopped.
    b->GetStatus(&s);
    return s;
  }

  IDirectSound* ds_ = nullptr;
  std::vector<IDirectSoundBuffer*> buffers_;
};

// Sample i holds start + i. With the default start of 1, a sample's value is its frame number plus
// one, never 0, so it stands apart from silence.
std::vector<int16_t> Ramp(int frames, int start = 1) {
  std::vector<int16_t> v;
  for (int i = 0; i < frames; ++i) v.push_back(int16_t(start + i));
  return v;
}

TEST(DSoundGains, VolumeAndPanConversions) {
  // Volume is in hundredths of a decibel: -602 is -6.02 dB, about half amplitude; -2000 is -20 dB,
  // a tenth; -10000 is silence.
  EXPECT_FLOAT_EQ(DSoundVolumeToGain(0), 1.0f);
  EXPECT_NEAR(DSoundVolumeToGain(-602), 0.5f, 0.001f);
  EXPECT_NEAR(DSoundVolumeToGain(-2000), 0.1f, 1e-6f);
  EXPECT_EQ(DSoundVolumeToGain(-10000), 0.0f);
  float l, r;
  // Pan attenuates only the side away from it, by the same decibel rule: 10000 silences left, and
  // -2000 scales right to 0.1.
  DSoundPanGains(10000, &l, &r);
  EXPECT_EQ(l, 0.0f);
  EXPECT_EQ(r, 1.0f);
  DSoundPanGains(-2000, &l, &r);
  EXPECT_EQ(l, 1.0f);
  EXPECT_NEAR(r, 0.1f, 1e-6f);
}

// Gain is the minimum distance over the distance, clamped to 1 inside the minimum and held at min
// / max beyond the maximum, e.g. 5 / 20 = 0.25. Behind right at 45 degrees, the left speaker gets
// 1 - sin 45 degrees = 0.2929.
TEST(DSoundGains, DistanceAndDirection) {
  struct Case {
    D3DVECTOR pos;
    float min, max;
    float gain, left, right;
  } cases[] = {
      {{0, 0, 3}, 5, 20, 1.0f, 1.0f, 1.0f},         // inside the minimum distance
      {{0, 0, 10}, 5, 20, 0.5f, 1.0f, 1.0f},        // twice the minimum: half amplitude
      {{0, 0, 100}, 5, 20, 0.25f, 1.0f, 1.0f},      // beyond the maximum: min / max
      {{0, 0, 100}, 50, 20, 1.0f, 1.0f, 1.0f},      // minimum beyond maximum: full level
      {{0, 0, 0}, 1, 20, 1.0f, 1.0f, 1.0f},         // at the listener: centred
      {{10, 0, 0}, 1, 20, 0.1f, 0.0f, 1.0f},        // 90 degrees right: right speaker only
      {{-10, 0, 0}, 1, 1e9f, 0.1f, 1.0f, 0.0f},     // 90 degrees left
      {{0, 10, 0}, 1, 1e9f, 0.1f, 1.0f, 1.0f},      // above: height only counts for distance
      {{3, 0, -3}, 100, 1e9f, 1.0f, 0.2929f, 1.0f}, // behind right: 45 degrees
  };
  for (const Case& c : cases) {
    DS3DBUFFER p{};
    p.dwSize = sizeof(p);
    p.vPosition = c.pos;
    p.flMinDistance = c.min;
    p.flMaxDistance = c.max;
    DSound3DEffect e = DSound3DEffectOf(p);
    SCOPED_TRACE(testing::Message() << c.pos.x << "," << c.pos.y << "," << c.pos.z << " min " << c.min);
    EXPECT_NEAR(e.gain, c.gain, 1e-4f);
    EXPECT_NEAR(e.left, c.left, 1e-4f);
    EXPECT_NEAR(e.right, c.right, 1e-4f);
    EXPECT_EQ(e.pitch, 1.0f);
  }
  // Non-finite input never reaches the mix as NaN.
  DS3DBUFFER bad{};
  bad.vPosition = {NAN, 0, 1};
  bad.flMinDistance = NAN;
  bad.flMaxDistance = INFINITY;
  DSound3DEffect e = DSound3DEffectOf(bad);
  EXPECT_TRUE(std::isfinite(e.gain) && std::isfinite(e.left) && std::isfinite(e.right) && std::isfinite(e.pitch));
  // A source moving away sounds lower, one coming closer higher.
  DS3DBUFFER moving{};
  moving.vPosition = {0, 0, 10};
  moving.flMinDistance = 1;
  moving.flMaxDistance = 20;
  moving.vVelocity = {0, 0, 5};
  // Receding at speed 5 gives a pitch of 343 / (343 + 5).
  EXPECT_NEAR(DSound3DEffectOf(moving).pitch, 343.0f / 348.0f, 1e-5f);
  moving.vVelocity = {0, 0, -5};
  EXPECT_GT(DSound3DEffectOf(moving).pitch, 1.0f);
}

TEST_F(ManualDevice, OneShotStopsAtItsEndAndPlaysAgainFromTheStart) {
  // One mono buffer of 100 frames. Each output pair holds the same value, so mono reaches both
  // channels at equal level.
  IDirectSoundBuffer* b = Make16(Ramp(100), 1);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(Status(b), DWORD(DSBSTATUS_PLAYING));
  std::vector<int16_t> out = Render(150);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(out[2 * i], i + 1);
    ASSERT_EQ(out[2 * i + 1], i + 1);
  }
  // Past the end of a non-looping buffer the mix is silent. The buffer stops and its cursor goes
  // back to 0, so the next Play starts at the first frame.
  for (int i = 100; i < 150; ++i) ASSERT_EQ(out[2 * i], 0);
  EXPECT_EQ(Status(b), 0u);
  EXPECT_EQ(PlayCursor(b), 0u);
  b->Play(0, 0, 0);
  EXPECT_EQ(Render(1)[0], 1);
}

TEST_F(ManualDevice, PlayStopAndLoopingSemantics) {
  IDirectSoundBuffer* b = Make16(Ramp(100), 1);
  b->Play(0, 0, 0);
  Render(40);
  // Play on a playing buffer does not restart it; it only changes looping.
  b->Play(0, 0, DSBPLAY_LOOPING);
  // Forty frames of 16-bit mono are 80 bytes; the cursor counts bytes.
  EXPECT_EQ(PlayCursor(b), 80u);
  EXPECT_EQ(Status(b), DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  // Frames 41 to 100 fill the first 60 output frames, and the rest wrap to 1. After these 70
  // frames the cursor sits at frame 10, byte 20.
  std::vector<int16_t> out = Render(70);
  EXPECT_EQ(out[0], 41);
  EXPECT_EQ(out[2 * 59], 100);
  EXPECT_EQ(out[2 * 60], 1);  // wrapped around without a gap
  // Stop keeps the position; Play resumes there.
  b->Stop();
  EXPECT_EQ(Status(b), 0u);
  EXPECT_EQ(PlayCursor(b), 20u);
  EXPECT_EQ(Render(5)[0], 0);
  b->Play(0, 0, 0);
  // Resuming at frame 10 plays the value 11.
  EXPECT_EQ(Render(1)[0], 11);
  b->Stop();
  b->SetCurrentPosition(0);
  b->Play(0, 0, 0);
  EXPECT_EQ(Render(1)[0], 1);
  // Invalid play arguments change nothing.
  EXPECT_EQ(b->Play(1, 0, 0), DSERR_INVALIDPARAM);
  // A first argument of 1, a second argument of 5, and a position equal to the 200-byte size are
  // each refused.
  EXPECT_EQ(b->Play(0, 5, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetCurrentPosition(200), DSERR_INVALIDPARAM);
}

TEST_F(ManualDevice, LockReturnsTwoRegionsOnWrap) {
  IDirectSoundBuffer* b = Make(1000, 2, 16, 22050);
  void *p1, *p2;
  DWORD n1, n2;
  // 300 bytes from offset 800 in a 1000-byte buffer wrap: 200 bytes to the end, then 100 from the
  // start. The second region is the buffer start, 800 bytes before the first.
  ASSERT_EQ(b->Lock(800, 300, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 200u);
  EXPECT_EQ(n2, 100u);
  EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 800);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  ASSERT_EQ(b->Lock(100, 300, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 300u);
  EXPECT_EQ(p2, nullptr);
  EXPECT_EQ(n2, 0u);
  // With DSBLOCK_ENTIREBUFFER the zero size is ignored and all 1000 bytes come back.
  ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(n1, 1000u);
  // An offset at the end, a size larger than the buffer, and a zero size without the flag are all
  // refused. Unlock refuses a pointer that does not come from this buffer.
  EXPECT_EQ(b->Lock(1000, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  char outside[4];
  EXPECT_EQ(b->Unlock(outside, 4, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(ManualDevice, CreationChecksFormatAndSize) {
  // Refused: 3 bytes, not a whole number of 2-byte frames; empty and 0x10000000-byte buffers;
  // three channels; 12-bit samples; rates 50 and 0.
  EXPECT_EQ(Make(3, 1, 16, 22050), nullptr);
  EXPECT_EQ(Make(0, 1, 16, 22050), nullptr);
  EXPECT_EQ(Make(0x10000000, 1, 16, 22050), nullptr);
  EXPECT_EQ(Make(100, 3, 16, 22050), nullptr);
  EXPECT_EQ(Make(100, 1, 12, 22050), nullptr);
  EXPECT_EQ(Make(100, 1, 16, 50), nullptr);
  EXPECT_EQ(Make(100, 1, 16, 0), nullptr);
  // Stereo with 3D control is accepted (played without 3D).
  EXPECT_NE(Make(100, 2, 16, 44100), nullptr);
  // Without a cooperative level no buffer is made.
  IDirectSound* other = nullptr;
  {
    ManualSoundOutput manual;
    ASSERT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DS_OK);
  }
  // SetCooperativeLevel was never called on the second device, so its primary buffer request is
  // refused.
  DSBUFFERDESC d{};
  d.dwSize = sizeof(d);
  d.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  EXPECT_EQ(other->CreateSoundBuffer(&d, &primary, nullptr), DSERR_PRIOLEVELNEEDED);
  other->Release();
}

TEST_F(ManualDevice, EightBitSilenceAndNewBuffersAreSilent) {
  IDirectSoundBuffer* eight = Make(64, 1, 8, 22050);
  IDirectSoundBuffer* sixteen = Make(64, 2, 16, 22050);
  eight->Play(0, 0, DSBPLAY_LOOPING);
  sixteen->Play(0, 0, DSBPLAY_LOOPING);
  // Fresh buffers start silent in their own encoding, so the 8-bit one must hold 0x80 rather than
  // 0 to mix to zero.
  for (int16_t s : Render(100)) ASSERT_EQ(s, 0);
  // 8-bit samples are unsigned around 0x80.
  void *p1, *p2;
  DWORD n1, n2;
  eight->Lock(0, 64, &p1, &n1, &p2, &n2, 0);
  std::memset(p1, 0xC0, n1);
  eight->Unlock(p1, n1, p2, n2);
  // 0xC0 is 64 above the 8-bit midpoint, and scaling by 256 to 16 bits gives 16384.
  EXPECT_EQ(Render(1)[0], 64 * 256);
}

TEST_F(ManualDevice, VolumePanAndSaturation) {
  IDirectSoundBuffer* b = Make16(std::vector<int16_t>(200, 10000), 1);
  b->Play(0, 0, DSBPLAY_LOOPING);
  ASSERT_EQ(b->SetVolume(-602), DS_OK);
  std::vector<int16_t> out = Render(1);
  // -602 halves 10000 to about 5000.
  EXPECT_NEAR(out[0], 5000, 5);
  EXPECT_EQ(b->SetVolume(100), DSERR_INVALIDPARAM);  // positive volume refused, old value kept
  EXPECT_NEAR(Render(1)[0], 5000, 5);
  b->SetVolume(0);
  ASSERT_EQ(b->SetPan(2000), DS_OK);  // right: the left channel is attenuated
  out = Render(1);
  // Pan 2000 leaves the right channel at full level and scales the left by 0.1, so 10000 becomes
  // 1000.
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], 10000);
  b->SetPan(-10000);
  out = Render(1);
  EXPECT_EQ(out[0], 10000);
  EXPECT_EQ(out[1], 0);
  b->SetPan(0);
  b->Stop();
  // Two full-scale buffers clip at the limits instead of wrapping around.
  IDirectSoundBuffer* high1 = Make16({32767, -32768, 32767, -32768}, 2);
  IDirectSoundBuffer* high2 = Make16({32767, -32768, 32767, -32768}, 2);
  high1->Play(0, 0, DSBPLAY_LOOPING);
  high2->Play(0, 0, DSBPLAY_LOOPING);
  out = Render(2);
  // The two buffers sum to 65534 and -65536, which are clamped to the 16-bit limits.
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
}

TEST_F(ManualDevice, FrequencyResamples) {
  IDirectSoundBuffer* half = Make16(Ramp(100, 0), 1, 11025);
  half->Play(0, 0, 0);
  std::vector<int16_t> out = Render(100);
  // At 11025 Hz the buffer advances half a frame per output frame, so 100 output frames consume 50
  // source frames, 100 bytes. Output frame 10 is source frame 5.
  EXPECT_EQ(PlayCursor(half), 100u);  // 50 frames of 2 bytes
  EXPECT_EQ(out[2 * 10], 5);
  EXPECT_NEAR(out[2 * 11], 5.5, 0.51);  // interpolated between frames 5 and 6
  half->Stop();
  half->SetCurrentPosition(0);
  ASSERT_EQ(half->SetFrequency(44100), DS_OK);
  half->Play(0, 0, 0);
  out = Render(10);
  // At 44100 Hz two source frames pass per output frame. Output frame 9 is source frame 18, whose
  // value is 18 because this ramp starts at 0.
  EXPECT_EQ(out[2 * 9], 18);
  // 99 Hz is refused, and DSBFREQUENCY_ORIGINAL restores the rate the buffer was created with.
  EXPECT_EQ(half->SetFrequency(99), DSERR_INVALIDPARAM);
  DWORD frequency = 0;
  half->SetFrequency(DSBFREQUENCY_ORIGINAL);
  half->GetFrequency(&frequency);
  EXPECT_EQ(frequency, 11025u);
}

TEST_F(ManualDevice, ThreeDBuffersAttenuateAndPan) {
  IDirectSoundBuffer* b = Make16(std::vector<int16_t>(200, 8000), 1);
  IDirectSound3DBuffer* b3 = nullptr;
  ASSERT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), S_OK);
  DS3DBUFFER p{};
  p.dwSize = sizeof(p);
  ASSERT_EQ(b3->GetAllParameters(&p), DS_OK);
  // Defaults: minimum distance 1, maximum 1e9, a full 360-degree inner cone along +z, and normal
  // mode.
  EXPECT_EQ(p.flMinDistance, 1.0f);
  EXPECT_EQ(p.flMaxDistance, 1e9f);
  EXPECT_EQ(p.dwInsideConeAngle, 360u);
  EXPECT_EQ(p.vConeOrientation.z, 1.0f);
  EXPECT_EQ(p.dwMode, DWORD(DS3DMODE_NORMAL));
  b->Play(0, 0, DSBPLAY_LOOPING);
  p.vPosition = {0, 0, 8};
  p.flMinDistance = 2;
  p.flMaxDistance = 20;
  p.dwMode = DS3DMODE_HEADRELATIVE;
  ASSERT_EQ(b3->SetAllParameters(&p, DS3D_DEFERRED), DS_OK);
  std::vector<int16_t> out = Render(1);
  // Head-relative at (0, 0, 8) with minimum 2, the gain is 2 / 8 = 0.25, so 8000 becomes 2000 on
  // both sides.
  EXPECT_EQ(out[0], 2000);
  EXPECT_EQ(out[1], 2000);
  b3->SetPosition(4, 0, 0, DS3D_IMMEDIATE);  // to the right, at twice the minimum distance
  out = Render(1);
  EXPECT_EQ(out[0], 0);
  // At (4, 0, 0) the gain is 2 / 4 = 0.5, and all of it goes right: 4000 right, 0 left.
  EXPECT_EQ(out[1], 4000);
  // Invalid distances are refused and keep the previous value.
  EXPECT_EQ(b3->SetMinDistance(INFINITY, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
  EXPECT_EQ(b3->SetMinDistance(0.0f, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
  EXPECT_EQ(b3->SetPosition(NAN, 0, 0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
  p.flMinDistance = INFINITY;
  p.vPosition = {0, 0, 4};
  EXPECT_EQ(b3->SetAllParameters(&p, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
  float minimum = 0;
  b3->GetMinDistance(&minimum);
  // The refused calls left the minimum distance at 2.
  EXPECT_EQ(minimum, 2.0f);
  out = Render(1);
  EXPECT_EQ(out[0], 4000);
  b3->SetMode(DS3DMODE_DISABLE, DS3D_IMMEDIATE);
  // With 3D disabled, the sample plays unattenuated at 8000.
  EXPECT_EQ(Render(1)[0], 8000);
  b3->Release();
  // Stereo buffers play without 3D, however far away they are placed.
  IDirectSoundBuffer* stereo = Make16({1000, 2000, 1000, 2000}, 2);
  IDirectSound3DBuffer* s3 = nullptr;
  ASSERT_EQ(stereo->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&s3)), S_OK);
  s3->SetPosition(100, 0, 0, DS3D_IMMEDIATE);
  b->Stop();
  stereo->Play(0, 0, DSBPLAY_LOOPING);
  out = Render(1);
  // Placed 100 units to the right, the stereo buffer still plays its left and right samples
  // exactly as stored.
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], 2000);
  s3->Release();
  // No 3D interface without 3D control.
  IDirectSoundBuffer* flat = Make(100, 1, 16, 22050, 0);
  void* none = reinterpret_cast<void*>(1);
  // The sentinel pointer 1 shows that a refused query also clears the out pointer.
  EXPECT_EQ(flat->QueryInterface(IID_IDirectSound3DBuffer, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

TEST_F(ManualDevice, DuplicatesShareDataButNotPlayState) {
  IDirectSoundBuffer* b = Make16(Ramp(50), 1);
  IDirectSoundBuffer* copy = nullptr;
  ASSERT_EQ(ds_->DuplicateSoundBuffer(b, &copy), DS_OK);
  // The duplicate is recorded so TearDown releases it like the other buffers.
  buffers_.push_back(copy);
  copy->Play(0, 0, 0);
  // Playing the copy leaves the original stopped, with its cursor at 0.
  EXPECT_EQ(Render(10)[2 * 9], 10);
  EXPECT_EQ(Status(b), 0u);
  EXPECT_EQ(PlayCursor(b), 0u);
  void *p1, *p2;
  DWORD n1, n2;
  b->Lock(20, 2, &p1, &n1, &p2, &n2, 0);
  *static_cast<int16_t*>(p1) = 777;
  b->Unlock(p1, n1, p2, n2);
  // 777 written into the original at byte 20, frame 10, is the copy's next frame, so both read one
  // set of samples.
  EXPECT_EQ(Render(1)[0], 777);
}

TEST_F(ManualDevice, PrimaryFormatSetsTheOutput) {
  DSBUFFERDESC d{};
  d.dwSize = sizeof(d);
  d.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
  buffers_.push_back(primary);
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  ASSERT_EQ(primary->SetFormat(&f), DS_OK);
  EXPECT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  IDirectSoundBuffer* b = Make16({1000, 3000}, 2);
  b->Play(0, 0, DSBPLAY_LOOPING);
  int16_t out[2] = {0, 0};
  // After a mono primary format, the render returns one channel and only out[0] is written.
  EXPECT_EQ(DSoundRenderManual(out, 1), 1);
  // The stereo pair 1000 and 3000 mixes down to their mean, 2000.
  EXPECT_EQ(out[0], 2000);
  EXPECT_EQ(out[1], 0);
  // The primary volume is the master volume.
  primary->SetVolume(-602);
  DSoundRenderManual(out, 1);
  // Primary volume -602 halves the whole mix, so 2000 becomes about 1000.
  EXPECT_NEAR(out[0], 1000, 2);
}

// The real output path with SDL's dummy driver: the callback consumes the
// buffer, so the play cursor advances between polls.
TEST(DSoundDevice, DummyDriverConsumesBuffers) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  // 88200 bytes are one second of 22050 Hz stereo 16-bit at 4 bytes per frame, so in 300 ms the
  // cursor cannot come round to the same place.
  IDirectSoundBuffer* b = CreatePcmBuffer(ds, 88200, 2, 16, 22050);
  ASSERT_NE(b, nullptr);
  b->Play(0, 0, DSBPLAY_LOOPING);
  DWORD first = 0, write = 0;
  b->GetCurrentPosition(&first, &write);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  DWORD later = 0;
  b->GetCurrentPosition(&later, &write);
  EXPECT_NE(first, later);
  // The cursor moves in whole 4-byte frames.
  EXPECT_EQ(later % 4, 0u);
  b->Release();
  ds->Release();
}

}  // namespace
