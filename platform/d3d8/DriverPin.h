#pragma once

namespace d3d8 {

// Keeps every loaded GL driver library in memory until the process ends.
void KeepGlDriverLoaded();

}  // namespace d3d8
