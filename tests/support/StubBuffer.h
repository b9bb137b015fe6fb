#pragma once
// A vertex or index buffer of the stub device: its bytes in memory, the
// locks still open counted.
#include <d3d8.h>

#include <type_traits>
#include <vector>

#include "tests/support/StubResource.h"

namespace stub {

template <typename Interface>
class Buffer final : public Resource<Interface> {
 public:
  explicit Buffer(UINT length) : bytes(length, 0) { this->FreeByLastRelease(); }

  D3DRESOURCETYPE GetType() override {
    return std::is_same<Interface, IDirect3DVertexBuffer8>::value ? D3DRTYPE_VERTEXBUFFER : D3DRTYPE_INDEXBUFFER;
  }
  HRESULT Lock(UINT offset, UINT, BYTE** data, DWORD) override {
    if (offset > bytes.size()) return D3DERR_INVALIDCALL;
    *data = bytes.data() + offset;
    ++locks;
    return D3D_OK;
  }
  HRESULT Unlock() override {
    --locks;
    return D3D_OK;
  }
  HRESULT GetDesc(typename std::conditional<std::is_same<Interface, IDirect3DVertexBuffer8>::value,
                                            D3DVERTEXBUFFER_DESC, D3DINDEXBUFFER_DESC>::type*) override {
    return E_NOTIMPL;
  }

  std::vector<BYTE> bytes;
  int locks = 0;
};

}  // namespace stub
