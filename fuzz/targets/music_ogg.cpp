// Ogg Vorbis music, streamed looping.
#include "fuzz/FuzzTarget.h"
#include "fuzz/MusicStream.h"
#include "sound/StreamSource.h"

PELMORA_FUZZ_TARGET(music_ogg) { FuzzMusicStream("music.ogg", new OggVorbisSource(), data, size); }
