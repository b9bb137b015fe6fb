// The animated model's clock and posing, frame lookups, placement of the
// frame tree and the ray test, on hand-built trees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "scene/AnimatedModel.h"
#include "tests/support/StubDevice.h"

namespace {

// Copies name into its own new[] buffer, one byte longer than the text for the terminator, so each
// frame gets a separate writable name.
char* Text(const char* name) {
  char* copy = new char[std::strlen(name) + 1];
  std::strcpy(copy, name);
  return copy;
}

// A null name leaves Name as the frame was built, which lets the same helper make unnamed frames.
ModelFrame* NamedFrame(const char* name) {
  ModelFrame* frame = new ModelFrame;
  if (name) frame->Name = Text(name);
  return frame;
}

// A model holding one hand-built root.
struct HandModel {
  // The file name is never loaded here; the tree is built by hand below instead.
  HandModel() : model("unused.x", &device) {
    root = new ModelRoot;
    root->Frame = new ModelFrame;
    // Roots and SelectedRoot both point at the one root, so calls that work on either list reach
    // the same frames.
    model.Roots = model.SelectedRoot = root;
    model.RootFrame = root->Frame;
  }
  // An animation node posing target, with position keys at the given times
  // whose x values are the given values.
  ModelFrame* Node(ModelFrame* target) {
    // The node is a second child of the root frame, apart from the frame it poses; SetTime writes
    // the posed matrix into Target->Transform rather than the node's own.
    ModelFrame* node = new ModelFrame;
    node->Target = target;
    root->Frame->AddChild(node);
    // Registering the node is what puts it on the list the clock walks; a child that is only added
    // to the tree is not posed.
    root->AddAnimatedFrame(node);
    return node;
  }
  // Members are built in declaration order, so device exists before model's constructor is handed
  // its address.
  stub::Device device;
  AnimatedModel model;
  ModelRoot* root;
};

// Only x is keyed: y and z stay 0, so Transform._41 alone shows which key or blend was chosen.
void SetPositionKeys(ModelFrame* node, std::initializer_list<std::pair<DWORD, float>> keys) {
  node->PositionKeyCount = DWORD(keys.size());
  node->PositionKeys = new PositionKey[keys.size()];
  int i = 0;
  for (auto& k : keys) node->PositionKeys[i++] = {k.first, D3DXVECTOR3(k.second, 0, 0)};
}

TEST(ModelPose, PositionKeysInterpolateAndLoopOnTheirOwnPeriod) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<DWORD, float>> keys;
    float ticks;
    float x;
  } cases[] = {
      {"wraps to the key at 100", {{0, 0}, {100, 10}, {200, 20}}, 300, 10},
      {"halfway between two keys", {{0, 0}, {100, 10}, {200, 20}}, 250, 5},
      {"at the start", {{0, 0}, {100, 10}, {200, 20}}, 0, 0},
      {"before the first key", {{100, 4}, {200, 8}}, 50, 4},
      {"single key", {{40, 7}}, 1234, 7},
      {"last key time 0", {{0, 3}, {0, 9}}, 55, 3},
      {"past the wrap limit", {{0, 1}, {100, 11}}, 2e15f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model for each case keeps one case's clock from carrying into the next.
    HandModel hand;
    ModelFrame* target = NamedFrame("t");
    hand.root->Frame->AddChild(target);
    SetPositionKeys(hand.Node(target), c.keys);
    hand.model.SetTime(c.ticks);
    EXPECT_FLOAT_EQ(c.x, target->Transform._41);
  }
}

TEST(ModelPose, AdvanceTimeCountsTicksAndWrapsToZero) {
  HandModel hand;
  ModelFrame* target = NamedFrame("t");
  hand.root->Frame->AddChild(target);
  SetPositionKeys(hand.Node(target), {{0, 0}, {4800, 48}, {9600, 0}});
  hand.model.AdvanceTime(0.25f);
  // A quarter second gives 1200 ticks, 4800 a second; 1200 is a quarter of the way to the key at
  // 4800, so x is 48 / 4 = 12.
  EXPECT_FLOAT_EQ(1200.0f, hand.root->Time);
  EXPECT_FLOAT_EQ(12.0f, target->Transform._41);
  hand.root->Time = 9e14f;
  // This adds 2e14 ticks to 9e14, passing 1e15, so the clock restarts at 0 rather than wrapping on
  // the key period.
  hand.model.AdvanceTime(1e12f / 4800 * 200);  // carries past 1e15
  EXPECT_EQ(0.0f, hand.root->Time);
  EXPECT_EQ(0.0f, target->Transform._41);
  // ResetTime poses nothing.
  hand.model.AdvanceTime(0.5f);
  hand.model.ResetTime();
  EXPECT_EQ(0.0f, hand.root->Time);
  // Half a second posed x at 2400 / 4800 * 48 = 24; ResetTime zeroes the clock but leaves that
  // pose.
  EXPECT_FLOAT_EQ(24.0f, target->Transform._41);
}

