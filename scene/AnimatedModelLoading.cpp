/*
 * Builds a model root from a .x file. ForEachTopLevelObject feeds each top-level object to
 * LoadFrames, which recurses into frames, transform matrices, meshes, animation sets and
 * animations, linking every record under its parent frame. While Load runs, a BuildBudget weighs
 * each allocation against the file and a FrameLookup indexes frames by name for animation targets
 * and bone binding. Once the tree is complete, bones are bound to frame matrices and the root goes
 * to the head of the list. A bounding sphere then centres the model. Reload repeats this for a new
 * device and restores the saved clock.
 */
#include "scene/AnimatedModel.h"

#include <cmath>
#include <cstring>
#include <new>

#include "scene/BuildBudget.h"
#include "scene/FrameLookup.h"
#include "scene/MeshPreparation.h"
#include "scene/TextureCache.h"
#include "scene/XFileWalk.h"

namespace {

// A record with its name, in two heap blocks.
template <typename Record>
uint64_t RecordBytes(const Record* record) {
  // Example: a frame named "arm" counts sizeof(ModelFrame), two heap blocks and 4 bytes for the
  // name and its terminator.
  return sizeof(Record) + 2 * kHeapBlockBytes + (record->Name ? std::strlen(record->Name) + 1 : 0);
}

char* CopyText(const char* text) {
  size_t length = std::strlen(text) + 1;
  // Returns null when memory runs out; Load turns that into E_OUTOFMEMORY.
  char* copy = new (std::nothrow) char[length];
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

// A new frame or mesh part named after the object; nothing when memory runs
// out.
template <typename Record>
HRESULT NewNamedRecord(IDirectXFileObject* object, Record** record) {
  *record = new (std::nothrow) Record;
  if (!*record) return E_OUTOFMEMORY;
  HRESULT hr = ReadObjectName(object, &(*record)->Name);
  if (FAILED(hr)) {
    // The record is not linked anywhere yet, so it is freed here when its name cannot be read.
    delete *record;
    *record = nullptr;
  }
  return hr;
}

// Walks the frames below root with the sphere's matrices (Transform times
// parent, no Placement) and hands each non-origin vertex, moved, to visit.
template <typename Visit>
HRESULT WalkSphereVertices(ModelFrame* frame, const D3DXMATRIX& parent, Visit& visit) {
  // Siblings are walked in the loop and children by recursion, each child with its parent's
  // accumulated matrix.
  for (; frame; frame = frame->Sibling) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &frame->Transform, &parent);
    for (ModelMeshPart* part = frame->MeshParts; part; part = part->Next) {
      if (!part->Mesh) continue;
      BYTE* vertices = nullptr;
      HRESULT hr = part->Mesh->LockVertexBuffer(0, &vertices);
      if (FAILED(hr)) return hr;
      UINT stride = D3DXGetFVFVertexSize(part->Mesh->GetFVF());
      DWORD count = part->Mesh->GetNumVertices();
      for (DWORD i = 0; i < count; ++i) {
        D3DXVECTOR3 p;
        // The position is the first three floats of each vertex in an FVF layout; memcpy reads it
        // without assuming alignment.
        std::memcpy(&p, vertices + size_t(i) * stride, sizeof p);
        // Vertices exactly at the origin count towards neither the centre nor the radius.
        if (p.x == 0 && p.y == 0 && p.z == 0) continue;
        D3DXVECTOR3 moved;
        D3DXVec3TransformCoord(&moved, &p, &m);
        visit(moved);
      }
      part->Mesh->UnlockVertexBuffer();
    }
    HRESULT hr = WalkSphereVertices(frame->FirstChild, m, visit);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Keys of one kind from the times and the values read (`stride` values a
// key); false when memory runs out.
template <typename Key, typename Convert>
bool StoreKeys(Key** keys, DWORD* keyCount, DWORD count, const DWORD* times, const float* values, DWORD stride,
               Convert convert) {
  *keys = new (std::nothrow) Key[count];
  if (!*keys) return false;
  *keyCount = count;
  for (DWORD k = 0; k < count; ++k) {
    (*keys)[k].Time = times[k];
    (*keys)[k].Value = convert(values + size_t(k) * stride);
  }
  return true;
}

// Key values each key type needs.
DWORD ValuesOfKeyType(DWORD type) {
  switch (type) {
    case RotationKeyType: return 4;
    case ScaleKeyType:
    case PositionKeyType: return 3;
    case MatrixKeyTypePublic:
    case MatrixKeyType: return 16;
  }
  // Zero marks an unknown type, which ReadAnimationKey rejects.
  return 0;
}

}  // namespace

HRESULT AnimatedModel::Reload(IDirect3DDevice8* device) {
  Destroy();
  // Read after Destroy, which stores the first root's clock there.
  const float ticks = destroyedAtTicks_;
  Device = device;
  std::memset(&DeviceCaps, 0, sizeof DeviceCaps);
  // The new device's caps decide how skinned meshes are split between hardware and software during
  // the load.
  if (Device) Device->GetDeviceCaps(&DeviceCaps);
  HRESULT hr = Load();
  // If Load failed no roots remain, so SetTime changes nothing and the load's error is returned.
  SetTime(ticks);
  return hr;
}

// Outside Load no budget is set, and every request is affordable.
bool AnimatedModel::Afford(uint64_t bytes) { return !building_ || building_->Take(bytes); }

HRESULT AnimatedModel::AddFrame(ModelFrame* parent, ModelFrame* frame) {
  // The frame is linked before the checks, so on failure the parent's tree owns it and callers
  // must not delete it.
  parent->AddChild(frame);
  if (!Afford(RecordBytes(frame))) return E_OUTOFMEMORY;
  return !frames_ || frames_->Added(frame, parent, building_) ? S_OK : E_OUTOFMEMORY;
}

HRESULT AnimatedModel::Load() {
  ModelRoot* root = new (std::nothrow) ModelRoot;
  if (!root) return E_OUTOFMEMORY;
  root->Frame = new (std::nothrow) ModelFrame;
  if (!root->Frame) {
    // Deleting the root also frees its frame.
    delete root;
    return E_OUTOFMEMORY;
  }

  // What the file makes is weighed against its size, and its frames are
  // found by name without a walk of the tree each.
  BuildBudget budget(FilePath);
  FrameLookup frames(root->Frame);
  building_ = &budget;
  frames_ = &frames;
  // A parse error ends the objects like the end of the file does.
  HRESULT hr = ForEachTopLevelObject(FilePath, [&](IDirectXFileData* data) { return LoadFrames(data, root, root->Frame); });
  // Bones are bound only after every frame exists, since a bone may name a frame read later in the
  // file.
  if (SUCCEEDED(hr)) hr = BindBones(root->Frame, root);
  // Both pointers are cleared before any return, because they point at objects on this stack
  // frame.
  building_ = nullptr;
  frames_ = nullptr;
  if (SUCCEEDED(hr)) {
    root->FileName = CopyText(FilePath.c_str());
    if (!root->FileName) hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) {
    delete root;
    return hr;
  }
  // The previously selected root is removed, so a new load replaces it rather than adding to it;
  // other roots stay.
  DeleteSelectedRoot();
  // The new root goes to the head of the list, where lookups find it first.
  root->Next = Roots;
  Roots = root;
  SelectedRoot = root;
  RootFrame = root->Frame;
  // A failed sphere leaves the root as loaded: it is in use already.
  hr = ComputeBoundingSphere(root);
  root->Time = 0;
  // Example: a centre of (1, 2, 3) gives a translation of (-1, -2, -3), which moves the model's
  // vertices around the origin.
  D3DXMatrixTranslation(&root->Frame->Transform, -root->Centre.x, -root->Centre.y, -root->Centre.z);
  // FileTransform keeps the centring, because PlaceRootFrames overwrites Transform.
  root->Frame->FileTransform = root->Frame->Transform;
  return hr;
}

HRESULT AnimatedModel::LoadFrames(IDirectXFileData* data, ModelRoot* root, ModelFrame* parent) {
  if (IsDataOfType(data, TID_D3DRMMesh)) return LoadMesh(data, parent);
  // A transform matrix belongs to the frame it sits in, which is parent here.
  if (IsDataOfType(data, TID_D3DRMFrameTransformMatrix)) {
    DWORD size = 0;
    void* values = nullptr;
    HRESULT hr = data->GetData(nullptr, &size, &values);
    if (FAILED(hr)) return hr;
    // A short matrix is malformed data: keep the frame's transform.
    if (size < sizeof(D3DXMATRIX) || !values) return S_OK;
    std::memcpy(&parent->Transform, values, sizeof(D3DXMATRIX));
    parent->FileTransform = parent->Transform;
    return S_OK;
  }
  if (IsDataOfType(data, TID_D3DRMAnimationSet)) return LoadAnimationSet(data, root, parent);
  if (IsDataOfType(data, TID_D3DRMAnimation)) return LoadAnimation(data, root, parent);
  // Any other object type is skipped without error.
  if (!IsDataOfType(data, TID_D3DRMFrame)) return S_OK;

  ModelFrame* frame = nullptr;
  HRESULT hr = NewNamedRecord(data, &frame);
  if (FAILED(hr)) return hr;
  hr = AddFrame(parent, frame);
  if (FAILED(hr)) return hr;
  // A frame's children are loaded with the new frame as their parent.
  return ForEachChildData(data, [&](IDirectXFileData* child) { return LoadFrames(child, root, frame); });
}

HRESULT AnimatedModel::LoadAnimationSet(IDirectXFileData* data, ModelRoot* root, ModelFrame* parent) {
  ModelFrame* node = new (std::nothrow) ModelFrame;
  if (!node) return E_OUTOFMEMORY;
  HRESULT hr = ReadObjectName(data, &node->Name);
  // The node is linked even when its name could not be read, so the tree owns it before either
  // error returns.
  HRESULT added = AddFrame(parent, node);
  if (FAILED(hr)) return hr;
  if (FAILED(added)) return added;
  return ForEachChildData(data, [&](IDirectXFileData* child) {
    // Only Animation objects inside a set are read.
    return IsDataOfType(child, TID_D3DRMAnimation) ? LoadAnimation(child, root, node) : S_OK;
  });
}

HRESULT AnimatedModel::LoadAnimation(IDirectXFileData* data, ModelRoot* root, ModelFrame* parent) {
  ModelFrame* node = new (std::nothrow) ModelFrame;
  if (!node) return E_OUTOFMEMORY;
  HRESULT added = AddFrame(parent, node);
  // The node joins the root's animated list even if AddFrame failed, because it is already in the
  // tree; AdvanceTime and SetTime pose nodes from this list.
  root->AddAnimatedFrame(node);
  if (FAILED(added)) return added;

  return ForEachChild(data, [&](IDirectXFileObject* child) {
    IDirectXFileDataReference* reference = nullptr;
    // A reference names the frame this animation drives.
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, (void**)&reference))) {
      HRESULT hr = TargetReferencedFrame(reference, root, node);
      reference->Release();
      return hr;
    }
    IDirectXFileData* childData = nullptr;
    // Children that are neither references nor data are ignored.
    if (FAILED(child->QueryInterface(IID_IDirectXFileData, (void**)&childData))) return S_OK;
    HRESULT hr = S_OK;
    // A Frame inside an animation is loaded as a child of the node, and a key object fills the
    // node's keys; anything else is skipped.
    if (IsDataOfType(childData, TID_D3DRMFrame))
      hr = LoadFrames(childData, root, node);
    else if (IsDataOfType(childData, TID_D3DRMAnimationKey))
      hr = ReadAnimationKey(childData, node);
    childData->Release();
    return hr;
  });
}

