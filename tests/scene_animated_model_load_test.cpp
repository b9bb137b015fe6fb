// Loading .x models into frame trees: tree order, names, keys, animation
// errors, materials, skins, bounding spheres and the real-world files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scene/AnimatedModel.h"
#include "scene/TextureCache.h"
#include "tests/support/HostileXFiles.h"
#include "tests/support/StubDevice.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestData.h"

namespace {

// Writes .x text into a temporary folder and loads it.
class ModelLoad : public ::testing::Test {
 protected:
  // Stops each test before anything is written if the temporary folder has no path, since every
  // model file is written into it.
  void SetUp() override { ASSERT_FALSE(folder_.Path().empty()); }
  std::string Write(const std::string& text) {
    // Numbers each file with the written_ counter, so the first Write in a test makes model0.x,
    // the next model1.x, and so on; earlier files stay on disk under their own names.
    const std::string path = folder_ / ("model" + std::to_string(written_++) + ".x");
    WriteFileText(path, text);
    return path;
  }
  // A model whose file is the given text.
  AnimatedModel* Model(const std::string& text) {
    // reset destroys the model from an earlier loop case before the new one is made, so each case
    // starts from an unloaded model while device_ is shared. The constructor's path is replaced by
    // the written file's path before Load runs.
    model_.reset(new AnimatedModel("unused.x", &device_));
    model_->FilePath = Write(text);
    return model_.get();
  }

  // Declared before model_, so it is destroyed after the model that holds a pointer to it.
  stub::Device device_;
  std::unique_ptr<AnimatedModel> model_;
  TempFolder folder_;
  int written_ = 0;
};


// Walks FirstChild and then the Sibling links, so the result is the stored child order; unnamed
// frames appear as "(null)" so they can still be compared by position.
std::vector<std::string> ChildNames(const ModelFrame* frame) {
  std::vector<std::string> names;
  for (const ModelFrame* c = frame->FirstChild; c; c = c->Sibling) names.push_back(c->Name ? c->Name : "(null)");
  return names;
}

const char kHeader[] = "xof 0302txt 0032\n";

// The unnamed Frame is placed last among A's children so that the insertion order shows which slot
// a new child takes.
TEST_F(ModelLoad, FrameTreeKeepsTheInsertionOrderOfAddChild) {
  AnimatedModel* model = Model(std::string(kHeader) + R"(
Frame A {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1;; }
  Frame c1 {} Frame c2 {} Frame c3 {} Frame c4 {}
  Frame { }
}
AnimationSet S { }
Frame B { Frame Inner { } { A } }
Mesh Empty { 0;; 0;; }
)");
  ASSERT_EQ(S_OK, model->Load());
  ASSERT_NE(nullptr, model->RootFrame);
  EXPECT_EQ(nullptr, model->RootFrame->Name);
  // The AnimationSet S also becomes a child of the unnamed root frame, in file order after A and
  // B.
  EXPECT_EQ((std::vector<std::string>{"A", "B", "S"}), ChildNames(model->RootFrame));
  ModelFrame* a = model->Roots->FindFrame("A");
  ASSERT_NE(nullptr, a);
  // The first child keeps the head and each later child goes straight after it: c1; c1,c2;
  // c1,c3,c2; c1,c4,c3,c2; then c1,(null),c4,c3,c2.
  EXPECT_EQ((std::vector<std::string>{"c1", "(null)", "c4", "c3", "c2"}), ChildNames(a));
  // The matrix's last row 5,6,7,1 is the translation, so _43 is 7 in both the working and the file
  // copy of the transform.
  EXPECT_EQ(7.0f, a->Transform._43);
  EXPECT_EQ(7.0f, a->FileTransform._43);
  // A frame ending with a reference loads; an empty mesh is dropped.
  EXPECT_NE(nullptr, model->Roots->FindFrame("Inner"));
  // Mesh Empty declares zero vertices and zero faces, so the root frame ends up with no parts.
  EXPECT_EQ(nullptr, model->RootFrame->MeshParts);
}

