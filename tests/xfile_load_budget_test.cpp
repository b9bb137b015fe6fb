// What reading a .x file may cost: objects kept at a few dozen bytes each,
// references found through an index, and files past their budget refused
// whole with a line naming them.
#include <gtest/gtest.h>

#include <dxfile.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/xfile/LoadBudget.h"
#include "platform/xfile/XFileDocument.h"
#include "tests/support/FileContents.h"
#include "tests/support/HostileXFiles.h"
#include "tests/support/TempFolder.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Opens a file or memory with the standard templates; the enumeration (or
// null) and the result.
struct Opened {
  IDirectXFile* file = nullptr;
  IDirectXFileEnumObject* objects = nullptr;
  HRESULT result = E_FAIL;

  explicit Opened(const std::vector<uint8_t>& bytes) : memory_(bytes) {
    Start();
    DXFILELOADMEMORY source{memory_.data(), DWORD(memory_.size())};
    result = file->CreateEnumObject(&source, DXFILELOAD_FROMMEMORY, &objects);
  }
  explicit Opened(const std::string& path) {
    Start();
    result = file->CreateEnumObject((void*)path.c_str(), DXFILELOAD_FROMFILE, &objects);
  }
  ~Opened() {
    if (objects) objects->Release();
    file->Release();
  }

 private:
  void Start() {
    EXPECT_EQ(DXFILE_OK, DirectXFileCreate(&file));
    EXPECT_EQ(DXFILE_OK, file->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES));
  }
  std::vector<uint8_t> memory_;
};

// Empty frames cost the reader their record in its arena, not a heap block
// and a few containers each: tens of bytes an object, in every form.
TEST(XFileLoadBudget, SmallObjectsCostTheirRecordAndLittleMore) {
  constexpr size_t kObjects = 20000;
  for (bool binary : {false, true})
    for (bool nested : {false, true}) {
      SCOPED_TRACE(std::string(binary ? "binary" : "text") + (nested ? ", children of one frame" : ", top level"));
      Opened opened(Bytes(hostile::EmptyObjectsXFile(kObjects, binary, nested)));
      ASSERT_EQ(DXFILE_OK, opened.result);
      IDirectXFileData* first = nullptr;
      ASSERT_EQ(DXFILE_OK, opened.objects->GetNextDataObject(&first));
      auto budget = xfile::BudgetOf(first);
      ASSERT_TRUE(budget);
      EXPECT_LE(budget->Held(), kObjects * 100 + 2 * 65536);
      first->Release();
    }
}

// Past its budget a file is refused whole, from disk with one line naming
// it; the same objects within it (uncompressed, so that every object takes
// bytes of the file) are read.
TEST(XFileLoadBudget, FilesPastTheirBudgetAreRefusedWholeAndNamed) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool refused;
  } cases[] = {
      // 40 MB declared by a file of 50 KB: weighed before it is unpacked.
      {"declares_more.x", hostile::ZeroBlocksMsZip(1250, 16 + 40 * 1000 * 1000), true},
      // 400,000 empty frames packed into a few kilobytes.
      {"packed_frames.x", hostile::MsZipXFile(hostile::EmptyObjectsXFile(400000, false, false)), true},
      // 100,000 template declarations packed.
      {"packed_templates.x", hostile::MsZipXFile(hostile::NamesInAnotherCaseXFile(100000, 1, false)), true},
      {"plain_frames.x", Bytes(hostile::EmptyObjectsXFile(400000, false, false)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    WriteFileBytes(path, c.file);
    testing::internal::CaptureStderr();
    Opened opened(path);
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.refused) {
      EXPECT_EQ(DXFILEERR_BADALLOC, opened.result);
      EXPECT_EQ(nullptr, opened.objects);
      EXPECT_NE(std::string::npos, said.find(c.name)) << said;
      EXPECT_NE(std::string::npos, said.find("refused")) << said;
      EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
    } else {
      EXPECT_EQ(DXFILE_OK, opened.result);
      EXPECT_EQ("", said);
    }
  }
}

