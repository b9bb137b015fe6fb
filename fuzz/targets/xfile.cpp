// The DirectX File reader: text, binary and compressed files from memory,
// every object, child and reference walked, every byte of data touched;
// then the same bytes registered as a template block.
#include <dxfile.h>

#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"

namespace {

// Written through volatile, so the XOR computed in Touch is stored and the byte reads that feed it
// are kept.
volatile uint8_t g_sink;

// Reads every one of the size bytes the reader reported, so a size larger than the block it points
// at shows as a read past it.
void Touch(const void* data, DWORD size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint8_t sum = 0;
  for (DWORD i = 0; i < size; ++i) sum ^= bytes[i];
  g_sink = sum;
}

void ReadObject(IDirectXFileObject* object) {
  DWORD size = 0;
  // A null buffer asks only for the size. The second call fills a buffer of that size, whose last
  // byte must be the terminating NUL. A name of size 0 is skipped.
  if (SUCCEEDED(object->GetName(nullptr, &size)) && size > 0) {
    std::vector<char> name(size);
    FUZZ_CHECK(SUCCEEDED(object->GetName(name.data(), &size)));
    FUZZ_CHECK(name[size - 1] == 0);
  }
  GUID id;
  object->GetId(&id);
}

// References are resolved but not followed: two objects may name each other.
void Walk(IDirectXFileData* data) {
  ReadObject(data);
  const GUID* type = nullptr;
  FUZZ_CHECK(SUCCEEDED(data->GetType(&type)) && type);
  DWORD size = 0;
  void* bytes = nullptr;
  // A null member name asks for the object's whole data block.
  FUZZ_CHECK(SUCCEEDED(data->GetData(nullptr, &size, &bytes)));
  Touch(bytes, size);
  // These names are tried on every object; a failure only means the object's template has no such
  // member.
  for (const char* member : {"nVertices", "vertices", "faces", "name", "keys", "filename", "weights"})
    if (SUCCEEDED(data->GetData(member, &size, &bytes))) Touch(bytes, size);
  IDirectXFileObject* child = nullptr;
  // Each child is released after use. Data children are walked in turn, so the depth of the walk
  // follows the file's nesting.
  while (SUCCEEDED(data->GetNextObject(&child)) && child) {
    IDirectXFileData* childData = nullptr;
    IDirectXFileDataReference* reference = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&childData)))) {
      Walk(childData);
      childData->Release();
    } else if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&reference)))) {
      ReadObject(reference);
      IDirectXFileData* target = nullptr;
      if (SUCCEEDED(reference->Resolve(&target)) && target) {
        ReadObject(target);
        target->Release();
      }
      reference->Release();
    }
    child->Release();
  }
}

void Enumerate(IDirectXFile* file, const uint8_t* data, size_t size) {
  DXFILELOADMEMORY memory{const_cast<uint8_t*>(data), DWORD(size)};
  IDirectXFileEnumObject* objects = nullptr;
  // Input the reader cannot open ends here without a check.
  if (FAILED(file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &objects))) return;
  IDirectXFileData* object = nullptr;
  std::vector<std::string> names;
  while (SUCCEEDED(objects->GetNextDataObject(&object)) && object) {
    Walk(object);
    DWORD length = 0;
    // At most eight names are kept, for the lookups by name after the walk.
    if (SUCCEEDED(object->GetName(nullptr, &length)) && length > 0 && names.size() < 8) {
      std::string name(length, '\0');
      object->GetName(name.data(), &length);
      // The string was sized to the reported length and may hold NULs after the name; c_str() cuts
      // it at the first one.
      names.push_back(name.c_str());
    }
    object->Release();
  }
  for (const std::string& name : names) {
    if (SUCCEEDED(objects->GetDataObjectByName(name.c_str(), &object))) object->Release();
  }
  if (SUCCEEDED(objects->GetDataObjectById(TID_D3DRMMesh, &object))) object->Release();
  objects->Release();
}

}  // namespace

PELMORA_FUZZ_TARGET(xfile) {
  if (size > 0xFFFFFFFFu) return;
  IDirectXFile* file = nullptr;
  FUZZ_CHECK(SUCCEEDED(DirectXFileCreate(&file)));
  // The standard templates go in first, so files that use Mesh, Frame and the like can parse.
  FUZZ_CHECK(SUCCEEDED(file->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES)));
  Enumerate(file, data, size);
  // The same bytes as a template block: what they declare joins the set.
  if (SUCCEEDED(file->RegisterTemplates(const_cast<uint8_t*>(data), DWORD(size)))) Enumerate(file, data, size);
  file->Release();
}