// The one frame an animation drives, named by a reference; a name that
// resolves to nothing, or a second target, is malformed.
HRESULT AnimatedModel::TargetReferencedFrame(IDirectXFileDataReference* reference, ModelRoot* root,
                                             ModelFrame* node) {
  IDirectXFileData* referenced = nullptr;
  if (FAILED(reference->Resolve(&referenced)) || !referenced) return E_INVALIDARG;
  HRESULT hr = S_OK;
  // A reference to anything but a frame is released and ignored.
  if (IsDataOfType(referenced, TID_D3DRMFrame)) {
    char* name = nullptr;
    if (node->Target) hr = E_INVALIDARG;
    if (SUCCEEDED(hr)) hr = ReadObjectName(referenced, &name);
    if (SUCCEEDED(hr) && !name) hr = E_INVALIDARG;
    if (SUCCEEDED(hr)) {
      // During Load the name index is used; otherwise the root's full search.
      node->Target = frames_ ? frames_->Find(name) : root->FindFrame(name);
      if (!node->Target) hr = E_INVALIDARG;
    }
    delete[] name;
  }
  referenced->Release();
  return hr;
}

// Keys are checked against the data's size and each key's own value count,
// so a malformed key object can neither over-read nor leave a short array.
HRESULT AnimatedModel::ReadAnimationKey(IDirectXFileData* data, ModelFrame* node) {
  DWORD size = 0;
  void* bytes = nullptr;
  HRESULT hr = data->GetData(nullptr, &size, &bytes);
  if (FAILED(hr)) return hr;
  // The header is the key type followed by the key count, one DWORD each.
  if (!bytes || size < 2 * sizeof(DWORD)) return E_INVALIDARG;
  const BYTE* at = static_cast<const BYTE*>(bytes);
  const BYTE* end = at + size;
  DWORD header[2];
  std::memcpy(header, at, sizeof header);
  at += sizeof header;
  DWORD type = header[0], count = header[1];

  DWORD needed = ValuesOfKeyType(type);
  if (!needed) return E_INVALIDARG;
  // Each kind of key may be given only once per node; types 3 and 4 share MatrixKeys.
  bool repeated = (type == RotationKeyType && node->RotationKeys) || (type == ScaleKeyType && node->ScaleKeys) ||
                  (type == PositionKeyType && node->PositionKeys) || (needed == 16 && node->MatrixKeys);
  if (repeated) return E_INVALIDARG;
  // No keys: nothing to pose with, so no array.
  if (count == 0) return S_OK;
  // Every key takes at least its time, its value count and the values.
  if (uint64_t(count) * (2 + needed) * 4 > uint64_t(end - at)) return E_INVALIDARG;
  // The keys kept, and their times and values while they are read.
  const uint64_t reading = uint64_t(count) * (1 + needed) * 4 + 2 * kHeapBlockBytes;
  const uint64_t keyBytes = needed == 16 ? sizeof(MatrixKey) : needed == 4 ? sizeof(RotationKey) : sizeof(ScaleKey);
  // The budget must cover the temporary times and values as well as the stored keys before
  // anything is allocated.
  if (!Afford(reading + uint64_t(count) * keyBytes + kHeapBlockBytes)) return E_OUTOFMEMORY;
  if (building_) building_->Give(reading);

  DWORD* times = new (std::nothrow) DWORD[count];
  float* values = new (std::nothrow) float[size_t(count) * needed];
  if (!times || !values) {
    delete[] times;
    delete[] values;
    return E_OUTOFMEMORY;
  }
  hr = S_OK;
  for (DWORD k = 0; k < count && SUCCEEDED(hr); ++k) {
    DWORD keyHeader[2];
    if (end - at < ptrdiff_t(sizeof keyHeader)) {
      hr = E_INVALIDARG;
      break;
    }
    std::memcpy(keyHeader, at, sizeof keyHeader);
    at += sizeof keyHeader;
    DWORD valueCount = keyHeader[1];
    // A key may carry more values than its type needs; only the first needed values are kept and
    // the rest are skipped. Example: a position key with 4 values keeps 3 and steps past all 16
    // bytes.
    if (valueCount < needed || uint64_t(valueCount) * 4 > uint64_t(end - at)) {
      hr = E_INVALIDARG;
      break;
    }
    times[k] = keyHeader[0];
    std::memcpy(values + size_t(k) * needed, at, needed * sizeof(float));
    at += size_t(valueCount) * 4;
  }
  if (SUCCEEDED(hr)) {
    bool stored = false;
    switch (type) {
      case RotationKeyType:
        // The file stores w first.
        stored = StoreKeys(&node->RotationKeys, &node->RotationKeyCount, count, times, values, needed,
                           [](const float* v) { return D3DXQUATERNION(v[1], v[2], v[3], v[0]); });
        break;
      case ScaleKeyType:
        stored = StoreKeys(&node->ScaleKeys, &node->ScaleKeyCount, count, times, values, needed,
                           [](const float* v) { return D3DXVECTOR3(v[0], v[1], v[2]); });
        break;
      case PositionKeyType:
        stored = StoreKeys(&node->PositionKeys, &node->PositionKeyCount, count, times, values, needed,
                           [](const float* v) { return D3DXVECTOR3(v[0], v[1], v[2]); });
        break;
      // Both matrix key types land here and are stored the same way.
      default:
        stored = StoreKeys(&node->MatrixKeys, &node->MatrixKeyCount, count, times, values, needed, [](const float* v) {
          D3DXMATRIX m;
          std::memcpy(&m, v, sizeof m);
          return m;
        });
        break;
    }
    if (!stored) hr = E_OUTOFMEMORY;
  }
  // Once allocated, the temporary arrays are freed on every path.
  delete[] times;
  delete[] values;
  return hr;
}

