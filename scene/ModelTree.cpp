#include "scene/AnimatedModel.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Deletes a list linked through `link` one record at a time: the records
// delete what follows them, which would recurse once per record.
template <typename Record>
void DeleteChain(Record* first, Record* Record::*link) {
  while (first) {
    Record* after = first->*link;
    first->*link = nullptr;
    delete first;
    first = after;
  }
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

}  // namespace

ModelMeshPart::~ModelMeshPart() {
  SAFE_RELEASE(Mesh);
  delete[] Materials;
  delete[] Textures;
  delete[] Name;
  SAFE_RELEASE(SkinMesh);
  delete[] BoneMatrices;
  SAFE_RELEASE(BoneNames);
  SAFE_RELEASE(BoneOffsets);
  delete[] Adjacency;
  SAFE_RELEASE(BoneCombinations);
  DeleteChain(std::exchange(Next, nullptr), &ModelMeshPart::Next);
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
  DeleteChain(std::exchange(Sibling, nullptr), &ModelFrame::Sibling);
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
  DeleteChain(std::exchange(Next, nullptr), &ModelRoot::Next);
  delete[] FileName;
}

void ModelRoot::AddAnimatedFrame(ModelFrame* node) {
  node->NextAnimated = AnimatedFrames;
  AnimatedFrames = node;
}

ModelFrame* ModelRoot::FindFrame(const char* name) { return Frame ? Frame->FindFrame(name) : nullptr; }
