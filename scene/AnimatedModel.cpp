#include "scene/AnimatedModel.h"

#include <cmath>
#include <cstring>
#include <new>

#include "scene/ResourcePath.h"
#include "scene/TextureCache.h"

namespace {

constexpr float TicksPerSecond = 4800.0f;
constexpr float ClockWrap = 1e15f;
constexpr DWORD NoBone = 0xFFFFFFFF;
// A hit farther along the ray (in lengths of the direction) does not count.
const double RayHitDistance = 7.0 * double(0.233f);
const float RayTestRange = 25.0f;

template <typename Interface>
void ReleaseAndClear(Interface*& object) {
  if (object) object->Release();
  object = nullptr;
}

char* CopyText(const char* text) {
  size_t length = std::strlen(text) + 1;
  char* copy = new (std::nothrow) char[length];
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

bool IsType(IDirectXFileData* data, const GUID& type) {
  const GUID* actual = nullptr;
  return SUCCEEDED(data->GetType(&actual)) && actual && *actual == type;
}

// The object's name as an owned string; null for an unnamed object. Fails
// only when memory runs out.
HRESULT ReadName(IDirectXFileObject* object, char** name) {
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

// Places t within one period of the key array and finds the keys around it.
template <typename Key>
void FindKeys(const Key* keys, DWORD count, float ticks, DWORD* prev, DWORD* next, float* frac) {
  DWORD period = keys[count - 1].Time;
  float t = period ? float(std::fmod(double(ticks), double(period))) : 0.0f;
  DWORD n = 0;
  while (n < count && !(float(keys[n].Time) > t)) ++n;
  if (n == count) {
    *prev = *next = 0;
  } else {
    *next = n;
    *prev = n ? n - 1 : 0;
  }
  float prevTime = float(keys[*prev].Time);
  float nextTime = float(keys[*next].Time);
  *frac = prevTime == nextTime ? 0.0f : (t - prevTime) / (nextTime - prevTime);
}

D3DXVECTOR3 Lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float frac) {
  return D3DXVECTOR3(a.x + (b.x - a.x) * frac, a.y + (b.y - a.y) * frac, a.z + (b.z - a.z) * frac);
}

// Walks the frames below root with the sphere's matrices (Transform times
// parent, no Placement) and hands each non-origin vertex, moved, to visit.
template <typename Visit>
HRESULT WalkSphereVertices(ModelFrame* frame, const D3DXMATRIX& parent, Visit& visit) {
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
        std::memcpy(&p, vertices + size_t(i) * stride, sizeof p);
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

// Key values each key type needs.
DWORD ValuesOfKeyType(DWORD type) {
  switch (type) {
    case RotationKeyType: return 4;
    case ScaleKeyType:
    case PositionKeyType: return 3;
    case MatrixKeyTypePublic:
    case MatrixKeyType: return 16;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- records

ModelMeshPart::~ModelMeshPart() {
  ReleaseAndClear(Mesh);
  delete[] Materials;
  delete[] Textures;
  delete[] Name;
  ReleaseAndClear(SkinMesh);
  delete[] BoneMatrices;
  ReleaseAndClear(BoneNames);
  ReleaseAndClear(BoneOffsets);
  delete[] Adjacency;
  ReleaseAndClear(BoneCombinations);
  // The rest of the list, without recursing once per part.
  ModelMeshPart* rest = Next;
  Next = nullptr;
  while (rest) {
    ModelMeshPart* after = rest->Next;
    rest->Next = nullptr;
    delete rest;
    rest = after;
  }
}

ModelFrame::ModelFrame() {
  D3DXMatrixIdentity(&Transform);
  D3DXMatrixIdentity(&Placement);
  D3DXMatrixIdentity(&FileTransform);
  D3DXMatrixIdentity(&Combined);
}

ModelFrame::~ModelFrame() {
  delete[] Name;
  delete MeshParts;
  delete FirstChild;
  ModelFrame* rest = Sibling;
  Sibling = nullptr;
  while (rest) {
    ModelFrame* after = rest->Sibling;
    rest->Sibling = nullptr;
    delete rest;
    rest = after;
  }
  delete[] PositionKeys;
  delete[] RotationKeys;
  delete[] ScaleKeys;
  delete[] MatrixKeys;
}

void ModelFrame::AddChild(ModelFrame* child) {
  if (!FirstChild) {
    FirstChild = child;
    return;
  }
  child->Sibling = FirstChild->Sibling;
  FirstChild->Sibling = child;
}

void ModelFrame::AddMeshPart(ModelMeshPart* part) {
  part->Next = MeshParts;
  MeshParts = part;
}

ModelFrame* ModelFrame::FindFrame(const char* name) {
  // Siblings in a loop, children by recursion: depth is the tree's depth.
  for (ModelFrame* frame = this; frame; frame = frame->Sibling) {
    if (name && frame->Name && std::strcmp(frame->Name, name) == 0) return frame;
    if (frame->FirstChild) {
      if (ModelFrame* found = frame->FirstChild->FindFrame(name)) return found;
    }
  }
  return nullptr;
}

void ModelFrame::SetTime(float ticks) {
  if (!Target) return;
  DWORD prev, next;
  float frac;
  if (MatrixKeys) {
    FindKeys(MatrixKeys, MatrixKeyCount, ticks, &prev, &next, &frac);
    Target->Transform = MatrixKeys[frac > 0.5f ? next : prev].Value;
    return;
  }
  if (!ScaleKeys && !RotationKeys && !PositionKeys) return;

  D3DXMATRIX m, step;
  D3DXMatrixIdentity(&m);
  if (ScaleKeys) {
    FindKeys(ScaleKeys, ScaleKeyCount, ticks, &prev, &next, &frac);
    D3DXVECTOR3 s = Lerp(ScaleKeys[prev].Value, ScaleKeys[next].Value, frac);
    D3DXMatrixScaling(&step, s.x, s.y, s.z);
    D3DXMatrixMultiply(&m, &m, &step);
  }
  if (RotationKeys) {
    FindKeys(RotationKeys, RotationKeyCount, ticks, &prev, &next, &frac);
    long n = long(RotationKeyCount);
    long i0 = long(prev) - 1;
    if (i0 < 0) i0 += n;
    long i3 = long(next) + 1;
    if (i3 >= n) i3 -= n;
    D3DXQUATERNION a, b, c, q;
    D3DXQuaternionSquadSetup(&a, &b, &c, &RotationKeys[i0].Value, &RotationKeys[prev].Value,
                             &RotationKeys[next].Value, &RotationKeys[i3].Value);
    D3DXQuaternionSquad(&q, &RotationKeys[prev].Value, &a, &b, &c, frac);
    q.w = -q.w;
    D3DXMatrixRotationQuaternion(&step, &q);
    D3DXMatrixMultiply(&m, &m, &step);
  }
  D3DXVECTOR3 p(Target->FileTransform._41, Target->FileTransform._42, Target->FileTransform._43);
  if (PositionKeys) {
    FindKeys(PositionKeys, PositionKeyCount, ticks, &prev, &next, &frac);
    p = Lerp(PositionKeys[prev].Value, PositionKeys[next].Value, frac);
  }
  D3DXMatrixTranslation(&step, p.x, p.y, p.z);
  D3DXMatrixMultiply(&m, &m, &step);
  Target->Transform = m;
}

ModelRoot::~ModelRoot() {
  delete Frame;
  ModelRoot* rest = Next;
  Next = nullptr;
  while (rest) {
    ModelRoot* after = rest->Next;
    rest->Next = nullptr;
    delete rest;
    rest = after;
  }
  delete[] FileName;
}

void ModelRoot::AddAnimatedFrame(ModelFrame* node) {
  node->NextAnimated = AnimatedFrames;
  AnimatedFrames = node;
}

ModelFrame* ModelRoot::FindFrame(const char* name) { return Frame ? Frame->FindFrame(name) : nullptr; }

// ---------------------------------------------------------------- loading

AnimatedModel::AnimatedModel(std::string fileName, IDirect3DDevice8* device)
    : FilePath(ResolveResourcePath(fileName)), Device(device) {
  D3DXMatrixIdentity(&WorldPlacement);
  D3DXMatrixIdentity(&LocalPlacement);
  std::memset(&DeviceCaps, 0, sizeof DeviceCaps);
  if (Device) Device->GetDeviceCaps(&DeviceCaps);
}

AnimatedModel::~AnimatedModel() { Destroy(); }

HRESULT AnimatedModel::Reload(IDirect3DDevice8* device) {
  Destroy();
  const float ticks = destroyedAtTicks_;
  Device = device;
  std::memset(&DeviceCaps, 0, sizeof DeviceCaps);
  if (Device) Device->GetDeviceCaps(&DeviceCaps);
  HRESULT hr = Load();
  SetTime(ticks);
  return hr;
}

HRESULT AnimatedModel::Load() {
  ModelRoot* root = new (std::nothrow) ModelRoot;
  if (!root) return E_OUTOFMEMORY;
  root->Frame = new (std::nothrow) ModelFrame;
  if (!root->Frame) {
    delete root;
    return E_OUTOFMEMORY;
  }

  IDirectXFile* file = nullptr;
  IDirectXFileEnumObject* objects = nullptr;
  HRESULT hr = DirectXFileCreate(&file);
  if (SUCCEEDED(hr)) hr = file->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
  if (SUCCEEDED(hr)) hr = file->CreateEnumObject((void*)FilePath.c_str(), DXFILELOAD_FROMFILE, &objects);
  if (SUCCEEDED(hr)) {
    // A parse error ends the objects like the end of the file does.
    IDirectXFileData* data = nullptr;
    while (SUCCEEDED(hr) && SUCCEEDED(objects->GetNextDataObject(&data))) {
      hr = LoadFrames(data, root, root->Frame);
      data->Release();
    }
  }
  if (SUCCEEDED(hr)) hr = BindBones(root->Frame, root);
  if (SUCCEEDED(hr)) {
    root->FileName = CopyText(FilePath.c_str());
    if (!root->FileName) hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) {
    DeleteSelectedRoot();
    root->Next = Roots;
    Roots = root;
    SelectedRoot = root;
    RootFrame = root->Frame;
    // A failed sphere leaves the root as loaded: it is in use already.
    hr = ComputeBoundingSphere(root);
    root->Time = 0;
    D3DXMatrixTranslation(&root->Frame->Transform, -root->Centre.x, -root->Centre.y, -root->Centre.z);
    root->Frame->FileTransform = root->Frame->Transform;
  } else {
    delete root;
  }
  if (objects) objects->Release();
  if (file) file->Release();
  return hr;
}

HRESULT AnimatedModel::LoadFrames(IDirectXFileData* data, ModelRoot* root, ModelFrame* parent) {
  if (IsType(data, TID_D3DRMMesh)) return LoadMesh(data, parent);
  if (IsType(data, TID_D3DRMFrameTransformMatrix)) {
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
  if (IsType(data, TID_D3DRMAnimationSet)) return LoadAnimationSet(data, root, parent);
  if (IsType(data, TID_D3DRMAnimation)) return LoadAnimation(data, root, parent);
  if (!IsType(data, TID_D3DRMFrame)) return S_OK;

  ModelFrame* frame = new (std::nothrow) ModelFrame;
  if (!frame) return E_OUTOFMEMORY;
  HRESULT hr = ReadName(data, &frame->Name);
  if (FAILED(hr)) {
    delete frame;
    return hr;
  }
  parent->AddChild(frame);
  IDirectXFileObject* child = nullptr;
  while (SUCCEEDED(hr) && SUCCEEDED(data->GetNextObject(&child))) {
    IDirectXFileData* childData = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, (void**)&childData))) {
      hr = LoadFrames(childData, root, frame);
      childData->Release();
    }
    child->Release();
  }
  return hr;
}

HRESULT AnimatedModel::LoadAnimationSet(IDirectXFileData* data, ModelRoot* root, ModelFrame* parent) {
  ModelFrame* node = new (std::nothrow) ModelFrame;
  if (!node) return E_OUTOFMEMORY;
  parent->AddChild(node);
  HRESULT hr = ReadName(data, &node->Name);
  IDirectXFileObject* child = nullptr;
  while (SUCCEEDED(hr) && SUCCEEDED(data->GetNextObject(&child))) {
    IDirectXFileData* childData = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, (void**)&childData))) {
      if (IsType(childData, TID_D3DRMAnimation)) hr = LoadAnimation(childData, root, node);
      childData->Release();
    }
    child->Release();
  }
  return hr;
}

