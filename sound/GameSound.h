#pragma once
// The game's view of sound: named samples from the sound pack, their 3D
// parameters, and one looping music stream, over one SoundMixer.
#include <dsound.h>

#ifndef CO_E_NOTINITIALIZED
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#endif

// Starts sound from the "Sound" settings section; does nothing once started.
void InitSound();
void ShutdownSound();
// Refills the music stream (at most every 100 ms).
void UpdateSound();
// Loads the named sample on its first use.
void PreloadSample(const char* name);
// Plays the sample's buffer from its current position (flags 0 or
// DSBPLAY_LOOPING); CO_E_NOTINITIALIZED when the name is not loaded.
HRESULT PlaySample(const char* name, int priority, int flags);
int IsSamplePlaying(const char* name);
HRESULT StopSample(const char* name);    // keeps the position
HRESULT RewindSample(const char* name);  // back to the start
// Stops the mixer's channels, that is the music.
void StopAllSounds();
void PlayMusic();
// Positions and distances in scene units, relative to the listener at the origin.
void SetSample3DPosition(const D3DVECTOR& position, const char* name);
void SetSample3DDistances(float minimum, float maximum, int deferred, const char* name);
bool IsSoundPackMissing();
