#include "sound/GameSound.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sound/SoundMixer.h"
#include "sound/SoundPack.h"
#include "sound/SoundPackSamples.h"
#include "sound/SoundStream.h"
#include "support/File.h"
#include "support/Log.h"
#include "support/Settings.h"
#include "support/FileFailure.h"
#include "support/WindowHolder.h"

namespace {

typedef int32_t SoundId;

enum class SampleState { NotLoaded = 0, Failed = 1, Loaded = 2 };

struct SampleSlot {
  std::vector<SoundObject*> Variants;
  SampleState State = SampleState::NotLoaded;
};

struct Sound3DEntry {
  IDirectSound3DBuffer* Interface = nullptr;
  DS3DBUFFER Parameters{};
};

constexpr int kMaxChannels = 256;

// The generated data set's own values, for a settings file that lost its
// "Sound" section: without them sound and music never come back.
const char* const kDefaultSoundPath = "Sound/pelmora.";
const char* const kDefaultMusic = "music.ogg";
constexpr DWORD kMaxIndexBytes = 64u << 20;

const char* const k3DNames[] = {
    "loose1", "loose2", "loose3", "loose4", "vag1", "vag2", "vag3", "vag4", "oops0", "oops1", "oops2",
    "oops3", "oops4", "oops5", "oops6", "oops7", "oops8", "oops9", "oops10", "oops11", "oops12", "oops13",
    "oops14", "oops15", "oops16", "oops17", "oops18", "oops19", "oops20", "oops21", "oops22", "oops23", "oops24",
    "oops25", "oops26", "oops27", "oops28", "oops29", "oops30", "restore1", "restore2", "restore3", "restore4",
    "airplane"};

// Module state; the mixer is constructed before the program's entry point.
SoundMixer g_mixer;
bool g_initialised = false;
bool g_packMissing = false;
std::string g_soundPath;
std::vector<uint8_t> g_index;
File g_data;
DWORD g_dataSize = 0;
SoundPackSamples g_packSamples;
std::map<std::string, SoundId> g_ids;
SoundId g_nextId = 1;
std::map<int, SampleSlot> g_slots;
std::vector<Sound3DEntry> g_3dEntries;
std::map<std::string, int> g_3dIndex;
SoundStream* g_music = nullptr;
float g_musicVolume = 0.5f;

bool Is3DName(const std::string& name) {
  for (const char* n : k3DNames)
    if (name == n) return true;
  return false;
}

SampleSlot* FindSlot(const char* name) {
  auto id = g_ids.find(name);
  if (id == g_ids.end()) return nullptr;
  auto slot = g_slots.find(id->second);
  return slot == g_slots.end() ? nullptr : &slot->second;
}

// The buffer every play, stop, rewind, status and 3D call uses: the first
// variant's; null when the name is not loaded or that variant is empty.
IDirectSoundBuffer* FirstBuffer(const char* name) {
  if (!name) return nullptr;
  SampleSlot* slot = FindSlot(name);
  if (!slot || slot->State != SampleState::Loaded || slot->Variants.empty() || !slot->Variants[0]) return nullptr;
  IDirectSoundBuffer** buffers = slot->Variants[0]->GetBuffers();
  return buffers ? buffers[0] : nullptr;
}

IDirectSound3DBuffer* GetSample3DBuffer(const char* name) {
  IDirectSoundBuffer* buffer = nullptr;
  SampleSlot* slot = FindSlot(name);
  if (slot && !slot->Variants.empty() && slot->Variants[0] && slot->Variants[0]->GetBuffers())
    buffer = slot->Variants[0]->GetBuffers()[0];
  IDirectSound3DBuffer* interface3D = nullptr;
  if (!buffer || FAILED(buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&interface3D))))
    return nullptr;
  return interface3D;
}

void Make3DEntry(const char* name) {
  Sound3DEntry entry;
  entry.Parameters.dwSize = sizeof(DS3DBUFFER);
  entry.Interface = GetSample3DBuffer(name);
  if (entry.Interface) {
    entry.Interface->GetAllParameters(&entry.Parameters);
    entry.Parameters.dwMode = DS3DMODE_HEADRELATIVE;
    entry.Interface->SetAllParameters(&entry.Parameters, DS3D_IMMEDIATE);
  }
  g_3dIndex[name] = int(g_3dEntries.size());
  g_3dEntries.push_back(entry);
}

Sound3DEntry* Find3DEntry(const char* name) {
  if (!name) return nullptr;
  auto found = g_3dIndex.find(name);
  return found == g_3dIndex.end() ? nullptr : &g_3dEntries[size_t(found->second)];
}