HRESULT AnimatedModel::LoadMesh(IDirectXFileData* data, ModelFrame* parent) {
  ModelMeshPart* part = nullptr;
  HRESULT hr = NewNamedRecord(data, &part);
  if (FAILED(hr)) return hr;
  if (!Afford(RecordBytes(part))) {
    delete part;
    return E_OUTOFMEMORY;
  }

  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  // Every mesh is read as a skin mesh; one without bones becomes a plain mesh below.
  hr = D3DXLoadSkinMeshFromXof(data, 0, Device, &adjacency, &materials, &part->MaterialCount, &part->BoneNames,
                               &part->BoneOffsets, &part->SkinMesh);
  auto finish = [&](HRESULT result) {
    if (adjacency) adjacency->Release();
    if (materials) materials->Release();
    return result;
  };
  // A Mesh object with no data is dropped without failing the load.
  if (hr == D3DXERR_LOADEDMESHASNODATA) {
    delete part;
    return finish(S_OK);
  }
  if (FAILED(hr) || !part->SkinMesh) {
    delete part;
    return finish(FAILED(hr) ? hr : E_FAIL);
  }

  DWORD faces = part->SkinMesh->GetNumFaces();
  if (!Afford(uint64_t(faces) * 3 * sizeof(DWORD) + kHeapBlockBytes)) {
    delete part;
    return finish(E_OUTOFMEMORY);
  }
  part->Adjacency = new (std::nothrow) DWORD[size_t(faces) * 3 + 1];
  if (!part->Adjacency) {
    delete part;
    return finish(E_OUTOFMEMORY);
  }
  // A missing or short adjacency buffer is replaced by 0xFF bytes, so every entry reads
  // 0xFFFFFFFF, the D3DX mark for no neighbouring face.
  if (adjacency && adjacency->GetBufferSize() >= size_t(faces) * 3 * sizeof(DWORD))
    std::memcpy(part->Adjacency, adjacency->GetBufferPointer(), size_t(faces) * 3 * sizeof(DWORD));
  else
    std::memset(part->Adjacency, 0xFF, size_t(faces) * 3 * sizeof(DWORD));

  part->BoneCount = part->SkinMesh->GetNumBones();
  if (part->BoneCount > 0) {
    if (!Afford(uint64_t(part->BoneCount) * sizeof(D3DXMATRIX*) + kHeapBlockBytes)) {
      delete part;
      return finish(E_OUTOFMEMORY);
    }
    part->BoneMatrices = new (std::nothrow) D3DXMATRIX*[part->BoneCount]();
    // A skinned part needs one offset matrix per bone; a missing or short offset buffer fails the
    // mesh with E_FAIL.
    if (!part->BoneMatrices || !part->BoneOffsets ||
        part->BoneOffsets->GetBufferSize() < size_t(part->BoneCount) * sizeof(D3DXMATRIX)) {
      hr = part->BoneMatrices ? E_FAIL : E_OUTOFMEMORY;
      delete part;
      return finish(hr);
    }
    part->BoneOffsetMatrices = static_cast<D3DXMATRIX*>(part->BoneOffsets->GetBufferPointer());
    hr = BuildSkinnedMesh(part);
    if (FAILED(hr)) {
      delete part;
      return finish(hr);
    }
  } else {
    // Without bones the original mesh is kept and the skin mesh released, so DrawMeshPart takes
    // the plain path.
    hr = part->SkinMesh->GetOriginalMesh(&part->Mesh);
    SAFE_RELEASE(part->SkinMesh);
    if (FAILED(hr)) {
      delete part;
      return finish(hr);
    }
    part->SubsetCount = part->MaterialCount;
  }

  // Materials; a mesh without a list gets one all-zero material.
  const D3DXMATERIAL* fileMaterials = LoadedMaterials(materials, &part->MaterialCount);
  DWORD slots = part->MaterialSlots();
  if (!Afford(uint64_t(slots) * (sizeof(D3DMATERIAL8) + sizeof(IDirect3DTexture8*)) + 2 * kHeapBlockBytes)) {
    delete part;
    return finish(E_OUTOFMEMORY);
  }
  part->Materials = new (std::nothrow) D3DMATERIAL8[slots]();
  part->Textures = new (std::nothrow) IDirect3DTexture8*[slots]();
  if (!part->Materials || !part->Textures) {
    delete part;
    return finish(E_OUTOFMEMORY);
  }
  for (DWORD i = 0; i < part->MaterialCount; ++i) {
    part->Materials[i] = fileMaterials[i].MatD3D;
    // Ambient copies diffuse, so the file's ambient colour is not used.
    part->Materials[i].Ambient = part->Materials[i].Diffuse;
    if (fileMaterials[i].pTextureFilename) part->Textures[i] = CachedTexture(Device, fileMaterials[i].pTextureFilename);
  }

  // The box of the frame's part read last, in mesh space.
  parent->AddMeshPart(part);
  return finish(WithMeshVertices(part->Mesh, [&](BYTE* vertices) {
    D3DXComputeBoundingBox(vertices, part->Mesh->GetNumVertices(), part->Mesh->GetFVF(), &parent->BoxMin,
                           &parent->BoxMax);
    return S_OK;
  }));
}

