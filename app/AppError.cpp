/*
 * Turns the framework's HRESULT codes, along with two COM and Direct3D out-of-memory codes, into
 * message-box texts that carry their own line breaks. It also builds a box's full text from a code
 * and an ErrorKind. ComposeErrorMessage starts from AppErrorText's text and appends the suffix
 * that belongs to the kind; a Warning adds none, so its box shows the code's text alone.
 */
#include "app/AppError.h"

#include <d3d8.h>

// Each branch returns a string literal, so the pointer stays valid for the whole run and the
// caller must not free it. A code with no case of its own, success codes included, gets the
// generic text under default.
const char* AppErrorText(HRESULT code) {
  switch (code) {
    case AppError::Direct3DUnavailable:
      return "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
             "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
             "was compiled with header files that match\nthe installed DirectX DLLs.";
    case AppError::NoUsableDevice:
      return "Could not find any compatible Direct3D\ndevices.";
    case AppError::NoWindowedDevice:
      return "This sample cannot run in a desktop\nwindow with the current display settings.\n"
             "Please change your desktop settings to a\n16- or 32-bit display mode and re-run this\n"
             "sample.";
    case AppError::NoAcceleratedDevice:
      return "No hardware-accelerated Direct3D devices\nwere found.";
    case AppError::AcceleratorLacksFeatures:
      return "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
             "accelerator.";
    case AppError::AcceleratorCannotWindow:
      return "Your Direct3D hardware accelerator cannot\nrender into a window.\n"
             "Press F2 while the app is running to see a\nlist of available devices and modes.";
    case AppError::AcceleratorDesktopFormat:
      return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
             "desktop display settings.\nPress F2 while the app is running to see a\n"
             "list of available devices and modes.";
    case AppError::AcceleratorDesktopFeatures:
      return "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
             "accelerator with the current desktop display\nsettings.\n"
             "Press F2 while the app is running to see a\nlist of available devices and modes.";
    case AppError::ObjectsStillReferenced:
      return "A D3D object has a non-zero reference\ncount (meaning things were not properly\n"
             "cleaned up).";
    case AppError::MediaMissing:
      return "Could not load required media.";
    case AppError::DeviceResetFailed:
      return "Could not reset the Direct3D device.";
    case AppError::NothingRendered:
      return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\n"
             "computer only has a reduced-functionality reference device\ninstalled.  Install the "
             "DirectX SDK to get the full\nreference device.\n";
    // These two codes come from COM and Direct3D rather than from AppError, so a failing call's
    // result can be passed in unchanged and still get a specific text.
    case E_OUTOFMEMORY:
      return "Not enough memory.";
    case D3DERR_OUTOFVIDEOMEMORY:
      return "Not enough video memory.";
    default:
      return "Generic application error. Enable\ndebug output for detailed information.";
  }
}

std::string ComposeErrorMessage(HRESULT code, ErrorKind kind) {
  std::string text = AppErrorText(code);
  if (kind == ErrorKind::Fatal) {
    // Example: MediaMissing with Fatal yields "Could not load required media." followed by a blank
    // line and "This sample will now exit."
    text += "\n\nThis sample will now exit.";
  } else if (kind == ErrorKind::ReferenceFallback) {
    text += "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
            "Direct3D feature set, but runs very slowly.";
  }
  return text;
}
