#include "scene/XFileWalk.h"

#include <new>

bool IsDataOfType(IDirectXFileData* data, const GUID& type) {
  const GUID* actual = nullptr;
  return SUCCEEDED(data->GetType(&actual)) && actual && *actual == type;
}

HRESULT ReadObjectName(IDirectXFileObject* object, char** name) {
  *name = nullptr;
  DWORD size = 0;
  if (FAILED(object->GetName(nullptr, &size)) || size == 0) return S_OK;
  char* text = new (std::nothrow) char[size + 1];
  if (!text) return E_OUTOFMEMORY;
  if (FAILED(object->GetName(text, &size))) {
    delete[] text;
    return S_OK;
  }
  text[size] = '\0';
  *name = text;
  return S_OK;
}
