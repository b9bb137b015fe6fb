#pragma once
// What every resource of the stub device shares: no interfaces to query,
// no private data or priority, and a reference count. A resource the stub
// device hands out is freed by its last release; one a test holds itself
// only counts, so that the test can watch the count fall to zero.
#include <d3d8.h>

namespace stub {

template <typename Interface>
class Resource : public Interface {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override {
    const ULONG left = --references;
    if (left == 0 && freedByLastRelease_) delete this;
    return left;
  }
  HRESULT GetDevice(IDirect3DDevice8**) override { return E_NOTIMPL; }
  HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT FreePrivateData(REFGUID) override { return E_NOTIMPL; }
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}

  ULONG references = 1;

 protected:
  void FreeByLastRelease() { freedByLastRelease_ = true; }

 private:
  bool freedByLastRelease_ = false;
};

}  // namespace stub
