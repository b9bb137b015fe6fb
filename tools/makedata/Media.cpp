/*
 * Writes the interface images, sound pack, music, default settings and default scores under root,
 * running each writer even after one fails.
 */
#include "MakeData.h"

#include "Interface.h"
#include "Music.h"
#include "Settings.h"
#include "SoundPack.h"
#include "Sounds.h"

namespace makedata {

bool WriteMedia(const std::string& root) {
  bool ok = WriteInterfaceImages(root);
  ok = WriteSoundPack(root + "/" + kSoundPackPrefix, MakeGameSounds()) && ok;
  ok = WriteMusic(root + "/" + kMusicFile) && ok;
  ok = WriteDefaultSettings(root) && ok;
  ok = WriteDefaultScores(root) && ok;
  return ok;
}

}  // namespace makedata