TEST(ModelPose, MatrixKeysWinAndPickTheNearerKey) {
  HandModel hand;
  ModelFrame* target = NamedFrame("t");
  hand.root->Frame->AddChild(target);
  ModelFrame* node = hand.Node(target);
  node->MatrixKeyCount = 2;
  node->MatrixKeys = new MatrixKey[2];
  node->MatrixKeys[0].Time = 0;
  D3DXMatrixTranslation(&node->MatrixKeys[0].Value, 1, 0, 0);
  node->MatrixKeys[1].Time = 100;
  D3DXMatrixTranslation(&node->MatrixKeys[1].Value, 2, 0, 0);
  node->RotationKeyCount = 1;
  node->RotationKeys = new RotationKey[1]{{0, D3DXQUATERNION(0, 1, 0, 0)}};
  // Keys sit at 0 and 100: at 50 the tie goes to the earlier key (x 1), at 51 to the later (x 2).
  for (auto [ticks, x] : {std::pair{50.0f, 1.0f}, {51.0f, 2.0f}, {49.0f, 1.0f}}) {
    hand.model.SetTime(ticks);
    EXPECT_EQ(x, target->Transform._41) << ticks;
    EXPECT_EQ(1.0f, target->Transform._11) << ticks;  // the rotation key is not used
  }
}

TEST(ModelPose, ScaleRotationTranslationInThatOrder) {
  HandModel hand;
  ModelFrame* target = NamedFrame("t");
  D3DXMatrixTranslation(&target->FileTransform, 0, 0, 9);
  hand.root->Frame->AddChild(target);
  ModelFrame* node = hand.Node(target);
  // A file's 90 degree turn about y, stored x, y, z, w; the pose turns back.
  const float h = std::sqrt(0.5f);
  node->RotationKeyCount = 1;
  node->RotationKeys = new RotationKey[1]{{0, D3DXQUATERNION(0, h, 0, h)}};
  hand.model.SetTime(0);
  D3DXVECTOR3 probe(1, 0, 0), moved;
  D3DXVec3TransformCoord(&moved, &probe, &target->Transform);
  // Only rotation keys: scale 1 and the file's translation.
  EXPECT_NEAR(0, moved.x, 1e-6);
  EXPECT_NEAR(0, moved.y, 1e-6);
  // With no scale or position keys the probe turns onto +z and the file's z translation of 9
  // stays: 9 + 1.
  EXPECT_NEAR(9 + 1, moved.z, 1e-6);

  node->ScaleKeyCount = 1;
  node->ScaleKeys = new ScaleKey[1]{{0, D3DXVECTOR3(2, 2, 2)}};
  // Once a position key exists it replaces the file translation: the probe, scaled to 2 and turned
  // onto z, ends at (5, 0, 2), with no 9.
  SetPositionKeys(node, {{0, 5}});
  hand.model.SetTime(0);
  D3DXVec3TransformCoord(&moved, &probe, &target->Transform);
  EXPECT_NEAR(5, moved.x, 1e-5);
  EXPECT_NEAR(0, moved.y, 1e-5);
  EXPECT_NEAR(2, moved.z, 1e-5);
}

TEST(ModelPose, RotationKeysFollowSquadBetweenKeys) {
  HandModel hand;
  ModelFrame* target = NamedFrame("t");
  hand.root->Frame->AddChild(target);
  ModelFrame* node = hand.Node(target);
  // Turns about z by 0, 90, 180 and 270 degrees at an even pace: halfway
  // between the first two keys squad gives 45 degrees.
  node->RotationKeyCount = 4;
  node->RotationKeys = new RotationKey[4];
  for (DWORD k = 0; k < 4; ++k) {
    float half = 0.25f * 3.14159265f * float(k);
    // Half-angle k * pi / 4 about z makes the key a turn of k * 90 degrees.
    node->RotationKeys[k] = {100 * k, D3DXQUATERNION(0, 0, std::sin(half), std::cos(half))};
  }
  D3DXVECTOR3 probe(1, 0, 0), moved;
  // At the key itself the probe (1, 0, 0) lands on (0, -1, 0).
  hand.model.SetTime(100);
  D3DXVec3TransformCoord(&moved, &probe, &target->Transform);
  EXPECT_NEAR(0, moved.x, 1e-5);
  EXPECT_NEAR(-1, moved.y, 1e-5);  // the inverse of the file's turn
  hand.model.SetTime(50);
  D3DXVec3TransformCoord(&moved, &probe, &target->Transform);
  EXPECT_NEAR(std::sqrt(0.5f), moved.x, 1e-4);
  EXPECT_NEAR(-std::sqrt(0.5f), moved.y, 1e-4);
}

