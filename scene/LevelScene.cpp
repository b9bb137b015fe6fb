/*
 * Loads the level's X file into MeshFrameList records that hold meshes, materials, textures,
 * bounds and a shadow volume. Create loads these under one BuildBudget, builds each shadow from
 * the light moved into the frame's local space, sets the blend and shadow flags by list position,
 * and replaces the local bounds with a world box. Each drawing pass, DrawAndCollideShots culls
 * frames against the shared ViewFrustum and draws them. It records them in VisibleFrames, which
 * CollideShots then reads, so shots are tested only against frames found visible in the same call.
 */
#include "scene/LevelScene.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "scene/Bounds.h"
#include "scene/MeshPreparation.h"
#include "scene/ResourcePath.h"
#include "scene/XFileWalk.h"

namespace {

// Positions in List of the frames that use colour blending. Frames appear in List in the order
// their meshes occur in the file.
constexpr int kColourBlended[] = {38, 41, 85, 122, 123, 124, 125, 126, 127, 128, 130, 131, 132, 133, 134, 135, 136};
// Positions whose CastsShadow is cleared. Some also appear in kColourBlended.
constexpr int kNoShadow[] = {15,  16,  17,  18,  22,  23,  28,  29,  30,  31,  32,  33,  38,  41,  42,  43,  44,  46,
                             48,  52,  58,  59,  61,  65,  69,  72,  73,  76,  80,  81,  82,  83,  88,  91,  94,  96,
                             98,  100, 104, 105, 106, 109, 112, 113, 115, 117, 119, 121, 122, 123, 124, 125, 126, 127,
                             128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 146};

// The affine part only: the level's matrices carry no projection.
D3DXVECTOR3 TransformPoint(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
  // Row-vector convention with w taken as 1 and no divide.
  return D3DXVECTOR3(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
                     p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
}

// As TransformPoint, without the translation row.
D3DXVECTOR3 TransformDirection(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  return D3DXVECTOR3(v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
                     v.x * m._13 + v.y * m._23 + v.z * m._33);
}

// The nearest hit in front of origin, in lengths of direction.
bool MeshHit(ID3DXMesh* mesh, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* distance) {
  BOOL hit = FALSE;
  DWORD face = 0;
  float u = 0, v = 0;
  *distance = 0;
  // A failed call counts as no hit. distance is zeroed first, so a miss leaves it 0.
  if (FAILED(D3DXIntersect(mesh, &origin, &direction, &hit, &face, &u, &v, distance, nullptr, nullptr))) return false;
  return hit != FALSE;
}

}  // namespace

bool LevelFrameIsColourBlended(int index) {
  return std::find(std::begin(kColourBlended), std::end(kColourBlended), index) != std::end(kColourBlended);
}

bool LevelFrameCastsShadow(int index) {
  return std::find(std::begin(kNoShadow), std::end(kNoShadow), index) == std::end(kNoShadow);
}

// Meshes met before any transform-matrix record get the identity.
MeshFrameList::MeshFrameList() { D3DXMatrixIdentity(&CurrentMatrix); }

// budget_ and textures_ live only for this call. The map lets materials that name the same file
// share one texture. Example: three materials naming one file give a reference count of 1 at
// creation plus 3 AddRefs; releasing the map's reference leaves 3, one for each material slot.
HRESULT MeshFrameList::LoadFile(IDirect3DDevice8* device, const std::string& fileName, BuildBudget* budget) {
  const std::string path = ResolveResourcePath(fileName);
  std::unique_ptr<BuildBudget> own(budget ? nullptr : new BuildBudget(path));
  std::map<std::string, IDirect3DTexture8*> textures;
  budget_ = budget ? budget : own.get();
  textures_ = &textures;
  HRESULT hr = ForEachTopLevelObject(path, [&](IDirectXFileData* data) { return LoadObject(data, device); });
  budget_ = nullptr;
  textures_ = nullptr;
  // The list holds its own reference to each texture.
  for (auto& [name, texture] : textures)
    if (texture) texture->Release();
  return hr;
}

// Without a budget everything is affordable.
bool MeshFrameList::Afford(uint64_t bytes) { return !budget_ || budget_->Take(bytes); }

// Outside a load, each call creates a new texture. During a load, a failed creation is stored as
// null, so that path is tried only once per load.
IDirect3DTexture8* MeshFrameList::Texture(IDirect3DDevice8* device, const std::string& path) {
  IDirect3DTexture8* texture = nullptr;
  if (!textures_) {
    if (FAILED(D3DXCreateTextureFromFileA(device, path.c_str(), &texture))) texture = nullptr;
    return texture;
  }
  auto made = textures_->find(path);
  if (made == textures_->end()) {
    if (FAILED(D3DXCreateTextureFromFileA(device, path.c_str(), &texture))) texture = nullptr;
    made = textures_->emplace(path, texture).first;
  }
  if (made->second) made->second->AddRef();
  return made->second;
}

// CurrentFrameName and CurrentMatrix are never restored on leaving a frame. Each mesh therefore
// takes the latest name and matrix read before it anywhere in the file.
HRESULT MeshFrameList::LoadObject(IDirectXFileData* data, IDirect3DDevice8* device) {
  HRESULT hr = S_OK;
  if (IsDataOfType(data, TID_D3DRMMesh)) {
    // The record, the list's room to grow and the frame name's copy.
    if (!Afford(2 * sizeof(MeshFrame) + CurrentFrameName.size() + 1 + kHeapBlockBytes)) return E_OUTOFMEMORY;
    try {
      List.emplace_back();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    MeshFrame& frame = List.back();
    frame.FrameName = CurrentFrameName;
    frame.CastsShadow = true;
    frame.Matrix = CurrentMatrix;
    frame.ColorBlend = false;
    // A failure stops the walk, but the record stays in List.
    hr = LoadMesh(data, device);
    if (FAILED(hr)) return hr;
  } else if (IsDataOfType(data, TID_D3DRMFrameTransformMatrix)) {
    DWORD size = 0;
    void* values = nullptr;
    // A short matrix is malformed data: the current matrix stays.
    if (SUCCEEDED(data->GetData(nullptr, &size, &values)) && values && size >= sizeof(D3DXMATRIX))
      std::memcpy(&CurrentMatrix, values, sizeof(D3DXMATRIX));
  } else if (IsDataOfType(data, TID_D3DRMFrame)) {
    // An unnamed frame keeps the name read before.
    char* name = nullptr;
    // ReadObjectName allocates with new[]; every path below frees it.
    if (FAILED(ReadObjectName(data, &name))) return E_OUTOFMEMORY;
    if (name) {
      try {
        CurrentFrameName = name;
      } catch (const std::bad_alloc&) {
        delete[] name;
        return E_OUTOFMEMORY;
      }
      delete[] name;
    }
  }
  // Children are walked after the record itself, so a frame's name is set before anything nested
  // in it.
  return ForEachChildData(data, [&](IDirectXFileData* child) { return LoadObject(child, device); });
}

HRESULT MeshFrameList::LoadMesh(IDirectXFileData* data, IDirect3DDevice8* device) {
  // Fills List.back(), so LoadObject must have just appended a record.
  if (List.empty()) return E_FAIL;
  MeshFrame& frame = List.back();
  frame.SourceMesh = nullptr;
  // Any previous shadow is dropped, so the record holds at most one.
  delete frame.Shadow;
  frame.Shadow = nullptr;
  if (!Afford(sizeof(ShadowVolume) + kHeapBlockBytes)) return E_OUTOFMEMORY;
  frame.Shadow = new (std::nothrow) ShadowVolume;
  if (!frame.Shadow) return E_OUTOFMEMORY;

  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materialBuffer = nullptr;
  HRESULT hr = S_OK;
  // Failures are thrown as HRESULT so that both D3DX buffers are released by one exit path.
  try {
    DWORD count = 0;
    hr = D3DXLoadMeshFromXof(data, D3DXMESH_SYSTEMMEM, device, &adjacency, &materialBuffer, &count,
                             &frame.SourceMesh);
    if (FAILED(hr) || !frame.SourceMesh) {
      frame.SourceMesh = nullptr;
      throw SUCCEEDED(hr) ? E_FAIL : hr;
    }
    const DWORD indexOption = frame.SourceMesh->GetOptions() & D3DXMESH_32BIT;

    const D3DXMATERIAL* fileMaterials = LoadedMaterials(materialBuffer, &count);
    // Material and texture-pointer arrays, plus a heap block for each vector.
    if (!Afford(uint64_t(count) * (sizeof(D3DMATERIAL8) + sizeof(IDirect3DTexture8*)) + 2 * kHeapBlockBytes))
      throw HRESULT(E_OUTOFMEMORY);
    frame.Materials.resize(count);
    frame.Textures.assign(count, nullptr);
    frame.MaterialCount = count;
    for (DWORD i = 0; i < count; ++i) {
      D3DMATERIAL8& material = frame.Materials[i];
      material = fileMaterials[i].MatD3D;
      material.Ambient.r = material.Diffuse.r;
      material.Ambient.g = material.Diffuse.g;
      material.Ambient.b = material.Diffuse.b;
      material.Ambient.a = 0.9f;
      material.Diffuse.a = 0.9f;
      // The level's textures are its own, not shared with the cache; the
      // materials that name one file share its texture.
      if (fileMaterials[i].pTextureFilename) {
        const std::string path = ResolveResourcePath(fileMaterials[i].pTextureFilename);
        // Only a path new to this load is charged: its characters plus a flat 96.
        if (textures_ && !textures_->count(path) && !Afford(path.size() + 96)) throw HRESULT(E_OUTOFMEMORY);
        frame.Textures[i] = Texture(device, path);
      }
    }
    if (materialBuffer) {
      materialBuffer->Release();
      materialBuffer = nullptr;
    }

    // The bounds are in mesh-local space; Create turns them into a world box.
    hr = WithMeshVertices(frame.SourceMesh, [&](BYTE* vertices) {
      return D3DXComputeBoundingBox(vertices, frame.SourceMesh->GetNumVertices(), frame.SourceMesh->GetFVF(),
                                    &frame.Min, &frame.Max);
    });
    if (FAILED(hr)) throw hr;
    // The new adjacency while the mesh is optimised.
    const uint64_t adjacencyBytes = uint64_t(frame.SourceMesh->GetNumFaces()) * 3 * sizeof(DWORD);
    if (!Afford(adjacencyBytes)) throw HRESULT(E_OUTOFMEMORY);
    hr = PrepareDrawMesh(device, adjacency, indexOption, &frame.SourceMesh, &frame.DrawMesh);
    // Returned whether PrepareDrawMesh succeeds or not.
    if (budget_) budget_->Give(adjacencyBytes);
  } catch (HRESULT failure) {
    hr = failure;
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  if (adjacency) adjacency->Release();
  if (materialBuffer) materialBuffer->Release();
  return hr;
}

void MeshFrameList::DrawFrame(IDirect3DDevice8* device, int index) {
  // Out-of-range indices draw nothing. Subset i is drawn with material i and texture i.
  if (index < 0 || size_t(index) >= List.size()) return;
  MeshFrame& frame = List[size_t(index)];
  if (!frame.DrawMesh) return;
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  if (frame.ColorBlend) {
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
  } else {
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  }
  device->SetTransform(D3DTS_WORLD, &frame.Matrix);
  for (DWORD i = 0; i < frame.MaterialCount; ++i) {
    device->SetMaterial(&frame.Materials[i]);
    device->SetTexture(0, frame.Textures[i]);
    frame.DrawMesh->DrawSubset(i);
  }
}

// Releases each mesh and texture reference, deletes the shadows and empties the list.
void MeshFrameList::ReleaseAll() {
  for (MeshFrame& frame : List) {
    if (frame.DrawMesh) frame.DrawMesh->Release();
    if (frame.SourceMesh) frame.SourceMesh->Release();
    frame.DrawMesh = frame.SourceMesh = nullptr;
    for (IDirect3DTexture8* texture : frame.Textures)
      if (texture) texture->Release();
    frame.Textures.clear();
    frame.Materials.clear();
    frame.MaterialCount = 0;
    delete frame.Shadow;
    frame.Shadow = nullptr;
    frame.FrameName.clear();
  }
  List.clear();
}

// Stops at the first frame without a source mesh or a failed clone. Earlier frames are already
// recloned and later ones keep their old draw mesh.
HRESULT MeshFrameList::RecloneDrawMeshes(IDirect3DDevice8* device) {
  for (MeshFrame& frame : List) {
    if (!frame.SourceMesh) return E_FAIL;
    // The index width stays that of the source.
    ID3DXMesh* clone = nullptr;
    if (FAILED(frame.SourceMesh->CloneMeshFVF(frame.SourceMesh->GetOptions() & D3DXMESH_32BIT,
                                              frame.SourceMesh->GetFVF(), device, &clone)) ||
        !clone)
      return E_FAIL;
    if (frame.DrawMesh) frame.DrawMesh->Release();
    frame.DrawMesh = clone;
  }
  return S_OK;
}

// SourceMesh is kept so that RecloneDrawMeshes can rebuild the draw meshes.
HRESULT MeshFrameList::ReleaseDrawMeshes() {
  for (MeshFrame& frame : List) {
    if (frame.DrawMesh) frame.DrawMesh->Release();
    frame.DrawMesh = nullptr;
  }
  return S_OK;
}

void LevelScene::Create(IDirect3DDevice8* device, const D3DXVECTOR3& light) {
  Destroy();
  Frames.reset(new MeshFrameList);
  static const char kFile[] = "scene1.x";
  BuildBudget budget(ResolveResourcePath(kFile));
  // A level past what its file may take is refused whole, as if missing.
  bool refused = Frames->LoadFile(device, kFile, &budget) == E_OUTOFMEMORY;
  // The loop stops at the first refused shadow, and ReleaseAll then empties the list.
  for (size_t i = 0; i < Frames->List.size() && !refused; ++i) {
    MeshFrame& frame = Frames->List[i];
    if (frame.Shadow) {
      frame.Shadow->Reset();
      D3DXMATRIX inverse;
      D3DXMatrixInverse(&inverse, nullptr, &frame.Matrix);  // identity when singular
      // A frame whose load failed has no mesh to throw a shadow.
      if (frame.SourceMesh)
        refused = frame.Shadow->BuildFromMesh(frame.SourceMesh, TransformPoint(light, inverse), &budget) ==
                  E_OUTOFMEMORY;
    }
    frame.ColorBlend = LevelFrameIsColourBlended(int(i));
    if (!LevelFrameCastsShadow(int(i))) frame.CastsShadow = false;
    // Replaces the local bounds with the world box. Culling and collision read these fields.
    WorldBox box = ComputeWorldBox(frame.Min, frame.Max, frame.Matrix);
    frame.Min = box.Min;
    frame.Max = box.Max;
    frame.HalfExtents = box.HalfExtents;
    frame.Centre = box.Centre;
    frame.Radius = box.Radius;
    std::copy(std::begin(box.Corners), std::end(box.Corners), std::begin(frame.Corners));
  }
  if (refused) Frames->ReleaseAll();
}

void LevelScene::DrawAndCollideShots(IDirect3DDevice8* device, float radiusScale, bool soundOn,
                                     const D3DXVECTOR3& farPickPoint) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  device->SetTransform(D3DTS_WORLD, &identity);
  VisibleFrames.clear();
  if (!Frames) return;
  // The sky frame is drawn first, whatever the frustum holds.
  Frames->DrawFrame(device, SkyFrame);
  const ViewFrustum* frustum = ViewFrustum::Instance();
  for (size_t i = 0; i < Frames->List.size(); ++i) {
    const MeshFrame& frame = Frames->List[i];
    if (!frustum->IntersectsBox(frame.Corners, frame.Centre, frame.HalfExtents)) continue;
    // The counter and sky frames are still listed as visible, but are not drawn here.
    if (int(i) != CounterFrame && int(i) != SkyFrame) Frames->DrawFrame(device, int(i));
    VisibleFrames.push_back({int(i), frame.CastsShadow});
  }
  CollideShots(radiusScale, soundOn, farPickPoint);
}

void LevelScene::CollideShots(float radiusScale, bool soundOn, const D3DXVECTOR3& farPickPoint) {
  if (!Shots) return;
  const size_t count = Shots->ShotCount();
  // Ends early if ShotCount drops during the loop.
  for (size_t s = 0; s < count && s < Shots->ShotCount(); ++s) {
    ShotFlight shot;
    if (!Shots->FlyingShot(s, &shot)) continue;
    const float r = shot.Radius;
    // The shot's centre and two points r to either side along its local x, all moved by
    // LaunchTransform.
    const D3DXVECTOR3 o = shot.Offset + shot.SphereCentre;
    const D3DXVECTOR3 centre = TransformPoint(o, shot.LaunchTransform);
    const D3DXVECTOR3 sides[2] = {TransformPoint(o - D3DXVECTOR3(r, 0, 0), shot.LaunchTransform),
                                  TransformPoint(o + D3DXVECTOR3(r, 0, 0), shot.LaunchTransform)};
    const D3DXVECTOR3 direction = TransformDirection(shot.SphereCentre, shot.LaunchTransform);

    for (const VisibleFrame& visible : VisibleFrames) {
      const MeshFrame& frame = Frames->List[size_t(visible.Index)];
      if (!frame.DrawMesh) continue;
      const D3DXVECTOR3 offset = centre - frame.Centre;
      const float dist = D3DXVec3Length(&offset);
      // Example: radiusScale 1, frame radius 10 and r 0.5 give a gate of 12.6. The mesh is tested
      // only when a ray meets the box and the distance is below 12.6.
      const float gate = (radiusScale * frame.Radius + r) * 1.2f;
      const bool boxHit = gate * 1.3f > dist && (RayIntersectsBox(centre, direction, frame.Centre, frame.HalfExtents) ||
                                                 RayIntersectsBox(sides[0], direction, frame.Centre, frame.HalfExtents) ||
                                                 RayIntersectsBox(sides[1], direction, frame.Centre, frame.HalfExtents));
      if (!boxHit || dist >= gate) continue;

      D3DXMATRIX inverse;
      D3DXMatrixInverse(&inverse, nullptr, &frame.Matrix);
      // Moved as a point, translation included, like the actors' rays.
      const D3DXVECTOR3 localDirection = TransformPoint(direction, inverse);
      float distance = 0;
      // distance is in lengths of the direction, so a hit counts only within half its length.
      bool hit = MeshHit(frame.DrawMesh, TransformPoint(centre, inverse), localDirection, &distance) && distance <= 0.5f;
      for (const D3DXVECTOR3& side : sides) {
        if (hit) break;
        hit = MeshHit(frame.DrawMesh, TransformPoint(side, inverse), localDirection, &distance) && distance < 0.5f;
      }
      if (!hit) continue;
      // A shot stops at the first visible frame it hits.
      Shots->StopAtLevel(s, farPickPoint);
      if (soundOn) Shots->PlayLevelHitSound();
      break;  // a stopped shot is not tested again
    }
  }
}

void LevelScene::Destroy() {
  if (Frames) Frames->ReleaseAll();
  Frames.reset();
  VisibleFrames.clear();
}