void SetSample3DMotion(const D3DVECTOR& position, const D3DVECTOR& velocity, const char* name) {
  Sound3DEntry* entry = Find3DEntry(name);
  if (!entry) return;
  entry->Parameters.vPosition = position;
  entry->Parameters.vVelocity = velocity;
  if (entry->Interface) entry->Interface->SetAllParameters(&entry->Parameters, DS3D_IMMEDIATE);
}

// A pack whose samples would hold more than its budget: its index has
// variants over blocks that overlap. It goes on as a missing pack would;
// the samples loaded before stay.
void RefusePack(const char* name) {
  ReportUnusableDataFile((g_soundPath + "hdr").c_str(),
                         std::string("the variants of \"") + name + "\" cover blocks of " + g_soundPath +
                             "rus that overlap, more than the " + std::to_string(g_packSamples.Budget() >> 20) +
                             " MB of samples a pack of its size may hold; sound pack refused");
  LogPrintf("Sound: Cannot open sound file\n");
  g_packMissing = true;
}

int LoadSample(const char* name) {
  if (!g_initialised || !name) return 0;
  auto id = g_ids.try_emplace(name, g_nextId);
  if (id.second) ++g_nextId;
  SampleSlot& slot = g_slots[id.first->second];
  if (slot.State == SampleState::Failed) return 0;
  if (slot.State == SampleState::Loaded) return id.first->second;
  LogPrintf("SOUND : Loading sample %s\n", name);
  SoundPackRecord record;
  if (FindSoundPackRecord(g_index.data(), g_index.size(), name, &record)) {
    g_packSamples.BeginName(g_data, g_dataSize, record.First, record.Count);
    slot.Variants.assign(size_t(record.Count), nullptr);
    bool damageReported = false;  // once: a name may list a million damaged variants
    for (int j = 0; j < record.Count; ++j) {
      int bytes = 0;
      StaticSample* sample = nullptr;
      if (!g_packSamples.Load(g_mixer, g_data, g_dataSize, j, &sample, &bytes)) {
        RefusePack(name);
        DeleteSoundPackVariants(g_mixer, slot.Variants);
        break;
      }
      if (!sample && !damageReported) {
        ReportUnusableDataFile((g_soundPath + "rus").c_str(),
                               "sound " + std::to_string(record.First + j) + " (\"" + name + "\") is damaged or missing");
        damageReported = true;
      }
      slot.Variants[size_t(j)] = sample;
      LogPrintf("SOUND : [%d] %08x (size %d)\n", j, unsigned(uintptr_t(sample)), bytes);
    }
    if (!slot.Variants.empty() && Is3DName(name)) Make3DEntry(name);
  }
  if (slot.Variants.empty()) {
    slot.State = SampleState::Failed;
    LogPrintf("SOUND : Cannot load %s\n", name);
    return 0;
  }
  slot.State = SampleState::Loaded;
  return id.first->second;
}

// What a pack's samples may hold: a pack whose blocks do not overlap holds
// at most its data file, and a sample's records a KB each.
uint64_t PackBudget(uint64_t packBytes) { return (uint64_t(16) << 20) + 8 * packBytes; }

// A size query that failed reads as an empty file.
DWORD SizeOf(File& file) {
  const DWORD size = file.GetSize();
  return size == 0xFFFFFFFF ? 0 : size;
}

void LoadIndex(const std::string& name) {
  File header;
  if (!header.Open(name.c_str(), 0)) {
    ReportUnusableDataFile(name.c_str(), "cannot open: " + LastErrorText());
    LogPrintf("Sound: Cannot open header file\n");
    g_packMissing = true;
    return;
  }
  DWORD size = SizeOf(header);
  if (size > kMaxIndexBytes) {  // no real index is that large
    ReportUnusableDataFile(name.c_str(), "larger than a sound index can be");
    header.Close();
    return;
  }
  g_index.resize(size);
  const DWORD got = size ? header.Read(g_index.data(), size) : 0;
  g_index.resize(got <= size ? got : 0);
  header.Close();
  if (g_index.empty()) ReportUnusableDataFile(name.c_str(), "empty or unreadable");
}

void OpenMusic() {
  std::string name = ReadSettingString("Sound", "music", kDefaultMusic);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  // Full volume at most: more would only clip.
  g_musicVolume = ReadSettingFloatInRange("Sound", "music_volume", 0.5f, 0.0f, 1.0f);
  if (name.empty()) return;
  LogPrintf("Sound: Loading music %s\n", name.c_str());
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  if (extension == ".wav")
    g_music = OpenWavMusic(name.c_str(), 1, 16);
  else if (extension == ".pcm")
    g_music = OpenPcmMusic(name.c_str(), 2, 16, 22050, 1, 16);
  else if (extension == ".ogg")
    g_music = OpenOggMusic(name.c_str(), 1);
  else
    ReportUnusableDataFile(name.c_str(), "not a music format the game plays (.ogg, .wav, .pcm)");
  if (!g_music && (extension == ".wav" || extension == ".pcm" || extension == ".ogg")) {
    File file;
    if (!file.Open(name.c_str(), 0))
      ReportUnusableDataFile(name.c_str(), "cannot open: " + LastErrorText());
    else
      ReportUnusableDataFile(name.c_str(), "damaged, or not a " + extension.substr(1) + " file the game plays");
  }
}

}  // namespace

