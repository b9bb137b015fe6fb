// WAVE music, streamed looping.
#include "fuzz/FuzzTarget.h"
#include "fuzz/MusicStream.h"
#include "sound/StreamSource.h"

PELMORA_FUZZ_TARGET(music_wav) { FuzzMusicStream("music.wav", new WavFileSource(), data, size); }