TEST_F(ModelLoad, LoadingAgainKeepsOneRootAndAFailedLoadKeepsTheEarlierOne) {
  AnimatedModel* model = Model(std::string(kHeader) + "Frame A { }\n");
  ASSERT_EQ(S_OK, model->Load());
  // A second Load of the same file must replace the root rather than append one, which the null
  // Next below checks.
  ASSERT_EQ(S_OK, model->Load());
  ASSERT_NE(nullptr, model->Roots);
  EXPECT_EQ(nullptr, model->Roots->Next);
  EXPECT_EQ(model->Roots, model->SelectedRoot);
  ModelRoot* kept = model->Roots;
  // This file names a frame that does not exist, so Load fails with E_INVALIDARG. The earlier root
  // must survive unchanged, down to its pointer.
  model->FilePath = Write(std::string(kHeader) + "Frame B { } Animation { { Missing } }\n");
  EXPECT_EQ(E_INVALIDARG, model->Load());
  EXPECT_EQ(kept, model->Roots);
  EXPECT_NE(nullptr, model->Roots->FindFrame("A"));
  // A missing file fails with whatever code the reader gives, so only FAILED is checked.
  model->FilePath = folder_ / "absent.x";
  EXPECT_TRUE(FAILED(model->Load()));
  model->Destroy();
  EXPECT_EQ(nullptr, model->Roots);
  EXPECT_EQ(nullptr, model->RootFrame);
}

TEST_F(ModelLoad, AnimationErrorsFailTheWholeFile) {
  struct Case {
    const char* name;
    const char* body;
    HRESULT expected;
  } cases[] = {
      {"reference to a later frame", "Animation { { Later } } Frame Later { }", E_INVALIDARG},
      {"reference to a missing frame", "Frame A { } Animation { { Missing } }", E_INVALIDARG},
      {"two references", "Frame A { } Frame B { } Animation { { A } { B } }", E_INVALIDARG},
      {"repeated key type", "Frame A { } Animation { { A } AnimationKey { 2; 1; 0;3;0,0,0;;; } "
                            "AnimationKey { 2; 1; 0;3;0,0,0;;; } }", E_INVALIDARG},
      {"type 4 after type 3", "Frame A { } Animation { { A } AnimationKey { 3; 1; 0;16;1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;; } "
                              "AnimationKey { 4; 1; 0;16;1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;; } }", E_INVALIDARG},
      {"key type 5", "Frame A { } Animation { { A } AnimationKey { 5; 1; 0;3;0,0,0;;; } }", E_INVALIDARG},
      // The reader stops at the short array: the file ends before the Animation.
      {"more keys than data", "Frame A { } Animation { { A } AnimationKey { 2; 9; 0;3;0,0,0;;; } }", S_OK},
      {"too few values in a key", "Frame A { } Animation { { A } AnimationKey { 0; 1; 0;2;1,0;;; } }", E_INVALIDARG},
      {"no keys at all", "Frame A { } Animation { { A } AnimationKey { 2; 0; ; } }", S_OK},
      {"inline frame is no target", "Animation { Frame Inline { } AnimationKey { 2; 1; 0;3;1,2,3;;; } }", S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimatedModel* model = Model(std::string(kHeader) + c.body + "\n");
    // Any animation error fails the whole file, including frames that were read without fault.
    EXPECT_EQ(c.expected, model->Load());
    // In the "more keys than data" case nine position keys are declared, but at most one may be
    // stored.
    if (c.expected == S_OK) {
      ASSERT_NE(nullptr, model->Roots);
      for (ModelFrame* node = model->Roots->AnimatedFrames; node; node = node->NextAnimated) {
        EXPECT_LE(node->PositionKeyCount, 1u);
      }
      model->SetTime(10);  // a node without keys or target poses nothing
    } else {
      // A failed load leaves neither a root nor a root frame behind.
      EXPECT_EQ(nullptr, model->Roots);
      EXPECT_EQ(nullptr, model->RootFrame);
    }
  }
}

TEST_F(ModelLoad, KeysAreStoredInTheirRecords) {
  AnimatedModel* model = Model(std::string(kHeader) + R"(
Frame A { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } }
Frame B { }
AnimationSet Walk {
  Animation { { A }
    AnimationKey { 0; 2; 0;4;1,0,0,0;;, 100;4;0.5,0.5,0.5,0.5;;; }
    AnimationKey { 1; 1; 0;3;2,2,2;;; }
    AnimationKey { 2; 2; 0;3;1,2,3;;, 50;5;4,5,6,99,99;;; }
  }
  Animation { AnimationOptions { 1; 0; } { B } AnimationKey { 3; 1; 7;16;1,0,0,0,0,1,0,0,0,0,1,0,9,8,7,1;;; } }
}
)");
  ASSERT_EQ(S_OK, model->Load());
  // The last Animation read is posed first.
  ModelFrame* b = model->Roots->AnimatedFrames;
  ASSERT_NE(nullptr, b);
  ModelFrame* a = b->NextAnimated;
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(nullptr, a->NextAnimated);
  EXPECT_EQ(model->Roots->FindFrame("A"), a->Target);
  EXPECT_EQ(model->Roots->FindFrame("B"), b->Target);
  ASSERT_EQ(2u, a->RotationKeyCount);
  const D3DXQUATERNION& q = a->RotationKeys[0].Value;
  // The file lists 1,0,0,0 for this key and it is stored as w = 1 with x, y and z at 0, so the
  // first value read becomes w.
  EXPECT_EQ(0.0f, q.x);
  EXPECT_EQ(0.0f, q.y);
  EXPECT_EQ(0.0f, q.z);
  EXPECT_EQ(1.0f, q.w);
  EXPECT_EQ(100u, a->RotationKeys[1].Time);
  ASSERT_EQ(1u, a->ScaleKeyCount);
  EXPECT_EQ(2.0f, a->ScaleKeys[0].Value.y);
  // A key with extra values is read by its own value count.
  ASSERT_EQ(2u, a->PositionKeyCount);
  EXPECT_EQ(50u, a->PositionKeys[1].Time);
  // This key declares five values (4,5,6,99,99). Only the first three become the position, and
  // reading goes on after all five.
  EXPECT_EQ(D3DXVECTOR3(4, 5, 6), a->PositionKeys[1].Value);
  // Type 3 is read as matrix keys.
  ASSERT_EQ(1u, b->MatrixKeyCount);
  EXPECT_EQ(7u, b->MatrixKeys[0].Time);
  // The matrix's last row 9,8,7,1 gives _42 = 8.
  EXPECT_EQ(8.0f, b->MatrixKeys[0].Value._42);
  model->SetTime(3);
  // SetTime(3) falls before the only key's time of 7, yet the target still takes that key's
  // matrix.
  EXPECT_EQ(8.0f, b->Target->Transform._42);
}

