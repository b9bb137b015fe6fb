/*
 * Runs a loaded model each frame. It advances each root's tick clock and poses that root's
 * animation nodes, composes every frame's Combined matrix down the tree, and draws plain and
 * skinned mesh parts through the device. It also answers frame-lookup and ray queries. Roots form
 * a singly linked list; each owns its frame tree and a chain of animation nodes linked through
 * NextAnimated. Drawing needs Combined to be current, so Draw, DrawVisible and UpdatePose place
 * the roots and run UpdateFrames first, and lookups that read Combined see the pose of the last
 * such call.
 */
#include "scene/AnimatedModel.h"

#include <cmath>
#include <cstring>

#include "scene/ResourcePath.h"

namespace {

constexpr float TicksPerSecond = 4800.0f;
constexpr float ClockWrap = 1e15f;
// A hit farther along the ray (in lengths of the direction) does not count.
const double RayHitDistance = 7.0 * double(0.233f);
// A ray whose origin lies this far or farther from the mesh-space origin is not tested, and
// HitFlag keeps its previous value.
const float RayTestRange = 25.0f;

}  // namespace

AnimatedModel::AnimatedModel(std::string fileName, IDirect3DDevice8* device)
    : FilePath(ResolveResourcePath(fileName)), Device(device) {
  D3DXMatrixIdentity(&WorldPlacement);
  D3DXMatrixIdentity(&LocalPlacement);
  std::memset(&DeviceCaps, 0, sizeof DeviceCaps);
  // Without a device the caps stay zero, so MaxVertexBlendMatrices is 0 and DrawMeshPart's
  // hardware pass draws no skinned subset.
  if (Device) Device->GetDeviceCaps(&DeviceCaps);
}

AnimatedModel::~AnimatedModel() { Destroy(); }

HRESULT AnimatedModel::DeleteSelectedRoot() {
  if (!SelectedRoot) return S_OK;
  for (ModelRoot** link = &Roots; *link; link = &(*link)->Next) {
    if (*link == SelectedRoot) {
      *link = SelectedRoot->Next;
      break;
    }
  }
  if (RootFrame == SelectedRoot->Frame) RootFrame = nullptr;
  // ~ModelRoot destroys every root after it, so the link is cut first to delete this root alone.
  SelectedRoot->Next = nullptr;
  delete SelectedRoot;
  SelectedRoot = nullptr;
  return S_OK;
}

void AnimatedModel::Destroy() {
  // Only the first root's clock is kept; Reload sets every root back to it.
  if (Roots) destroyedAtTicks_ = Roots->Time;
  delete Roots;
  Roots = nullptr;
  SelectedRoot = nullptr;
  RootFrame = nullptr;
}

// ---------------------------------------------------------------- clock