// root -> A -> A1, then B (a later sibling of A), with a duplicate "A1"
// under B.
struct LookupTree : HandModel {
  // A is added before B, and each A1 sits under a different parent, so the two searches below part
  // ways on the duplicate name.
  LookupTree() {
    a = NamedFrame("A");
    a1 = NamedFrame("A1");
    b = NamedFrame("B");
    b1 = NamedFrame("A1");
    root->Frame->AddChild(a);
    root->Frame->AddChild(b);
    a->AddChild(a1);
    b->AddChild(b1);
  }
  ModelFrame *a, *a1, *b, *b1;
};

TEST(ModelLookup, ShortWalkAndFullSearch) {
  LookupTree tree;
  AnimatedModel& m = tree.model;
  EXPECT_EQ(&tree.a->Combined, m.FindFrameMatrix("A"));
  EXPECT_EQ(&tree.a1->Combined, m.FindFrameMatrix("A1"));
  // The matrix lookup only walks down from the first child, so B, a later sibling, is out of its
  // reach.
  EXPECT_EQ(nullptr, m.FindFrameMatrix("B"));  // never climbs back from A1
  EXPECT_EQ(nullptr, m.FindFrameMatrix("a"));  // names are case-sensitive
  EXPECT_EQ(nullptr, m.FindFrameMatrix(nullptr));
  // The radius belongs to the root, so any name the walk finds yields the same address.
  EXPECT_EQ(&tree.root->Radius, m.FindFrameRadius("A1"));
  EXPECT_EQ(nullptr, m.FindFrameRadius("B"));
  EXPECT_EQ(tree.a, tree.root->FindFrame("A"));
  // The full search reaches A's subtree before B's, so the A1 under A wins.
  EXPECT_EQ(tree.a1, tree.root->FindFrame("A1"));  // the first of two
  EXPECT_EQ(tree.b, tree.root->FindFrame("B"));
  EXPECT_EQ(nullptr, tree.root->FindFrame("C"));
  ModelRoot empty;
  EXPECT_EQ(nullptr, empty.FindFrame("A"));
  // The centre is recomputed: no meshes give the origin and radius 0.
  tree.root->Centre = D3DXVECTOR3(4, 4, 4);
  EXPECT_EQ(&tree.root->Centre, m.FindFrameCentre("A"));
  EXPECT_EQ(D3DXVECTOR3(0, 0, 0), tree.root->Centre);
  EXPECT_EQ(0.0f, tree.root->Radius);
}

TEST(ModelLookup, DrawingPlacesTheTreeAndInvisibleRootsKeepTheirMatrices) {
  LookupTree tree;
  AnimatedModel& m = tree.model;
  D3DXMatrixTranslation(&m.LocalPlacement, 1, 0, 0);
  // Local is applied before World: the root's origin moves to x 1, then doubles to x 2.
  D3DXMatrixScaling(&m.WorldPlacement, 2, 2, 2);
  D3DXMatrixTranslation(&tree.a->Transform, 0, 3, 0);
  // Frames without parts touch no device state.
  tree.root->Frame->Visible = 0;
  ASSERT_EQ(S_OK, m.DrawVisible());
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(identity, *m.FindFrameMatrix("A"));
  tree.root->Frame->Visible = 1;
  ASSERT_EQ(S_OK, m.DrawVisible());
  // Root: Local x World; A: its transform x the root's.
  D3DXVECTOR3 origin(0, 0, 0), p;
  D3DXVec3TransformCoord(&p, &origin, &tree.root->Frame->Combined);
  EXPECT_EQ(D3DXVECTOR3(2, 0, 0), p);
  D3DXVec3TransformCoord(&p, &origin, m.FindFrameMatrix("A"));
  // A's (0, 3, 0) goes through the root's placement: (0, 3, 0) plus (1, 0, 0), then doubled, gives
  // (2, 6, 0).
  EXPECT_EQ(D3DXVECTOR3(2, 6, 0), p);
  // Posing does not move Combined until the next draw.
  D3DXMatrixTranslation(&tree.a->Transform, 0, 0, 0);
  m.ResetTime();
  D3DXVec3TransformCoord(&p, &origin, m.FindFrameMatrix("A"));
  EXPECT_EQ(D3DXVECTOR3(2, 6, 0), p);
  ASSERT_EQ(S_OK, m.Draw());
  D3DXVec3TransformCoord(&p, &origin, m.FindFrameMatrix("A"));
  EXPECT_EQ(D3DXVECTOR3(2, 0, 0), p);
}