HRESULT AnimatedModel::LoadAnimation(IDirectXFileData* data, ModelRoot* root, ModelFrame* parent) {
  ModelFrame* node = new (std::nothrow) ModelFrame;
  if (!node) return E_OUTOFMEMORY;
  parent->AddChild(node);
  root->AddAnimatedFrame(node);

  HRESULT hr = S_OK;
  IDirectXFileObject* child = nullptr;
  while (SUCCEEDED(hr) && SUCCEEDED(data->GetNextObject(&child))) {
    IDirectXFileDataReference* reference = nullptr;
    IDirectXFileData* childData = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, (void**)&reference))) {
      IDirectXFileData* referenced = nullptr;
      // A name that resolves to nothing is a frame that does not exist.
      if (FAILED(reference->Resolve(&referenced)) || !referenced) {
        hr = E_INVALIDARG;
      } else {
        if (IsType(referenced, TID_D3DRMFrame)) {
          char* name = nullptr;
          if (node->Target) hr = E_INVALIDARG;
          if (SUCCEEDED(hr)) hr = ReadName(referenced, &name);
          if (SUCCEEDED(hr) && !name) hr = E_INVALIDARG;
          if (SUCCEEDED(hr)) {
            node->Target = root->FindFrame(name);
            if (!node->Target) hr = E_INVALIDARG;
          }
          delete[] name;
        }
        referenced->Release();
      }
      reference->Release();
    } else if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, (void**)&childData))) {
      if (IsType(childData, TID_D3DRMFrame))
        hr = LoadFrames(childData, root, node);
      else if (IsType(childData, TID_D3DRMAnimationKey))
        hr = ReadAnimationKey(childData, node);
      childData->Release();
    }
    child->Release();
  }
  return hr;
}

