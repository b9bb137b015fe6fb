// Raw PCM music (stereo, 16 bits, 22050 Hz as the game opens it), streamed looping.
#include "fuzz/FuzzTarget.h"
#include "fuzz/MusicStream.h"
#include "sound/StreamSource.h"

PELMORA_FUZZ_TARGET(music_pcm) { FuzzMusicStream("music.pcm", new PcmFileSource(2, 16, 22050), data, size); }