HRESULT AnimatedModel::AdvanceTime(float seconds) {
  for (ModelRoot* root = Roots; root; root = root->Next) {
    // Example: 0.5 seconds adds 2400 ticks.
    root->Time += seconds * TicksPerSecond;
    // Past ClockWrap the clock restarts at 0 rather than keeping the remainder.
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
  // Only the clocks change: animation nodes keep their pose until the next AdvanceTime or SetTime.
  for (ModelRoot* root = Roots; root; root = root->Next) root->Time = 0;
  return S_OK;
}

// ---------------------------------------------------------------- drawing

void AnimatedModel::PlaceRootFrames() {
  for (ModelRoot* root = Roots; root; root = root->Next) {
    if (!root->Frame) continue;
    // The root frame's Transform is overwritten with LocalPlacement on every call, so the centring
    // translation Load stores there survives only in FileTransform.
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
  // Row-vector order: the frame's own Transform, then the parent's Combined, then the frame's
  // Placement, which for a root frame is WorldPlacement.
  D3DXMatrixMultiply(&frame->Combined, &frame->Transform, parentMatrix);
  D3DXMatrixMultiply(&frame->Combined, &frame->Combined, &frame->Placement);
  for (ModelFrame* child = frame->FirstChild; child; child = child->Sibling) UpdateFrames(child, &frame->Combined);
  return S_OK;
}

HRESULT AnimatedModel::DrawParts(ModelFrame* frame, bool blended) {
  if (frame->MeshParts) {
    // World is set only for frames that carry parts; the frame's Combined must already be current.
    HRESULT hr = Device->SetTransform(D3DTS_WORLD, &frame->Combined);
    if (FAILED(hr)) return hr;
  }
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
    // Blending is turned off before the result is checked, so a failed draw does not leave it on.
    if (blended) {
      Device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
      Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT AnimatedModel::DrawFrames(ModelFrame* frame) {
  // The propeller is drawn see-through.
  HRESULT hr = DrawParts(frame, frame->Name && std::strcmp(frame->Name, "vint") == 0);
  if (FAILED(hr)) return hr;
  for (ModelFrame* child = frame->FirstChild; child; child = child->Sibling) {
    hr = DrawFrames(child);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT AnimatedModel::DrawVisibleFrames(ModelFrame* frame) {
  HRESULT hr = DrawParts(frame, false);
  if (FAILED(hr)) return hr;
  for (ModelFrame* child = frame->FirstChild; child; child = child->Sibling) {
    if (!child->Visible) continue;
    hr = DrawVisibleFrames(child);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT AnimatedModel::DrawMeshPart(ModelMeshPart* part) {
  if (!part->Mesh) return S_OK;
  DWORD slots = part->MaterialSlots();
  if (!part->SkinMesh) {
    // Subsets beyond the material slots are not drawn.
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
  // At most four world matrices are set per combination.
  DWORD influences = part->MaxFaceInfluences < 4 ? part->MaxFaceInfluences : 4;
  bool attributeSet = false;
  DWORD lastAttribute = 0;
  // Gives the highest slot that holds a bone, or 0 when none does. As D3DRS_VERTEXBLEND that many
  // weights are used, so slot + 1 matrices. Example: bones in slots 0 and 2 give 2, which blends
  // with three matrices.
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
    // Material and texture change only when the attribute differs from that of the last drawn
    // combination; an attribute beyond the slots falls back to slot 0.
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
    // Forgets the last attribute so the first software draw sets its own material.
    attributeSet = false;
    for (DWORD i = part->SoftwareStart; i < part->SubsetCount && SUCCEEDED(hr); ++i)
      if (DeviceCaps.MaxVertexBlendMatrices < usedSlot(i) + 1) hr = drawCombination(i);
    Device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
  }
  // Vertex blending is switched off again for whatever is drawn next.
  Device->SetRenderState(D3DRS_VERTEXBLEND, 0);
  return hr;
}

// ---------------------------------------------------------------- lookup

ModelRoot* AnimatedModel::RootOfShortWalk(const char* name, ModelFrame** found) {
  for (ModelRoot* root = Roots; root; root = root->Next) {
    // Example: a root frame has children A (which has child A1) and B. The walk visits the root, A
    // and A1, then stops because A1 has no sibling, so B is never reached.
    for (ModelFrame* frame = root->Frame; frame; frame = frame->FirstChild ? frame->FirstChild : frame->Sibling) {
      // A null name matches nothing; the first root in the list, the one loaded most recently,
      // wins.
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
  // The pointer stays valid while the root lives; it holds the pose of the last UpdateFrames.
  return RootOfShortWalk(name, &frame) ? &frame->Combined : nullptr;
}

D3DXVECTOR3* AnimatedModel::FindFrameCentre(const char* name) {
  ModelFrame* frame;
  ModelRoot* root = RootOfShortWalk(name, &frame);
  if (!root) return nullptr;
  // Recomputes the whole root's sphere, locking every vertex buffer, and returns the root's
  // centre, not the frame's.
  ComputeBoundingSphere(root);
  return &root->Centre;
}

float* AnimatedModel::FindFrameRadius(const char* name) {
  ModelFrame* frame;
  ModelRoot* root = RootOfShortWalk(name, &frame);
  // Returns the radius stored by the last ComputeBoundingSphere without recomputing it.
  return root ? &root->Radius : nullptr;
}

void AnimatedModel::TestRayHit(ID3DXMesh* mesh, D3DXVECTOR3 origin, D3DXVECTOR3 direction) {
  float length = std::sqrt(origin.x * origin.x + origin.y * origin.y + origin.z * origin.z);
  // Written as not-less-than, so a NaN length also skips the test.
  if (!(length < RayTestRange)) return;
  BOOL hit = FALSE;
  DWORD face = 0;
  float u = 0, v = 0, distance = 0;
  // A null mesh or a failed intersection counts as a miss.
  if (!mesh || FAILED(D3DXIntersect(mesh, &origin, &direction, &hit, &face, &u, &v, &distance))) hit = FALSE;
  HitFlag = hit ? 1 : 0;
  if (HitFlag && double(distance) > RayHitDistance) HitFlag = 0;
}