// Keys are checked against the data's size and each key's own value count,
// so a malformed key object can neither over-read nor leave a short array.
HRESULT AnimatedModel::ReadAnimationKey(IDirectXFileData* data, ModelFrame* node) {
  DWORD size = 0;
  void* bytes = nullptr;
  HRESULT hr = data->GetData(nullptr, &size, &bytes);
  if (FAILED(hr)) return hr;
  if (!bytes || size < 2 * sizeof(DWORD)) return E_INVALIDARG;
  const BYTE* at = static_cast<const BYTE*>(bytes);
  const BYTE* end = at + size;
  DWORD header[2];
  std::memcpy(header, at, sizeof header);
  at += sizeof header;
  DWORD type = header[0], count = header[1];

  DWORD needed = ValuesOfKeyType(type);
  if (!needed) return E_INVALIDARG;
  bool repeated = (type == RotationKeyType && node->RotationKeys) || (type == ScaleKeyType && node->ScaleKeys) ||
                  (type == PositionKeyType && node->PositionKeys) || (needed == 16 && node->MatrixKeys);
  if (repeated) return E_INVALIDARG;
  // No keys: nothing to pose with, so no array.
  if (count == 0) return S_OK;
  // Every key takes at least its time, its value count and the values.
  if (uint64_t(count) * (2 + needed) * 4 > uint64_t(end - at)) return E_INVALIDARG;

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
    if (valueCount < needed || uint64_t(valueCount) * 4 > uint64_t(end - at)) {
      hr = E_INVALIDARG;
      break;
    }
    times[k] = keyHeader[0];
    std::memcpy(values + size_t(k) * needed, at, needed * sizeof(float));
    at += size_t(valueCount) * 4;
  }
  if (SUCCEEDED(hr)) {
    switch (type) {
      case RotationKeyType:
        node->RotationKeys = new (std::nothrow) RotationKey[count];
        if (!node->RotationKeys) break;
        node->RotationKeyCount = count;
        for (DWORD k = 0; k < count; ++k) {
          const float* v = values + size_t(k) * 4;
          node->RotationKeys[k].Time = times[k];
          node->RotationKeys[k].Value = D3DXQUATERNION(v[1], v[2], v[3], v[0]);
        }
        break;
      case ScaleKeyType:
        node->ScaleKeys = new (std::nothrow) ScaleKey[count];
        if (!node->ScaleKeys) break;
        node->ScaleKeyCount = count;
        for (DWORD k = 0; k < count; ++k) {
          const float* v = values + size_t(k) * 3;
          node->ScaleKeys[k].Time = times[k];
          node->ScaleKeys[k].Value = D3DXVECTOR3(v[0], v[1], v[2]);
        }
        break;
      case PositionKeyType:
        node->PositionKeys = new (std::nothrow) PositionKey[count];
        if (!node->PositionKeys) break;
        node->PositionKeyCount = count;
        for (DWORD k = 0; k < count; ++k) {
          const float* v = values + size_t(k) * 3;
          node->PositionKeys[k].Time = times[k];
          node->PositionKeys[k].Value = D3DXVECTOR3(v[0], v[1], v[2]);
        }
        break;
      default:
        node->MatrixKeys = new (std::nothrow) MatrixKey[count];
        if (!node->MatrixKeys) break;
        node->MatrixKeyCount = count;
        for (DWORD k = 0; k < count; ++k) {
          node->MatrixKeys[k].Time = times[k];
          std::memcpy(&node->MatrixKeys[k].Value, values + size_t(k) * 16, sizeof(D3DXMATRIX));
        }
        break;
    }
    bool stored = type == RotationKeyType   ? node->RotationKeys != nullptr
                  : type == ScaleKeyType    ? node->ScaleKeys != nullptr
                  : type == PositionKeyType ? node->PositionKeys != nullptr
                                            : node->MatrixKeys != nullptr;
    if (!stored) hr = E_OUTOFMEMORY;
  }
  delete[] times;
  delete[] values;
  return hr;
}