HRESULT AnimatedModel::BuildSkinnedMesh(ModelMeshPart* part) {
  // Any earlier mesh and combinations are released first, so the part can be rebuilt.
  SAFE_RELEASE(part->Mesh);
  SAFE_RELEASE(part->BoneCombinations);
  // Each subset of the blended mesh is one bone combination, drawn with its own matrices.
  HRESULT hr = part->SkinMesh->ConvertToBlendedMesh(D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, part->Adjacency,
                                                    nullptr, &part->SubsetCount, &part->BoneCombinations, nullptr,
                                                    nullptr, &part->Mesh);
  if (FAILED(hr)) return hr;

  DWORD position = part->Mesh->GetFVF() & D3DFVF_POSITION_MASK;
  // Blend weights plus one: D3DFVF_XYZB3 gives (0x0A − 4) / 2 + 1 = 4 influences, and plain XYZ
  // gives 1.
  part->MaxFaceInfluences = position == D3DFVF_XYZ ? 1 : (position - 4) / 2 + 1;

  // By default every combination is drawn in hardware.
  part->SoftwareStart = part->SubsetCount;
  // Devices with more than two blend matrices skip the search.
  if (DeviceCaps.MaxVertexBlendMatrices > 2) return S_OK;
  auto* combinations = static_cast<D3DXBONECOMBINATION*>(part->BoneCombinations->GetBufferPointer());
  for (DWORD i = 0; i < part->SubsetCount; ++i) {
    DWORD used = 0;
    for (DWORD j = 0; j < part->MaxFaceInfluences; ++j)
      if (combinations[i].BoneId[j] != NoBone) ++used;
    // The first combination with more bones than the device can blend starts the software range.
    if (used > DeviceCaps.MaxVertexBlendMatrices) {
      part->SoftwareStart = i;
      break;
    }
  }
  if (part->SoftwareStart < part->SubsetCount) {
    IDirect3DDevice8* device = nullptr;
    hr = part->SkinMesh->GetDevice(&device);
    if (FAILED(hr)) return hr;
    ID3DXMesh* clone = nullptr;
    // A software-processing clone lets the software pass draw the later subsets; the device
    // reference from GetDevice is released at once.
    hr = part->Mesh->CloneMeshFVF(part->Mesh->GetOptions() | D3DXMESH_SOFTWAREPROCESSING, part->Mesh->GetFVF(), device,
                                  &clone);
    device->Release();
    if (FAILED(hr)) return hr;
    part->Mesh->Release();
    part->Mesh = clone;
  }
  return S_OK;
}

