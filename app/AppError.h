#pragma once
// The framework's error codes, their message-box texts and error kinds.
#include <string>
#include <windows.h>

enum class ErrorKind : int32_t {
  Warning = 0,            // warning box, processing goes on
  Fatal = 1,              // error box, then the main window is closed
  ReferenceFallback = 2,  // warning box announcing the reference rasterizer
};

namespace AppError {
constexpr HRESULT Direct3DUnavailable = static_cast<HRESULT>(0x82000001u);
constexpr HRESULT NoUsableDevice = static_cast<HRESULT>(0x82000003u);
constexpr HRESULT NoWindowedDevice = static_cast<HRESULT>(0x82000004u);
constexpr HRESULT NoAcceleratedDevice = static_cast<HRESULT>(0x82000005u);
constexpr HRESULT AcceleratorLacksFeatures = static_cast<HRESULT>(0x82000006u);
constexpr HRESULT AcceleratorCannotWindow = static_cast<HRESULT>(0x82000007u);
constexpr HRESULT AcceleratorDesktopFormat = static_cast<HRESULT>(0x82000008u);
constexpr HRESULT AcceleratorDesktopFeatures = static_cast<HRESULT>(0x82000009u);
constexpr HRESULT ObjectsStillReferenced = static_cast<HRESULT>(0x8200000Au);
constexpr HRESULT MediaMissing = static_cast<HRESULT>(0x8200000Bu);
constexpr HRESULT DeviceResetFailed = static_cast<HRESULT>(0x8200000Cu);
constexpr HRESULT NothingRendered = static_cast<HRESULT>(0x8200000Du);
}  // namespace AppError

// The text shown for a code (a generic text for codes without their own).
const char* AppErrorText(HRESULT code);

// The whole box text for a code and kind, with the kind's suffix.
std::string ComposeErrorMessage(HRESULT code, ErrorKind kind);
