#include "MakeData.h"

namespace makedata {

bool WriteMedia(const std::string& root) { return true; }

}  // namespace makedata