HRESULT AnimatedModel::BindBones(ModelFrame* frame, ModelRoot* root) {
  // Bones name frames of the whole root, found as its full search finds them.
  if (frames_) return BindBonesByName(frame, *frames_);
  FrameLookup names = FrameLookup::OfTree(root->Frame);
  return BindBonesByName(frame, names);
}

HRESULT AnimatedModel::BindBonesByName(ModelFrame* frame, FrameLookup& names) {
  for (; frame; frame = frame->Sibling) {
    for (ModelMeshPart* part = frame->MeshParts; part; part = part->Next) {
      // Every part, skinned or not, records its frame's Combined matrix as FrameMatrix.
      part->FrameMatrix = &frame->Combined;
      if (!part->SkinMesh || !part->BoneMatrices || !part->BoneNames) continue;
      auto* boneNames = static_cast<char**>(part->BoneNames->GetBufferPointer());
      // Only as many names as the buffer holds are looked up; later bones stay null.
      DWORD named = DWORD(part->BoneNames->GetBufferSize() / sizeof(char*));
      for (DWORD i = 0; i < part->BoneCount; ++i) {
        // A bone naming no frame stays null: its vertices keep to the part's frame.
        ModelFrame* bone = i < named ? names.Find(boneNames[i]) : nullptr;
        part->BoneMatrices[i] = bone ? &bone->Combined : nullptr;
      }
    }
    BindBonesByName(frame->FirstChild, names);
  }
  return S_OK;
}

