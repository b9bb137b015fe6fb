#pragma once
#include <string>
#include <vector>

#include "tools/makedata/XWriter.h"

// The thirty figures that ride the track. Each stands with its feet on the
// origin, faces +x (the direction of travel), up is +y; its whole body is
// one mesh.
namespace makedata {

struct AnimalInfo {
  const char* file;   // lower-case file name in Meshes/
  const char* frame;  // the frame the game looks up
};

// In track order: animal k rides frame "v<k>".
const std::vector<AnimalInfo>& AnimalList();

// The body mesh of the animal with the given frame name (empty mesh if unknown).
XMesh BuildAnimal(const std::string& frame);

}  // namespace makedata
