#pragma once
// A .x file read through our reader into a plain tree of its data objects,
// for tests that check what a file holds: frames and their matrices, mesh
// positions, normals, faces, materials and texture names, animation keys
// and the frames they aim at.
#include <d3dx8.h>
#include <dxfile.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xfile_tree {

struct Key {
  uint32_t time;
  std::vector<float> value;
};

struct Mesh {
  std::vector<D3DXVECTOR3> positions, normals;
  std::vector<uint32_t> indices;  // triangles
  size_t normalCount = 0, normalFaceCount = 0, uvCount = 0;
  size_t materialCount = 0, materialsPresent = 0;
  std::vector<uint32_t> faceMaterials;
  std::vector<std::string> textures;
  bool polygonsOnlyTriangles = true;
};

struct Node {
  GUID type{};
  std::string name;
  std::string reference;  // for an Animation's frame reference
  D3DXMATRIX matrix;      // FrameTransformMatrix
  Mesh mesh;
  uint32_t keyType = 0;
  std::vector<Key> keys;
  std::vector<std::unique_ptr<Node>> children;

  bool Is(const GUID& g) const { return type == g; }
  std::vector<const Node*> Children(const GUID& g) const {
    std::vector<const Node*> out;
    for (const auto& c : children)
      if (c->Is(g)) out.push_back(c.get());
    return out;
  }
};

template <typename T>
inline T At(const uint8_t* p, size_t offset) {
  T v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

inline std::string NameOf(IDirectXFileObject* o) {
  DWORD size = 0;
  if (FAILED(o->GetName(nullptr, &size)) || size == 0) return "";
  std::string name(size, '\0');
  o->GetName(&name[0], &size);
  name.resize(size - 1);
  return name;
}

// The parts of an object's data the tests read, by its template.
inline void ReadData(Node& node, IDirectXFileData* d) {
  DWORD size = 0;
  void* raw = nullptr;
  ASSERT_EQ(DXFILE_OK, d->GetData(nullptr, &size, &raw));
  const auto* p = static_cast<const uint8_t*>(raw);
  if (node.Is(TID_D3DRMFrameTransformMatrix)) {
    ASSERT_GE(size, 64u);
    std::memcpy(&node.matrix, p, 64);
  } else if (node.Is(TID_D3DRMMesh) || node.Is(TID_D3DRMMeshNormals)) {
    const uint32_t n = At<uint32_t>(p, 0);
    ASSERT_LE(4 + n * 12 + 4, size);
    std::vector<D3DXVECTOR3> points(n);
    std::memcpy(points.data(), p + 4, n * 12);
    size_t at = 4 + n * 12;
    const uint32_t faces = At<uint32_t>(p, at);
    at += 4;
    std::vector<uint32_t> indices;
    bool triangles = true;
    for (uint32_t f = 0; f < faces; ++f) {
      ASSERT_LE(at + 4, size);
      const uint32_t count = At<uint32_t>(p, at);
      ASSERT_LE(at + 4 + count * 4, size);
      triangles = triangles && count == 3;
      for (uint32_t k = 0; k < count; ++k) indices.push_back(At<uint32_t>(p, at + 4 + 4 * k));
      at += 4 + count * 4;
    }
    if (node.Is(TID_D3DRMMesh)) {
      node.mesh.positions = points;
      node.mesh.indices = indices;
      node.mesh.polygonsOnlyTriangles = triangles;
    } else {
      node.mesh.normals = points;
      node.mesh.normalCount = n;
      node.mesh.normalFaceCount = faces;
    }
  } else if (node.Is(TID_D3DRMMeshTextureCoords)) {
    node.mesh.uvCount = At<uint32_t>(p, 0);
  } else if (node.Is(TID_D3DRMMeshMaterialList)) {
    node.mesh.materialCount = At<uint32_t>(p, 0);
    const uint32_t n = At<uint32_t>(p, 4);
    ASSERT_LE(8 + n * 4, size);
    for (uint32_t i = 0; i < n; ++i) node.mesh.faceMaterials.push_back(At<uint32_t>(p, 8 + 4 * i));
  } else if (node.Is(TID_D3DRMTextureFilename)) {
    node.name = *static_cast<char* const*>(raw);
  } else if (node.Is(TID_D3DRMAnimationKey)) {
    node.keyType = At<uint32_t>(p, 0);
    const uint32_t n = At<uint32_t>(p, 4);
    size_t at = 8;
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_LE(at + 8, size);
      Key key{At<uint32_t>(p, at), {}};
      const uint32_t values = At<uint32_t>(p, at + 4);
      ASSERT_LE(at + 8 + values * 4, size);
      for (uint32_t k = 0; k < values; ++k) key.value.push_back(At<float>(p, at + 8 + 4 * k));
      at += 8 + values * 4;
      node.keys.push_back(key);
    }
  }
}