void InitSound() {
  if (g_initialised) return;
  g_soundPath = ReadSettingString("Sound", "path", kDefaultSoundPath);
  g_packMissing = false;
  // One channel at least: the music plays on one.
  const int channels = ReadSettingIntInRange("Sound", "channel", 16, 1, kMaxChannels);
  HWND window = WindowHolder::Instance ? WindowHolder::Instance->window : nullptr;
  if (!g_mixer.Init(window, channels)) {
    LogPrintf("Sound: Cannot initialize ZSound\n");
    return;
  }
  LogPrintf("Sound: Initialized. Path=`%s`\n", g_soundPath.c_str());
  LoadIndex(g_soundPath + "hdr");
  if (g_data.Open((g_soundPath + "rus").c_str(), 0)) {
    g_dataSize = SizeOf(g_data);
    g_packSamples.Reset(PackBudget(g_index.size() + g_dataSize));
  } else {
    ReportUnusableDataFile((g_soundPath + "rus").c_str(), "cannot open: " + LastErrorText());
    LogPrintf("Sound: Cannot open sound file\n");
    g_packMissing = true;
  }
  g_initialised = true;
  g_music = nullptr;
  OpenMusic();
}

void ShutdownSound() {
  if (!g_initialised) return;
  StopAllSounds();
  // The 3D interfaces go first, so that none outlives its sample.
  for (Sound3DEntry& entry : g_3dEntries) SAFE_RELEASE(entry.Interface);
  g_3dEntries.clear();
  g_3dIndex.clear();
  for (auto& slot : g_slots) DeleteSoundPackVariants(g_mixer, slot.second.Variants);
  g_slots.clear();
  g_packSamples.Reset(0);
  g_ids.clear();
  g_mixer.DeleteObject(g_music);
  g_music = nullptr;
  std::vector<uint8_t>().swap(g_index);
  g_data.Close();
  g_dataSize = 0;
  g_initialised = false;
  LogPrintf("Sound: Uninitialized.\n");
}

void UpdateSound() {
  if (g_initialised) g_mixer.Update();
}

void PreloadSample(const char* name) {
  if (g_initialised && !g_packMissing) LoadSample(name);
}

HRESULT PlaySample(const char* name, int priority, int flags) {
  IDirectSoundBuffer* buffer = FirstBuffer(name);
  return buffer ? buffer->Play(0, DWORD(priority), DWORD(flags)) : CO_E_NOTINITIALIZED;
}

int IsSamplePlaying(const char* name) {
  IDirectSoundBuffer* buffer = FirstBuffer(name);
  DWORD status = 0;
  if (!buffer || FAILED(buffer->GetStatus(&status))) return 0;
  return (status & DSBSTATUS_PLAYING) ? 1 : 0;
}

HRESULT StopSample(const char* name) {
  IDirectSoundBuffer* buffer = FirstBuffer(name);
  return buffer ? buffer->Stop() : CO_E_NOTINITIALIZED;
}

HRESULT RewindSample(const char* name) {
  IDirectSoundBuffer* buffer = FirstBuffer(name);
  return buffer ? buffer->SetCurrentPosition(0) : CO_E_NOTINITIALIZED;
}

void StopAllSounds() {
  if (g_initialised) g_mixer.StopAll();
}

void PlayMusic() {
  if (g_initialised && g_music) g_mixer.Play(g_music, g_musicVolume, 0.0f);
}

void SetSample3DPosition(const D3DVECTOR& position, const char* name) {
  const float t = float(SoundClock()) / 1000.0f;
  const D3DVECTOR velocity = {5.0f * std::sin(t + 0.05f), 0.0f, 5.0f * std::cos(t + 0.05f)};
  SetSample3DMotion(position, velocity, name);
}

void SetSample3DDistances(float minimum, float maximum, int deferred, const char* name) {
  Sound3DEntry* entry = Find3DEntry(name);
  if (!entry) return;
  entry->Parameters.flMinDistance = minimum;
  entry->Parameters.flMaxDistance = maximum;
  if (entry->Interface) entry->Interface->SetAllParameters(&entry->Parameters, deferred ? DS3D_DEFERRED : DS3D_IMMEDIATE);
}

bool IsSoundPackMissing() { return g_packMissing; }
