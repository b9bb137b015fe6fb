#include "MakeData.h"

#include "Interface.h"

namespace makedata {

bool WriteMedia(const std::string& root) { return WriteInterfaceImages(root); }

}  // namespace makedata
