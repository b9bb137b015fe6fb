/*
 * Writes the mesh textures, then every scene file into root/Meshes/: the level, track, spawn,
 * pilot, flight and three fall scenes, one scene per animal and four per weapon.
 */
#include "MakeData.h"

#include "tools/makedata/Animals.h"
#include "tools/makedata/Level.h"
#include "tools/makedata/MeshTextures.h"
#include "tools/makedata/Scenes.h"

namespace makedata {

bool WriteMeshes(const std::string& root) {
  const std::string folder = root + "/Meshes/";
  bool ok = WriteMeshTextures(root);
  // The writer is called before `&& ok`, so every file is attempted, and ok stays false once any
  // write fails.
  auto write = [&](const std::string& name, const XScene& scene) { ok = WriteXScene(folder + name, scene) && ok; };

  write("scene1.x", LevelScene());
  write("run1.x", TrackScene());
  write("pes_spawn.x", SpawnScene());
  write("pilot.x", PilotScene());
  write("run2.x", FlightScene());
  write("boom.x", FallScene(0));
  write("pes_boom2.x", FallScene(2));
  write("pes_boom3.x", FallScene(3));
  for (const AnimalInfo& animal : AnimalList()) write(animal.file, AnimalScene(animal.frame));
  for (const WeaponInfo& weapon : WeaponList()) {
    write(weapon.gunFile, GunScene(weapon));
    write(weapon.downFile, GunDownScene(weapon));
    write(weapon.projectileFile, ProjectileScene(weapon));
    write(weapon.fallFile, ProjectileFallScene(weapon));
  }
  return ok;
}

}  // namespace makedata
