/*
 * Collects a parent's child data objects once, at construction, by calling GetNextObject until it
 * fails or yields null; the destructor releases every kept object.
 */
#include "ChildData.h"

namespace xfile {

ChildData::ChildData(IDirectXFileData* parent, References references) {
  IDirectXFileObject* child = nullptr;
  while (SUCCEEDED(parent->GetNextObject(&child)) && child) {
    IDirectXFileData* data = nullptr;
    IDirectXFileDataReference* reference = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, (void**)&data))) {
      objects_.push_back(data);
    } else if (references == References::Resolve &&
               SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, (void**)&reference))) {
      // A reference that fails to resolve is dropped without any error reaching the caller.
      if (SUCCEEDED(reference->Resolve(&data))) objects_.push_back(data);
      reference->Release();
    }
    child->Release();
  }
}

ChildData::~ChildData() {
  for (IDirectXFileData* data : objects_) data->Release();
}

}  // namespace xfile