HRESULT AnimatedModel::ComputeBoundingSphere(ModelRoot* root) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // Two passes: the first finds the centroid of the vertices, the second the largest distance from
  // it.
  D3DXVECTOR3 sum(0, 0, 0);
  DWORD count = 0;
  auto add = [&](const D3DXVECTOR3& p) {
    sum += p;
    ++count;
  };
  HRESULT hr = WalkSphereVertices(root->Frame, identity, add);
  if (FAILED(hr)) return hr;
  D3DXVECTOR3 centre(0, 0, 0);
  float largest = 0;
  // Example: vertices (2, 0, 0) and (4, 0, 0) give centre (3, 0, 0) and radius 1; with no
  // vertices, both centre and radius are zero.
  if (count > 0) {
    centre = D3DXVECTOR3(sum.x / float(count), sum.y / float(count), sum.z / float(count));
    auto farthest = [&](const D3DXVECTOR3& p) {
      D3DXVECTOR3 d = p - centre;
      float squared = d.x * d.x + d.y * d.y + d.z * d.z;
      if (squared > largest) largest = squared;
    };
    hr = WalkSphereVertices(root->Frame, identity, farthest);
    if (FAILED(hr)) return hr;
  }
  root->Radius = std::sqrt(largest);
  root->Centre = centre;
  return S_OK;
}