// Tetrahedron-like meshes for the sphere: vertex lists only.
std::string Mesh(const std::string& vertices, int count) {
  // Builds a mesh of count vertices with one triangle over indices 0,1,2.
  return "Mesh { " + std::to_string(count) + "; " + vertices + "; 1; 3; 0,1,2;; }";
}

TEST_F(ModelLoad, BoundingSphereSkipsOriginVerticesAndFollowsFrames) {
  struct Case {
    const char* name;
    std::string body;
    D3DXVECTOR3 centre;
    float radius;
  } cases[] = {
      {"all at the origin", Mesh("0;0;0;, 0;0;0;, 0;0;0;", 3), {0, 0, 0}, 0},
      {"origin vertex left out", Mesh("0;0;0;, 2;0;0;, 4;0;0;", 3), {3, 0, 0}, 1},
      {"child frame moves its mesh",
       "Frame A { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,10,0,1;; } " +
           Mesh("1;0;0;, -1;0;0;, 0;0;2;", 3) + " }",
       {0, 10, 2.0f / 3}, 4.0f / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimatedModel* model = Model(kHeader + c.body + "\n");
    ASSERT_EQ(S_OK, model->Load());
    ModelRoot* root = model->Roots;
    EXPECT_NEAR(c.centre.x, root->Centre.x, 1e-5);
    EXPECT_NEAR(c.centre.y, root->Centre.y, 1e-5);
    EXPECT_NEAR(c.centre.z, root->Centre.z, 1e-5);
    EXPECT_NEAR(c.radius, root->Radius, 1e-5);
    // The root is moved so that the sphere sits on the origin.
    EXPECT_EQ(-root->Centre.y, root->Frame->Transform._42);
    EXPECT_EQ(-root->Centre.y, root->Frame->FileTransform._42);
  }
}

TEST_F(ModelLoad, MaterialsTexturesAndBoxes) {
  AnimatedModel* model = Model(std::string(kHeader) + R"(
Material Shared { 0.1;0.2;0.3;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { "C:\\art\\Never_There.tga"; } }
Frame Plain {
  Mesh Bare { 3; 1;2;3;, -1;0;0;, 0;5;-2;; 1; 3; 0,1,2;; }
}
Frame Coloured {
  Mesh Lit { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;
    MeshMaterialList { 1; 1; 0;; { Shared } } }
  Mesh Again { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;
    MeshMaterialList { 1; 1; 0;; { Shared } } }
}
)");
  ASSERT_EQ(S_OK, model->Load());
  ModelFrame* plain = model->Roots->FindFrame("Plain");
  ASSERT_NE(nullptr, plain);
  ModelMeshPart* bare = plain->MeshParts;
  ASSERT_NE(nullptr, bare);
  EXPECT_STREQ("Bare", bare->Name);
  // Bare has no MeshMaterialList, so both counts are zero. Slot 0 is still readable, holding a
  // zeroed material and no texture.
  EXPECT_EQ(0u, bare->MaterialCount);
  EXPECT_EQ(0u, bare->SubsetCount);  // draws nothing
  EXPECT_EQ(0.0f, bare->Materials[0].Diffuse.r);
  EXPECT_EQ(nullptr, bare->Textures[0]);
  // Box corners are the per-axis extremes of (1,2,3), (-1,0,0) and (0,5,-2).
  EXPECT_EQ(D3DXVECTOR3(-1, 0, -2), plain->BoxMin);
  EXPECT_EQ(D3DXVECTOR3(1, 5, 3), plain->BoxMax);

  ModelFrame* coloured = model->Roots->FindFrame("Coloured");
  ASSERT_NE(nullptr, coloured);
  // Newest part first.
  ASSERT_NE(nullptr, coloured->MeshParts);
  EXPECT_STREQ("Again", coloured->MeshParts->Name);
  ModelMeshPart* lit = coloured->MeshParts->Next;
  ASSERT_NE(nullptr, lit);
  ASSERT_EQ(1u, lit->MaterialCount);
  EXPECT_EQ(1u, lit->SubsetCount);
  // Shared's diffuse is 0.1,0.2,0.3. The ambient g is also 0.2, so ambient is taken from diffuse.
  EXPECT_FLOAT_EQ(0.2f, lit->Materials[0].Diffuse.g);
  EXPECT_FLOAT_EQ(0.2f, lit->Materials[0].Ambient.g);
  EXPECT_EQ(5.0f, lit->Materials[0].Power);
  // A texture that failed to load is remembered under its resolved path.
  EXPECT_EQ(nullptr, lit->Textures[0]);
  // The texture's folder is dropped, the name is lowercased and placed under .\Textures\, and the
  // cache key ends in either .dds or .tga.
  EXPECT_TRUE(TextureCache::Instance()->Contains(".\\Textures\\never_there.dds") ||
              TextureCache::Instance()->Contains(".\\Textures\\never_there.tga"));
}

TEST_F(ModelLoad, DrawingStopsAtTheFirstDeviceFailure) {
  // A device that refuses transforms: the first frame with parts ends Draw.
  AnimatedModel* model = Model(std::string(kHeader) + "Frame A { Mesh { 3; 1;0;0;, 0;1;0;, 0;0;1;; 1; 3; 0,1,2;; } }");
  ASSERT_EQ(S_OK, model->Load());
  // Set after Load, so only Draw and DrawVisible meet the refusing device.
  device_.transformResult = E_NOTIMPL;
  EXPECT_EQ(E_NOTIMPL, model->Draw());
  EXPECT_EQ(E_NOTIMPL, model->DrawVisible());
  // No draw call reaches the device once a transform has failed.
  EXPECT_TRUE(device_.draws.empty());
}

const char kSkinned[] = R"(
Frame Body {
  Frame Left { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, -1,0,0,1;; } }
  Frame Right { }
  Mesh Skin {
    4; -1;-1;0;, -1;1;0;, 1;1;0;, 1;-1;0;;
    2; 3; 0,1,2;, 3; 0,2,3;;
    SkinWeights { "Left"; 2; 0,1; 1.0,1.0; 1,0,0,0,0,1,0,0,0,0,1,0,1,0,0,1;; }
    SkinWeights { "Right"; 3; 1,2,3; 0.5,1.0,1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
    SkinWeights { "Nowhere"; 1; 1; 0.5; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  }
}
)";

TEST_F(ModelLoad, SkinnedPartIsBlendedAndBoundToItsFrames) {
  AnimatedModel* model = Model(std::string(kHeader) + kSkinned);
  ASSERT_EQ(S_OK, model->Load());
  ModelFrame* body = model->Roots->FindFrame("Body");
  ASSERT_NE(nullptr, body);
  ModelMeshPart* part = body->MeshParts;
  ASSERT_NE(nullptr, part);
  ASSERT_NE(nullptr, part->SkinMesh);
  // One bone per SkinWeights block, counting "Nowhere", which names no frame.
  ASSERT_EQ(3u, part->BoneCount);
  EXPECT_EQ(&model->Roots->FindFrame("Left")->Combined, part->BoneMatrices[0]);
  EXPECT_EQ(&model->Roots->FindFrame("Right")->Combined, part->BoneMatrices[1]);
  EXPECT_EQ(nullptr, part->BoneMatrices[2]);  // names no frame
  EXPECT_EQ(&body->Combined, part->FrameMatrix);
  // Left's offset matrix ends in the row 1,0,0,1, so its translation _41 is 1.
  EXPECT_EQ(1.0f, part->BoneOffsetMatrices[0]._41);
  // Every face lies in exactly one combination, and the mesh blends as many
  // matrices as its FVF says.
  ASSERT_NE(nullptr, part->BoneCombinations);
  auto* combos = static_cast<D3DXBONECOMBINATION*>(part->BoneCombinations->GetBufferPointer());
  DWORD faces = 0;
  // The mesh has two faces, so the counts summed over every combination must come to exactly 2.
  for (DWORD i = 0; i < part->SubsetCount; ++i) faces += combos[i].FaceCount;
  EXPECT_EQ(2u, faces);
  DWORD position = part->Mesh->GetFVF() & D3DFVF_POSITION_MASK;
  // D3DFVF_XYZ has no blend weights and blends one matrix. The XYZB codes rise by 2 per weight,
  // and n weights blend n+1 matrices: XYZB1 gives 2, XYZB2 gives 3.
  DWORD expected = position == D3DFVF_XYZ ? 1 : (position - D3DFVF_XYZB1) / 2 + 2;
  EXPECT_EQ(expected, part->MaxFaceInfluences);
  EXPECT_GE(part->MaxFaceInfluences, 2u);
  EXPECT_EQ(part->SubsetCount, part->SoftwareStart);  // the device blends four matrices
}

// A model whose frames would take more than its file may (here 200,000
// empty frames packed into a few kilobytes) is refused whole, as a missing
// file is, with one line naming it; as many frames as the bytes of a file
// pay for load, packed or not.
TEST_F(ModelLoad, AModelPastWhatItsFileMayTakeIsRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool refused;
  } cases[] = {
      {"packed", hostile::MsZipXFile(hostile::EmptyObjectsXFile(200000, false, false)), true},
      {"few packed", hostile::MsZipXFile(hostile::EmptyObjectsXFile(2000, false, false)), false},
      {"unpacked", [] {
         const std::string text = hostile::EmptyObjectsXFile(20000, false, false);
         return std::vector<uint8_t>(text.begin(), text.end());
       }(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writes an empty file only to get a path; the case's bytes replace it on the next line.
    AnimatedModel* model = Model("");
    WriteFileBytes(model->FilePath, c.file);
    // Captures stderr around Load so the refusal message can be checked.
    testing::internal::CaptureStderr();
    const HRESULT hr = model->Load();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.refused, FAILED(hr));
    EXPECT_EQ(c.refused, model->Roots == nullptr);
    if (c.refused) {
      // The message starts with the model's file path followed by ": refused", and must be a
      // single line.
      EXPECT_NE(std::string::npos, said.find(model->FilePath + ": refused")) << said;
      EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
    }
  }
}

TEST_F(ModelLoad, RealWorldFilesLoadWithoutCrashing) {
  // Skips this test when the external test data folder is not present.
  SKIP_WITHOUT_TESTDATA();
  struct Case {
    const char* file;
    const char* frame;  // a frame the file holds, or null
  } cases[] = {
      {"Testwuson.X", "Wuson"},
      {"BCN_Epileptic.X", "Torso"},
      {"anim_test.x", "joint2"},
      {"malformed_skinweights_oob.x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A local model per case, sharing the fixture's device, so no state carries over from one file
    // to the next.
    AnimatedModel model("unused.x", &device_);
    model.FilePath = TestDataFolder() + "/xfile/" + c.file;
    HRESULT hr = model.Load();
    // For the malformed file only the absence of a crash is checked; its result is not examined.
    if (c.frame) {
      EXPECT_EQ(S_OK, hr);
      ASSERT_NE(nullptr, model.Roots);
      EXPECT_NE(nullptr, model.Roots->FindFrame(c.frame));
      // Posing and the sphere run over what was loaded.
      model.AdvanceTime(0.5f);
      EXPECT_TRUE(std::isfinite(model.Roots->Radius));
    }
  }
}

}  // namespace
