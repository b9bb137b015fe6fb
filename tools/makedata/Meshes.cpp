#include "MakeData.h"

namespace makedata {

bool WriteMeshes(const std::string& root) { return true; }

}  // namespace makedata