HRESULT AnimatedModel::LoadMesh(IDirectXFileData* data, ModelFrame* parent) {
  ModelMeshPart* part = new (std::nothrow) ModelMeshPart;
  if (!part) return E_OUTOFMEMORY;
  HRESULT hr = ReadName(data, &part->Name);
  if (FAILED(hr)) {
    delete part;
    return hr;
  }

  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  hr = D3DXLoadSkinMeshFromXof(data, 0, Device, &adjacency, &materials, &part->MaterialCount, &part->BoneNames,
                               &part->BoneOffsets, &part->SkinMesh);
  auto finish = [&](HRESULT result) {
    if (adjacency) adjacency->Release();
    if (materials) materials->Release();
    return result;
  };
  if (hr == D3DXERR_LOADEDMESHASNODATA) {
    delete part;
    return finish(S_OK);
  }
  if (FAILED(hr) || !part->SkinMesh) {
    delete part;
    return finish(FAILED(hr) ? hr : E_FAIL);
  }

  DWORD faces = part->SkinMesh->GetNumFaces();
  part->Adjacency = new (std::nothrow) DWORD[size_t(faces) * 3 + 1];
  if (!part->Adjacency) {
    delete part;
    return finish(E_OUTOFMEMORY);
  }
  if (adjacency && adjacency->GetBufferSize() >= size_t(faces) * 3 * sizeof(DWORD))
    std::memcpy(part->Adjacency, adjacency->GetBufferPointer(), size_t(faces) * 3 * sizeof(DWORD));
  else
    std::memset(part->Adjacency, 0xFF, size_t(faces) * 3 * sizeof(DWORD));

  part->BoneCount = part->SkinMesh->GetNumBones();
  if (part->BoneCount > 0) {
    part->BoneMatrices = new (std::nothrow) D3DXMATRIX*[part->BoneCount]();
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
    hr = part->SkinMesh->GetOriginalMesh(&part->Mesh);
    ReleaseAndClear(part->SkinMesh);
    if (FAILED(hr)) {
      delete part;
      return finish(hr);
    }
    part->SubsetCount = part->MaterialCount;
  }

  // Materials; a mesh without a list gets one all-zero material.
  const D3DXMATERIAL* fileMaterials = materials ? static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()) : nullptr;
  if (!fileMaterials || materials->GetBufferSize() < size_t(part->MaterialCount) * sizeof(D3DXMATERIAL))
    part->MaterialCount = 0;
  DWORD slots = part->MaterialSlots();
  part->Materials = new (std::nothrow) D3DMATERIAL8[slots]();
  part->Textures = new (std::nothrow) IDirect3DTexture8*[slots]();
  if (!part->Materials || !part->Textures) {
    delete part;
    return finish(E_OUTOFMEMORY);
  }
  for (DWORD i = 0; i < part->MaterialCount; ++i) {
    part->Materials[i] = fileMaterials[i].MatD3D;
    part->Materials[i].Ambient = part->Materials[i].Diffuse;
    if (!fileMaterials[i].pTextureFilename) continue;
    std::string key = ResolveResourcePath(fileMaterials[i].pTextureFilename);
    TextureCache* cache = TextureCache::Instance();
    if (cache->Contains(key)) {
      part->Textures[i] = cache->Get(key);
    } else {
      IDirect3DTexture8* texture = nullptr;
      if (FAILED(D3DXCreateTextureFromFileA(Device, key.c_str(), &texture))) texture = nullptr;
      cache->Add(key, texture);
      part->Textures[i] = texture;
    }
  }

  // The box of the frame's part read last, in mesh space.
  parent->AddMeshPart(part);
  IDirect3DVertexBuffer8* buffer = nullptr;
  hr = part->Mesh->GetVertexBuffer(&buffer);
  if (FAILED(hr)) return finish(hr);
  BYTE* vertices = nullptr;
  hr = buffer->Lock(0, 0, &vertices, D3DLOCK_NOSYSLOCK);
  if (SUCCEEDED(hr)) {
    D3DXComputeBoundingBox(vertices, part->Mesh->GetNumVertices(), part->Mesh->GetFVF(), &parent->BoxMin,
                           &parent->BoxMax);
    buffer->Unlock();
  }
  buffer->Release();
  return finish(hr);
}