// Templates that multiply without reading, packed with megabytes of
// separators after them that unpack to room for their arrays: the work is
// weighed against the packed file, not against what it unpacks to.
TEST(XFileLoadBudget, WorkOfAPackedFileIsWeighedAgainstItsBytes) {
  xfile::Document standard;
  const auto* templates = reinterpret_cast<const uint8_t*>(D3DRM_XTEMPLATES);
  ASSERT_EQ(DXFILE_OK, xfile::ParseXFile(templates, D3DRM_XTEMPLATE_BYTES, xfile::TemplateSet(), standard));
  std::string tower = hostile::TowerXFile(hostile::Tower::EmptyTemplateArrays, false);
  tower.append(8 << 20, ';');
  const std::vector<uint8_t> packed = hostile::MsZipXFile(tower);
  xfile::Document doc;
  ASSERT_EQ(DXFILE_OK, xfile::ParseXFile(packed.data(), packed.size(), standard.Templates, doc));
  EXPECT_EQ(DXFILEERR_PARSEERROR, doc.Error);
  EXPECT_LE(doc.WorkSpent, (uint64_t(16) << 20) + 64 * packed.size() + 4096);
}

// References by name and by id find the first object of that name or id in
// file order, through an index: resolving each of thousands looks at a
// handful of entries, not at every object.
TEST(XFileLoadBudget, ReferencesResolveThroughAnIndex) {
  xfile::Document standard;
  const auto* templates = reinterpret_cast<const uint8_t*>(D3DRM_XTEMPLATES);
  ASSERT_EQ(DXFILE_OK, xfile::ParseXFile(templates, D3DRM_XTEMPLATE_BYTES, xfile::TemplateSet(), standard));
  constexpr uint32_t kMaterials = 4000;
  for (bool byId : {false, true}) {
    SCOPED_TRACE(byId ? "by id" : "by name");
    const std::string text = hostile::MaterialsByReferenceXFile(kMaterials, true, byId);
    xfile::Document doc;
    ASSERT_EQ(DXFILE_OK, xfile::ParseXFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                           standard.Templates, doc));
    ASSERT_EQ(DXFILE_OK, doc.Error);
    for (uint32_t i = 0; i < kMaterials; ++i) {
      const GUID id{i, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
      const xfile::DataNode* found = byId ? doc.FindById(id) : doc.FindByName("m" + std::to_string(i));
      ASSERT_NE(nullptr, found) << i;
      EXPECT_EQ("m" + std::to_string(i), found->Name);
    }
    EXPECT_LE(doc.LookupSteps(), kMaterials * 16);
  }
  // Of many objects with one name and id, among others, the first in file
  // order.
  std::string twice =
      "xof 0302txt 0032\nFrame outer { Frame twin <00000007-0000-0000-0000-000000000000> { } }\n"
      "Frame twin <00000007-0000-0000-0000-000000000000> { Frame inner { } }\n"
      "Mesh { 1; 0;0;0;; 1; 3;0,0,0;; MeshMaterialList { 1; 1; 0;; {twin} {<00000007-0000-0000-0000-000000000000>} } }\n";
  for (int i = 0; i < 300; ++i)
    twice += "Frame twin <00000007-0000-0000-0000-000000000000> { Frame later" + std::to_string(i) + " { } }\n" +
             "Frame f" + std::to_string(i) + " <0000000" + std::to_string(i % 10) + "-0000-0000-0000-000000000000> { }\n";
  xfile::Document doc;
  ASSERT_EQ(DXFILE_OK, xfile::ParseXFile(reinterpret_cast<const uint8_t*>(twice.data()), twice.size(),
                                         standard.Templates, doc));
  const xfile::DataNode* byName = doc.FindByName("twin");
  ASSERT_NE(nullptr, byName);
  EXPECT_EQ(nullptr, byName->FirstChild);  // the one inside "outer"
  EXPECT_EQ(byName, doc.FindById(GUID{7, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}));
}

}  // namespace