// A unit quad at z = 1, facing the origin.
ID3DXMesh* QuadAtZ1(IDirect3DDevice8* device) {
  ID3DXMesh* mesh = nullptr;
  // Two faces and four vertices of position only; without a 32-bit flag the index buffer holds
  // WORDs.
  if (FAILED(D3DXCreateMeshFVF(2, 4, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, device, &mesh))) return nullptr;
  D3DXVECTOR3* v;
  mesh->LockVertexBuffer(0, (BYTE**)&v);
  v[0] = {-0.5f, -0.5f, 1};
  v[1] = {-0.5f, 0.5f, 1};
  v[2] = {0.5f, 0.5f, 1};
  v[3] = {0.5f, -0.5f, 1};
  mesh->UnlockVertexBuffer();
  WORD* i;
  mesh->LockIndexBuffer(0, (BYTE**)&i);
  const WORD faces[6] = {0, 1, 2, 0, 2, 3};
  std::memcpy(i, faces, sizeof faces);
  mesh->UnlockIndexBuffer();
  DWORD* a;
  mesh->LockAttributeBuffer(0, &a);
  // Both faces use subset 0.
  a[0] = a[1] = 0;
  mesh->UnlockAttributeBuffer();
  return mesh;
}

TEST(ModelRayTest, HitsCountOnlyWithinReachAndNearTheMesh) {
  stub::Device device;
  ID3DXMesh* quad = QuadAtZ1(&device);
  ASSERT_NE(nullptr, quad);
  struct Case {
    const char* name;
    D3DXVECTOR3 origin, direction;
    int before, after;
  } cases[] = {
      {"origin at 25 tests nothing", {0, 0, -25}, {0, 0, 1}, 0, 0},
      {"origin at 25 keeps a hit", {0, 0, -25}, {0, 0, 1}, 1, 1},
      {"hit at 1.6", {0, 0, -0.6f}, {0, 0, 1}, 0, 1},
      {"hit at 1.7", {0, 0, -0.7f}, {0, 0, 1}, 1, 0},
      {"long direction measures in its lengths", {0, 0, -2.2f}, {0, 0, 2}, 0, 1},
      {"miss", {3, 0, 0}, {0, 0, 1}, 1, 0},
      {"back side", {0, 0, 2}, {0, 0, -1}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimatedModel model("unused.x", &device);
    model.HitFlag = c.before;
    model.TestRayHit(quad, c.origin, c.direction);
    EXPECT_EQ(c.after, model.HitFlag);
  }
  AnimatedModel model("unused.x", &device);
  model.HitFlag = 1;
  // A null mesh clears a set flag rather than leaving it.
  model.TestRayHit(nullptr, {0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(0, model.HitFlag);
  quad->Release();
}

TEST(ModelState, EveryFieldStartsKnown) {
  stub::Device device;
  AnimatedModel model("Run1.X", &device);
  // The constructor lowercases the name and puts the meshes folder in front of it.
  EXPECT_EQ(".\\Meshes\\run1.x", model.FilePath);
  EXPECT_EQ(0, model.HitFlag);
  EXPECT_EQ(0, model.ActionRunning);
  EXPECT_EQ(0, model.ReturnRunning);
  EXPECT_EQ(0, model.ActionReady);
  EXPECT_EQ(0, model.ReturnPending);
  EXPECT_EQ(0.0f, model.ActionClock);
  EXPECT_EQ(4u, model.DeviceCaps.MaxVertexBlendMatrices);
  EXPECT_EQ(nullptr, model.Roots);
  EXPECT_EQ(S_OK, model.Draw());  // nothing loaded, nothing drawn
  ModelRoot root;
  // A new root starts with radius 1, not 0.
  EXPECT_EQ(1.0f, root.Radius);
}

}  // namespace
