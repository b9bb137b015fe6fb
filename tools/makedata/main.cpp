/*
 * Writes the meshes and the media under the given output folder.
 */
#include "MakeData.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makedata <output folder>\n");
    return 2;
  }
  const std::string root = argv[1];
  bool ok = makedata::WriteMeshes(root);
  // WriteMedia runs first, so it still runs when WriteMeshes has failed.
  ok = makedata::WriteMedia(root) && ok;
  return ok ? 0 : 1;
}
