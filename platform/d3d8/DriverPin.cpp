// The GL driver stays loaded for the whole run once a device has used it.
// Mesa unloads its driver with the last context; a device made again (a
// switch back to a window, a test's next device) would load it anew, and
// what the driver leaks by the exit would be reported against an address
// of a library that is gone instead of the driver's own name.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "platform/d3d8/DriverPin.h"

namespace d3d8 {

namespace {

bool IsGlDriver(const char* path) {
  return std::strstr(path, "_dri.so") || std::strstr(path, "libgallium") || std::strstr(path, "libGLX_mesa") ||
         std::strstr(path, "libLLVM");
}

int PinIfDriver(struct dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name && info->dlpi_name[0] && IsGlDriver(info->dlpi_name))
    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

}  // namespace

void KeepGlDriverLoaded() { dl_iterate_phdr(PinIfDriver, nullptr); }

}  // namespace d3d8
