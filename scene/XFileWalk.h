#pragma once
// Walking the data objects of a .x file the way the scene's loaders read
// them: the file's top-level objects, then each object's children.
#include <dxfile.h>

#include <string>

bool IsDataOfType(IDirectXFileData* data, const GUID& type);

// The object's name as a string to delete[]; null for an unnamed object.
// Fails only when memory runs out.
HRESULT ReadObjectName(IDirectXFileObject* object, char** name);

// Opens the file with the standard templates and hands each top-level data
// object to visit(data) -> HRESULT while the results succeed. A failure to
// open the file, or the first failure of visit, is the result; the end of
// the objects (or a fault in the file that ends them) is not a failure.
template <typename Visit>
HRESULT ForEachTopLevelObject(const std::string& path, Visit visit);

// Hands each child of data to visit(child) -> HRESULT, in file order, while
// the results succeed; the first failure is the result.
template <typename Visit>
HRESULT ForEachChild(IDirectXFileData* data, Visit visit);

// The same over the children that are data objects; references and binary
// objects are passed over.
template <typename Visit>
HRESULT ForEachChildData(IDirectXFileData* data, Visit visit);

// ---- Definitions.

template <typename Visit>
HRESULT ForEachTopLevelObject(const std::string& path, Visit visit) {
  IDirectXFile* file = nullptr;
  IDirectXFileEnumObject* objects = nullptr;
  HRESULT hr = DirectXFileCreate(&file);
  if (SUCCEEDED(hr)) hr = file->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
  if (SUCCEEDED(hr)) hr = file->CreateEnumObject((void*)path.c_str(), DXFILELOAD_FROMFILE, &objects);
  if (SUCCEEDED(hr)) {
    IDirectXFileData* data = nullptr;
    while (SUCCEEDED(hr) && SUCCEEDED(objects->GetNextDataObject(&data))) {
      hr = visit(data);
      data->Release();
    }
  }
  if (objects) objects->Release();
  if (file) file->Release();
  return hr;
}

template <typename Visit>
HRESULT ForEachChild(IDirectXFileData* data, Visit visit) {
  HRESULT hr = S_OK;
  IDirectXFileObject* child = nullptr;
  while (SUCCEEDED(hr) && SUCCEEDED(data->GetNextObject(&child))) {
    hr = visit(child);
    child->Release();
  }
  return hr;
}

template <typename Visit>
HRESULT ForEachChildData(IDirectXFileData* data, Visit visit) {
  return ForEachChild(data, [&](IDirectXFileObject* child) -> HRESULT {
    IDirectXFileData* childData = nullptr;
    if (FAILED(child->QueryInterface(IID_IDirectXFileData, (void**)&childData))) return S_OK;
    HRESULT hr = visit(childData);
    childData->Release();
    return hr;
  });
}