HRESULT AnimatedModel::BuildSkinnedMesh(ModelMeshPart* part) {
  ReleaseAndClear(part->Mesh);
  ReleaseAndClear(part->BoneCombinations);
  HRESULT hr = part->SkinMesh->ConvertToBlendedMesh(D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, part->Adjacency,
                                                    nullptr, &part->SubsetCount, &part->BoneCombinations, nullptr,
                                                    nullptr, &part->Mesh);
  if (FAILED(hr)) return hr;

  DWORD position = part->Mesh->GetFVF() & D3DFVF_POSITION_MASK;
  part->MaxFaceInfluences = position == D3DFVF_XYZ ? 1 : (position - 4) / 2 + 1;

  part->SoftwareStart = part->SubsetCount;
  if (DeviceCaps.MaxVertexBlendMatrices > 2) return S_OK;
  auto* combinations = static_cast<D3DXBONECOMBINATION*>(part->BoneCombinations->GetBufferPointer());
  for (DWORD i = 0; i < part->SubsetCount; ++i) {
    DWORD used = 0;
    for (DWORD j = 0; j < part->MaxFaceInfluences; ++j)
      if (combinations[i].BoneId[j] != NoBone) ++used;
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
  for (; frame; frame = frame->Sibling) {
    for (ModelMeshPart* part = frame->MeshParts; part; part = part->Next) {
      part->FrameMatrix = &frame->Combined;
      if (!part->SkinMesh || !part->BoneMatrices || !part->BoneNames) continue;
      auto* names = static_cast<char**>(part->BoneNames->GetBufferPointer());
      DWORD named = DWORD(part->BoneNames->GetBufferSize() / sizeof(char*));
      for (DWORD i = 0; i < part->BoneCount; ++i) {
        // A bone naming no frame stays null: its vertices keep to the part's frame.
        ModelFrame* bone = i < named ? root->FindFrame(names[i]) : nullptr;
        part->BoneMatrices[i] = bone ? &bone->Combined : nullptr;
      }
    }
    BindBones(frame->FirstChild, root);
  }
  return S_OK;
}

HRESULT AnimatedModel::ComputeBoundingSphere(ModelRoot* root) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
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

HRESULT AnimatedModel::DeleteSelectedRoot() {
  if (!SelectedRoot) return S_OK;
  for (ModelRoot** link = &Roots; *link; link = &(*link)->Next) {
    if (*link == SelectedRoot) {
      *link = SelectedRoot->Next;
      break;
    }
  }
  if (RootFrame == SelectedRoot->Frame) RootFrame = nullptr;
  SelectedRoot->Next = nullptr;
  delete SelectedRoot;
  SelectedRoot = nullptr;
  return S_OK;
}

void AnimatedModel::Destroy() {
  if (Roots) destroyedAtTicks_ = Roots->Time;
  delete Roots;
  Roots = nullptr;
  SelectedRoot = nullptr;
  RootFrame = nullptr;
}

// ---------------------------------------------------------------- clock

HRESULT AnimatedModel::AdvanceTime(float seconds) {
  for (ModelRoot* root = Roots; root; root = root->Next) {
    root->Time += seconds * TicksPerSecond;
    if (root->Time > ClockWrap) root->Time = 0;
    for (ModelFrame* node = root->AnimatedFrames; node; node = node->NextAnimated) node->SetTime(root->Time);
  }
  return S_OK;
}

HRESULT AnimatedModel::SetTime(float ticks) {
  for (ModelRoot* root = Roots; root; root = root->Next) {
    root->Time = ticks > ClockWrap ? 0 : ticks;
    for (ModelFrame* node = root->AnimatedFrames; node; node = node->NextAnimated) node->SetTime(root->Time);
  }
  return S_OK;
}

HRESULT AnimatedModel::ResetTime() {
  for (ModelRoot* root = Roots; root; root = root->Next) root->Time = 0;
  return S_OK;
}

// ---------------------------------------------------------------- drawing

void AnimatedModel::PlaceRootFrames() {
  for (ModelRoot* root = Roots; root; root = root->Next) {
    if (!root->Frame) continue;
    root->Frame->Transform = LocalPlacement;
    root->Frame->Placement = WorldPlacement;
  }
}

void AnimatedModel::UpdatePose() {
  PlaceRootFrames();
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  for (ModelRoot* root = Roots; root; root = root->Next)
    if (root->Frame) UpdateFrames(root->Frame, &identity);
}

HRESULT AnimatedModel::Draw() {
  UpdatePose();
  for (ModelRoot* root = Roots; root; root = root->Next) {
    if (!root->Frame) continue;
    HRESULT hr = DrawFrames(root->Frame);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT AnimatedModel::DrawVisible() {
  PlaceRootFrames();
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  for (ModelRoot* root = Roots; root; root = root->Next) {
    if (!root->Frame || !root->Frame->Visible) continue;
    UpdateFrames(root->Frame, &identity);
    HRESULT hr = DrawVisibleFrames(root->Frame);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT AnimatedModel::UpdateFrames(ModelFrame* frame, const D3DXMATRIX* parentMatrix) {
  D3DXMatrixMultiply(&frame->Combined, &frame->Transform, parentMatrix);
  D3DXMatrixMultiply(&frame->Combined, &frame->Combined, &frame->Placement);
  for (ModelFrame* child = frame->FirstChild; child; child = child->Sibling) UpdateFrames(child, &frame->Combined);
  return S_OK;
}

HRESULT AnimatedModel::DrawFrames(ModelFrame* frame) {
  if (frame->MeshParts) {
    HRESULT hr = Device->SetTransform(D3DTS_WORLD, &frame->Combined);
    if (FAILED(hr)) return hr;
  }
  bool blended = frame->Name && std::strcmp(frame->Name, "vint") == 0;
  bool worldOverwritten = false;
  for (ModelMeshPart* part = frame->MeshParts; part; part = part->Next) {
    // Bone matrices replace the world matrix; a later part needs it back.
    if (worldOverwritten) {
      HRESULT hr = Device->SetTransform(D3DTS_WORLD, &frame->Combined);
      if (FAILED(hr)) return hr;
      worldOverwritten = false;
    }
    if (blended) {
      Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      Device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
      Device->SetRenderState(D3DRS_ALPHAREF, 7);
      Device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    }
    HRESULT hr = DrawMeshPart(part);
    if (part->SkinMesh) worldOverwritten = true;
    if (blended) {
      Device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
      Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    if (FAILED(hr)) return hr;
  }
  for (ModelFrame* child = frame->FirstChild; child; child = child->Sibling) {
    HRESULT hr = DrawFrames(child);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT AnimatedModel::DrawVisibleFrames(ModelFrame* frame) {
  if (frame->MeshParts) {
    HRESULT hr = Device->SetTransform(D3DTS_WORLD, &frame->Combined);
    if (FAILED(hr)) return hr;
  }
  bool worldOverwritten = false;
  for (ModelMeshPart* part = frame->MeshParts; part; part = part->Next) {
    if (worldOverwritten) {
      HRESULT hr = Device->SetTransform(D3DTS_WORLD, &frame->Combined);
      if (FAILED(hr)) return hr;
      worldOverwritten = false;
    }
    HRESULT hr = DrawMeshPart(part);
    if (part->SkinMesh) worldOverwritten = true;
    if (FAILED(hr)) return hr;
  }
  for (ModelFrame* child = frame->FirstChild; child; child = child->Sibling) {
    if (!child->Visible) continue;
    HRESULT hr = DrawVisibleFrames(child);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT AnimatedModel::DrawMeshPart(ModelMeshPart* part) {
  if (!part->Mesh) return S_OK;
  DWORD slots = part->MaterialSlots();
  if (!part->SkinMesh) {
    for (DWORD i = 0; i < part->SubsetCount && i < slots; ++i) {
      Device->SetMaterial(&part->Materials[i]);
      Device->SetTexture(0, part->Textures[i]);
      HRESULT hr = part->Mesh->DrawSubset(i);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  if (!part->BoneCombinations) return S_OK;
  auto* combinations = static_cast<D3DXBONECOMBINATION*>(part->BoneCombinations->GetBufferPointer());
  DWORD influences = part->MaxFaceInfluences < 4 ? part->MaxFaceInfluences : 4;
  bool attributeSet = false;
  DWORD lastAttribute = 0;
  auto usedSlot = [&](DWORD i) {
    DWORD used = 0;
    for (DWORD j = 0; j < influences; ++j)
      if (combinations[i].BoneId[j] != NoBone) used = j;
    return used;
  };
  auto drawCombination = [&](DWORD i) -> HRESULT {
    const D3DXBONECOMBINATION& c = combinations[i];
    bool anyBone = false;
    for (DWORD j = 0; j < influences; ++j) {
      DWORD b = c.BoneId[j];
      if (b == NoBone) continue;
      anyBone = true;
      // A bone that names no frame leaves its vertices with the part's frame.
      if (b >= part->BoneCount || !part->BoneMatrices[b]) {
        if (part->FrameMatrix) Device->SetTransform(D3DTS_WORLDMATRIX(j), part->FrameMatrix);
        continue;
      }
      Device->SetTransform(D3DTS_WORLDMATRIX(j), part->BoneMatrices[b]);
      Device->MultiplyTransform(D3DTS_WORLDMATRIX(j), &part->BoneOffsetMatrices[b]);
    }
    // Faces without bones stay with the part's frame, not a stale matrix.
    if (!anyBone && part->FrameMatrix) Device->SetTransform(D3DTS_WORLD, part->FrameMatrix);
    Device->SetRenderState(D3DRS_VERTEXBLEND, usedSlot(i));
    if (!attributeSet || c.AttribId != lastAttribute) {
      DWORD a = c.AttribId < slots ? c.AttribId : 0;
      Device->SetMaterial(&part->Materials[a]);
      Device->SetTexture(0, part->Textures[a]);
      lastAttribute = c.AttribId;
      attributeSet = true;
    }
    return part->Mesh->DrawSubset(i);
  };

  HRESULT hr = S_OK;
  for (DWORD i = 0; i < part->SubsetCount && SUCCEEDED(hr); ++i)
    if (DeviceCaps.MaxVertexBlendMatrices >= usedSlot(i) + 1) hr = drawCombination(i);
  if (SUCCEEDED(hr) && part->SoftwareStart < part->SubsetCount) {
    Device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
    attributeSet = false;
    for (DWORD i = part->SoftwareStart; i < part->SubsetCount && SUCCEEDED(hr); ++i)
      if (DeviceCaps.MaxVertexBlendMatrices < usedSlot(i) + 1) hr = drawCombination(i);
    Device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
  }
  Device->SetRenderState(D3DRS_VERTEXBLEND, 0);
  return hr;
}

// ---------------------------------------------------------------- lookup

ModelRoot* AnimatedModel::RootOfShortWalk(const char* name, ModelFrame** found) {
  for (ModelRoot* root = Roots; root; root = root->Next) {
    for (ModelFrame* frame = root->Frame; frame; frame = frame->FirstChild ? frame->FirstChild : frame->Sibling) {
      if (name && frame->Name && std::strcmp(frame->Name, name) == 0) {
        *found = frame;
        return root;
      }
    }
  }
  *found = nullptr;
  return nullptr;
}

D3DXMATRIX* AnimatedModel::FindFrameMatrix(const char* name) {
  ModelFrame* frame;
  return RootOfShortWalk(name, &frame) ? &frame->Combined : nullptr;
}

D3DXVECTOR3* AnimatedModel::FindFrameCentre(const char* name) {
  ModelFrame* frame;
  ModelRoot* root = RootOfShortWalk(name, &frame);
  if (!root) return nullptr;
  ComputeBoundingSphere(root);
  return &root->Centre;
}

float* AnimatedModel::FindFrameRadius(const char* name) {
  ModelFrame* frame;
  ModelRoot* root = RootOfShortWalk(name, &frame);
  return root ? &root->Radius : nullptr;
}

void AnimatedModel::TestRayHit(ID3DXMesh* mesh, D3DXVECTOR3 origin, D3DXVECTOR3 direction) {
  float length = std::sqrt(origin.x * origin.x + origin.y * origin.y + origin.z * origin.z);
  if (!(length < RayTestRange)) return;
  BOOL hit = FALSE;
  DWORD face = 0;
  float u = 0, v = 0, distance = 0;
  if (!mesh || FAILED(D3DXIntersect(mesh, &origin, &direction, &hit, &face, &u, &v, &distance))) hit = FALSE;
  HitFlag = hit ? 1 : 0;
  if (HitFlag && double(distance) > RayHitDistance) HitFlag = 0;
}
