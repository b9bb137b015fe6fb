#pragma once
#include <string>

// The small textures the generated meshes name in their materials. The names
// carry the "mdl_" prefix so that they never meet an interface image.
namespace makedata {

namespace tex {
inline const char* const kFur = "mdl_fur.tga";          // soft near-white noise, tinted by the material
inline const char* const kWool = "mdl_wool.tga";        // curls
inline const char* const kSpots = "mdl_spots.tga";      // black patches on white
inline const char* const kStripes = "mdl_stripes.tga";  // dark stripes on white
inline const char* const kWood = "mdl_wood.tga";        // planks
inline const char* const kGrass = "mdl_grass.tga";
inline const char* const kGravel = "mdl_gravel.tga";
inline const char* const kCanvas = "mdl_canvas.tga";    // red and white awning stripes
inline const char* const kMetal = "mdl_metal.tga";
inline const char* const kSky = "mdl_sky.tga";          // v = 0 at the zenith, 1 at the horizon
inline const char* const kBackdrop = "mdl_backdrop.tga";  // painted back wall with stars
inline const char* const kTarget = "mdl_target.tga";    // rings for signs
inline const char* const kPosters = "mdl_posters.tga";  // four posters, one in each quarter
inline const char* const kLeaves = "mdl_leaves.tga";
inline const char* const kPropeller = "mdl_propeller.tga";  // blades on transparent ground
}  // namespace tex

// Writes every texture above into root/Textures/. False on an I/O error.
bool WriteMeshTextures(const std::string& root);

}  // namespace makedata