// One data object with its children; a mesh takes in what its normals,
// texture coordinates and material list hold.
inline std::unique_ptr<Node> ReadNode(IDirectXFileData* d) {
  auto node = std::make_unique<Node>();
  const GUID* type = nullptr;
  d->GetType(&type);
  node->type = *type;
  node->name = NameOf(d);
  ReadData(*node, d);
  IDirectXFileObject* child = nullptr;
  while (SUCCEEDED(d->GetNextObject(&child))) {
    IDirectXFileData* data = nullptr;
    IDirectXFileDataReference* ref = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, (void**)&data))) {
      node->children.push_back(ReadNode(data));
      data->Release();
    } else if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, (void**)&ref))) {
      node->reference = NameOf(ref);
      ref->Release();
    }
    child->Release();
  }
  // Fold the mesh's parts into the mesh.
  if (node->Is(TID_D3DRMMesh)) {
    for (const auto& c : node->children) {
      if (c->Is(TID_D3DRMMeshNormals)) {
        node->mesh.normals = c->mesh.normals;
        node->mesh.normalCount = c->mesh.normalCount;
        node->mesh.normalFaceCount = c->mesh.normalFaceCount;
      } else if (c->Is(TID_D3DRMMeshTextureCoords)) {
        node->mesh.uvCount = c->mesh.uvCount;
      } else if (c->Is(TID_D3DRMMeshMaterialList)) {
        node->mesh.materialCount = c->mesh.materialCount;
        node->mesh.faceMaterials = c->mesh.faceMaterials;
        for (const Node* m : c->Children(TID_D3DRMMaterial)) {
          ++node->mesh.materialsPresent;
          for (const Node* t : m->Children(TID_D3DRMTextureFilename)) node->mesh.textures.push_back(t->name);
        }
      }
    }
  }
  return node;
}

struct XFile {
  HRESULT result = E_FAIL;  // success when every object was read, else what ended the read
  std::vector<std::unique_ptr<Node>> top;
};

// The file's top-level objects with all below them.
inline XFile ReadXFile(const std::string& path) {
  XFile file;
  IDirectXFile* dx = nullptr;
  if (FAILED(DirectXFileCreate(&dx))) return file;
  dx->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
  IDirectXFileEnumObject* e = nullptr;
  file.result = dx->CreateEnumObject((void*)path.c_str(), DXFILELOAD_FROMFILE, &e);
  if (SUCCEEDED(file.result)) {
    IDirectXFileData* d = nullptr;
    HRESULT hr;
    while (SUCCEEDED(hr = e->GetNextDataObject(&d))) {
      file.top.push_back(ReadNode(d));
      d->Release();
    }
    if (hr != DXFILEERR_NOMOREOBJECTS) file.result = hr;
    e->Release();
  }
  dx->Release();
  return file;
}

// Every node, depth first, parents before their children.
inline void Visit(const Node& node, const std::function<void(const Node&)>& f) {
  f(node);
  for (const auto& c : node.children) Visit(*c, f);
}
inline void VisitAll(const XFile& file, const std::function<void(const Node&)>& f) {
  for (const auto& n : file.top) Visit(*n, f);
}

// The first frame of that name, or null.
inline const Node* FindFrame(const XFile& file, const std::string& name) {
  const Node* found = nullptr;
  VisitAll(file, [&](const Node& n) {
    if (!found && n.Is(TID_D3DRMFrame) && n.name == name) found = &n;
  });
  return found;
}

// A frame's own matrix; identity when it has none.
inline D3DXMATRIX FrameMatrix(const Node& frame) {
  for (const Node* m : frame.Children(TID_D3DRMFrameTransformMatrix)) return m->matrix;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  return identity;
}

inline bool HasOwnMesh(const Node& frame) { return !frame.Children(TID_D3DRMMesh).empty(); }

// The animation keys aimed at `frame`, by key type.
inline std::map<uint32_t, const Node*> KeysFor(const XFile& file, const std::string& frame) {
  std::map<uint32_t, const Node*> keys;
  VisitAll(file, [&](const Node& n) {
    if (n.Is(TID_D3DRMAnimation) && n.reference == frame)
      for (const Node* k : n.Children(TID_D3DRMAnimationKey)) keys[k->keyType] = k;
  });
  return keys;
}

}  // namespace xfile_tree
