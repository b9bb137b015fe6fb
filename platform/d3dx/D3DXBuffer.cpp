// ID3DXBuffer, and the shader assembler that has nothing to assemble for.
#include <cstring>
#include <vector>

#include "d3dx8core.h"
#include "platform/win32/RefCounted.h"

namespace {

class Buffer final : public win32::RefCounted<ID3DXBuffer> {
 public:
  // Zero-filled; an empty buffer reports a null pointer.
  explicit Buffer(DWORD size) : bytes_(size, 0) {}
  LPVOID GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
  DWORD GetBufferSize() override { return DWORD(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

HRESULT WINAPI D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer) {
  // Only a null out pointer is refused; a size of zero still makes a buffer.
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = new Buffer(numBytes);
  return D3D_OK;
}

// Never produces code: both outputs are nulled, and an error buffer gets the message with its
// terminating NUL, since sizeof counts it. The call always returns E_NOTIMPL.
HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR, DWORD, LPD3DXBUFFER* constants, LPD3DXBUFFER* compiledShader,
                                           LPD3DXBUFFER* compilationErrors) {
  if (constants) *constants = nullptr;
  if (compiledShader) *compiledShader = nullptr;
  if (compilationErrors) {
    static const char kMessage[] = "vertex shaders are not supported by this device";
    D3DXCreateBuffer(sizeof kMessage, compilationErrors);
    std::memcpy((*compilationErrors)->GetBufferPointer(), kMessage, sizeof kMessage);
  }
  return E_NOTIMPL;
}
