#pragma once
// Reference counting for the layer's COM-shaped objects. Internal to the
// layer: the game only sees AddRef and Release.
#include <atomic>
#include <initializer_list>

#include "win_types.h"

namespace win32 {

// IUnknown's id is fixed by COM.
inline constexpr GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// AddRef and Release for every interface the object implements: the count
// starts at one for the creator and the last Release deletes the object.
// Atomic, since sound objects are also held by the mixer's thread.
// QueryInterface answers nothing unless the object overrides it.
template <typename... Interfaces>
class RefCounted : public Interfaces... {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// QueryInterface for an object that is `self` under IUnknown and the given
// ids: self with a new reference, else E_NOINTERFACE.
template <typename Interface>
HRESULT AnswerQuery(Interface* self, REFIID riid, void** object, std::initializer_list<const GUID*> ids) {
  if (!object) return E_POINTER;
  *object = nullptr;
  bool known = riid == kIidUnknown;
  for (const GUID* id : ids) known = known || riid == *id;
  if (!known) return E_NOINTERFACE;
  self->AddRef();
  *object = self;
  return S_OK;
}

// Points slot at value, holding a reference to the new object and dropping
// the one to the old (in that order, so that value == slot is safe).
template <typename T>
void ReplaceReference(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

}  // namespace win32
