// The .x reader: real files from other exporters in every form, data
// layout, references, and damaged files.
#include <gtest/gtest.h>

#include <dxfile.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/xfile/MsZip.h"
#include "tests/support/FileContents.h"
#include "tests/support/HostileXFiles.h"
#include "tests/support/TestData.h"

namespace {

const std::string kData = TestDataFolder() + "/xfile/";

struct Reader {
  IDirectXFile* file = nullptr;
  Reader() {
    EXPECT_EQ(DXFILE_OK, DirectXFileCreate(&file));
    EXPECT_EQ(DXFILE_OK, file->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES));
  }
  ~Reader() { file->Release(); }

  HRESULT OpenMemory(const std::vector<uint8_t>& bytes, IDirectXFileEnumObject** e) {
    DXFILELOADMEMORY memory{(void*)bytes.data(), DWORD(bytes.size())};
    return file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, e);
  }
  HRESULT OpenText(const std::string& text, IDirectXFileEnumObject** e) {
    text_.assign(text.begin(), text.end());
    return OpenMemory(text_, e);
  }
  std::vector<uint8_t> text_;
};

std::string NameOf(IDirectXFileObject* o) {
  DWORD size = 0;
  EXPECT_EQ(DXFILE_OK, o->GetName(nullptr, &size));
  if (size == 0) return "";
  std::string name(size, '\0');
  EXPECT_EQ(DXFILE_OK, o->GetName(&name[0], &size));
  name.resize(size - 1);
  return name;
}

// A text outline of an object tree: template ids, names, data sizes,
// references by name.
void Outline(IDirectXFileData* d, std::ostream& out, int depth) {
  const GUID* type = nullptr;
  d->GetType(&type);
  DWORD size = 0;
  void* data = nullptr;
  d->GetData(nullptr, &size, &data);
  out << std::string(depth * 2, ' ') << std::hex << type->Data1 << std::dec << " '" << NameOf(d) << "' " << size << "\n";
  IDirectXFileObject* child = nullptr;
  while (SUCCEEDED(d->GetNextObject(&child))) {
    IDirectXFileData* cd = nullptr;
    IDirectXFileDataReference* ref = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, (void**)&cd))) {
      Outline(cd, out, depth + 1);
      cd->Release();
    } else if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, (void**)&ref))) {
      out << std::string(depth * 2 + 2, ' ') << "-> " << NameOf(ref) << "\n";
      ref->Release();
    }
    child->Release();
  }
}

// Enumerates everything; returns the outline and the enumeration's end.
std::string OutlineAll(IDirectXFileEnumObject* e, HRESULT* end = nullptr, int* count = nullptr) {
  std::ostringstream out;
  IDirectXFileData* d = nullptr;
  HRESULT hr;
  int n = 0;
  while (SUCCEEDED(hr = e->GetNextDataObject(&d))) {
    Outline(d, out, 0);
    d->Release();
    ++n;
  }
  if (end) *end = hr;
  if (count) *count = n;
  return out.str();
}

std::vector<float> FirstMeshVertices(IDirectXFileEnumObject* e) {
  std::vector<float> result;
  std::function<bool(IDirectXFileData*)> visit = [&](IDirectXFileData* d) {
    const GUID* type;
    d->GetType(&type);
    if (*type == TID_D3DRMMesh) {
      DWORD size;
      void* p;
      d->GetData(nullptr, &size, &p);
      DWORD n;
      std::memcpy(&n, p, 4);
      result.resize(n * 3);
      std::memcpy(result.data(), (char*)p + 4, n * 12);
      return true;
    }
    IDirectXFileObject* child;
    bool found = false;
    while (!found && SUCCEEDED(d->GetNextObject(&child))) {
      IDirectXFileData* cd;
      if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, (void**)&cd))) {
        found = visit(cd);
        cd->Release();
      }
      child->Release();
    }
    return found;
  };
  IDirectXFileData* d;
  while (result.empty() && SUCCEEDED(e->GetNextDataObject(&d))) {
    visit(d);
    d->Release();
  }
  return result;
}

TEST(XFileReader, CubeInTextBinaryAndCompressedFormsGivesTheSameTree) {
  SKIP_WITHOUT_TESTDATA();
  Reader r;
  std::string outlines[3];
  std::vector<float> vertices[3];
  const char* names[3] = {"test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x"};
  for (int i = 0; i < 3; ++i) {
    IDirectXFileEnumObject* e = nullptr;
    std::string path = kData + names[i];
    ASSERT_EQ(DXFILE_OK, r.file->CreateEnumObject((void*)path.c_str(), DXFILELOAD_FROMFILE, &e)) << names[i];
    HRESULT end;
    outlines[i] = OutlineAll(e, &end);
    EXPECT_EQ(DXFILEERR_NOMOREOBJECTS, end) << names[i];
    e->Release();
    ASSERT_EQ(DXFILE_OK, r.file->CreateEnumObject((void*)path.c_str(), DXFILELOAD_FROMFILE, &e));
    vertices[i] = FirstMeshVertices(e);
    e->Release();
  }
  EXPECT_NE(std::string::npos, outlines[0].find("3d82ab44"));  // a Mesh
  EXPECT_EQ(outlines[0], outlines[1]);
  EXPECT_EQ(outlines[0], outlines[2]);
  ASSERT_FALSE(vertices[0].empty());
  for (int i = 1; i < 3; ++i) {
    ASSERT_EQ(vertices[0].size(), vertices[i].size());
    for (size_t k = 0; k < vertices[0].size(); ++k) EXPECT_NEAR(vertices[0][k], vertices[i][k], 1e-5);
  }
}

TEST(XFileReader, FilesFromOtherExportersReadToTheEnd) {
  SKIP_WITHOUT_TESTDATA();
  Reader r;
  for (const char* name : {"fromtruespace_bin32.x", "test.x", "kwxport_test_cubewithvcolors.x", "Testwuson.X",
                           "BCN_Epileptic.X", "anim_test.x"}) {
    IDirectXFileEnumObject* e = nullptr;
    std::string path = kData + name;
    ASSERT_EQ(DXFILE_OK, r.file->CreateEnumObject((void*)path.c_str(), DXFILELOAD_FROMFILE, &e)) << name;
    HRESULT end;
    int count = 0;
    std::string outline = OutlineAll(e, &end, &count);
    EXPECT_EQ(DXFILEERR_NOMOREOBJECTS, end) << name;
    EXPECT_GT(count, 0) << name;
    EXPECT_NE(std::string::npos, outline.find("3d82ab44")) << name << " has a Mesh";
    e->Release();
  }
}

TEST(XFileReader, WindowsStylePathWithOtherLetterCaseOpens) {
  SKIP_WITHOUT_TESTDATA();
  Reader r;
  std::string path = kData + "TEST_CUBE_TEXT.X";
  for (char& c : path)
    if (c == '/') c = '\\';
  IDirectXFileEnumObject* e = nullptr;
  ASSERT_EQ(DXFILE_OK, r.file->CreateEnumObject((void*)path.c_str(), DXFILELOAD_FROMFILE, &e));
  e->Release();
  std::string missing = kData + "no_such_file.x";
  EXPECT_EQ(DXFILEERR_FILENOTFOUND, r.file->CreateEnumObject((void*)missing.c_str(), DXFILELOAD_FROMFILE, &e));
}

TEST(XFileReader, HeaderErrorsFailTheOpen) {
  Reader r;
  IDirectXFileEnumObject* e = nullptr;
  EXPECT_EQ(DXFILEERR_BADFILETYPE, r.OpenText("hello", &e));
  EXPECT_EQ(DXFILEERR_BADFILETYPE, r.OpenText("xyz 0302txt 0032", &e));
  EXPECT_EQ(DXFILEERR_BADFILEVERSION, r.OpenText("xof 0101txt 0032", &e));
  EXPECT_EQ(DXFILEERR_BADFILECOMPRESSIONTYPE, r.OpenText("xof 0302abc 0032", &e));
  EXPECT_EQ(DXFILEERR_BADFILEFLOATSIZE, r.OpenText("xof 0302txt 0016", &e));
}

const char kSample[] = R"(xof 0302txt 0064
Header { 1; 0; 1; }
Frame Hip {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5.5,6,7,1;; }
  Frame Knee { }
}
AnimationSet Walk {
  Animation {
    { Hip }
    AnimationKey { 0; 2; 0; 4; 1.0, 0.0, 0.0, 0.0;;, 100; 4; 0.5, 0.5, 0.5, 0.5;;; }
  }
}
Mesh Strip {
  3; 0;0;0;, 1;0;0;, 0;1;0;;
  1; 3; 0,1,2;;
  SkinWeights { "Knee"; 2; 0, 2; 0.25, 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  { Missing }
}
)";

TEST(XFileReader, DataFollowsTheTemplateLayoutAndChildrenKeepTheirOrder) {
  Reader r;
  IDirectXFileEnumObject* e = nullptr;
  ASSERT_EQ(DXFILE_OK, r.OpenText(kSample, &e));
  IDirectXFileData* header;
  ASSERT_EQ(DXFILE_OK, e->GetNextDataObject(&header));
  DWORD size;
  void* p;
  ASSERT_EQ(DXFILE_OK, header->GetData(nullptr, &size, &p));
  EXPECT_EQ(8u, size);  // WORD, WORD, DWORD
  EXPECT_EQ(DXFILE_OK, header->GetData("flags", &size, &p));
  EXPECT_EQ(4u, size);
  EXPECT_EQ(1u, *(DWORD*)p);
  EXPECT_EQ(DXFILEERR_BADDATAREFERENCE, header->GetData("nothing", &size, &p));
  DWORD nameSize = 99;
  EXPECT_EQ(DXFILE_OK, header->GetName(nullptr, &nameSize));
  EXPECT_EQ(0u, nameSize);  // unnamed
  header->Release();

  IDirectXFileData* hip;
  ASSERT_EQ(DXFILE_OK, e->GetNextDataObject(&hip));
  EXPECT_EQ("Hip", NameOf(hip));
  IDirectXFileObject* child;
  IDirectXFileData* matrix;
  ASSERT_EQ(DXFILE_OK, hip->GetNextObject(&child));
  ASSERT_EQ(S_OK, child->QueryInterface(IID_IDirectXFileData, (void**)&matrix));
  child->Release();
  const GUID* type;
  matrix->GetType(&type);
  EXPECT_EQ(TID_D3DRMFrameTransformMatrix, *type);
  ASSERT_EQ(DXFILE_OK, matrix->GetData(nullptr, &size, &p));
  ASSERT_EQ(64u, size);  // floats stay 32-bit although the file says 0064
  EXPECT_FLOAT_EQ(5.5f, ((float*)p)[12]);
  matrix->Release();
  hip->Release();

  IDirectXFileData* set;
  ASSERT_EQ(DXFILE_OK, e->GetNextDataObject(&set));
  IDirectXFileData* anim;
  ASSERT_EQ(DXFILE_OK, set->GetNextObject(&child));
  ASSERT_EQ(S_OK, child->QueryInterface(IID_IDirectXFileData, (void**)&anim));
  child->Release();
  IDirectXFileDataReference* ref;
  ASSERT_EQ(DXFILE_OK, anim->GetNextObject(&child));
  EXPECT_EQ(E_NOINTERFACE, child->QueryInterface(IID_IDirectXFileData, (void**)&matrix));
  ASSERT_EQ(S_OK, child->QueryInterface(IID_IDirectXFileDataReference, (void**)&ref));
  child->Release();
  IDirectXFileData* target;
  ASSERT_EQ(DXFILE_OK, ref->Resolve(&target));
  EXPECT_EQ("Hip", NameOf(target));
  target->GetType(&type);
  EXPECT_EQ(TID_D3DRMFrame, *type);
  target->Release();
  ref->Release();
  IDirectXFileData* key;
  ASSERT_EQ(DXFILE_OK, anim->GetNextObject(&child));
  ASSERT_EQ(S_OK, child->QueryInterface(IID_IDirectXFileData, (void**)&key));
  child->Release();
  ASSERT_EQ(DXFILE_OK, key->GetData(nullptr, &size, &p));
  // type, count, then per key: time, value count, values.
  ASSERT_EQ(8u + 2 * (8 + 16), size);
  const DWORD* words = (const DWORD*)p;
  EXPECT_EQ(0u, words[0]);
  EXPECT_EQ(2u, words[1]);
  EXPECT_EQ(100u, words[8]);
  EXPECT_EQ(4u, words[9]);
  EXPECT_FLOAT_EQ(0.5f, ((const float*)p)[10]);
  EXPECT_EQ(DXFILEERR_NOMOREOBJECTS, anim->GetNextObject(&child));
  key->Release();
  anim->Release();
  set->Release();

  IDirectXFileData* mesh;
  ASSERT_EQ(DXFILE_OK, e->GetNextDataObject(&mesh));
  ASSERT_EQ(DXFILE_OK, mesh->GetData(nullptr, &size, &p));
  EXPECT_EQ(4u + 36 + 4 + 4 + 12, size);
  IDirectXFileData* skin;
  ASSERT_EQ(DXFILE_OK, mesh->GetNextObject(&child));
  ASSERT_EQ(S_OK, child->QueryInterface(IID_IDirectXFileData, (void**)&skin));
  child->Release();
  ASSERT_EQ(DXFILE_OK, skin->GetData(nullptr, &size, &p));
  ASSERT_EQ(sizeof(char*) + 4 + 8 + 8 + 64, size);
  const char* bone;
  std::memcpy(&bone, p, sizeof bone);
  EXPECT_STREQ("Knee", bone);
  skin->Release();
  ASSERT_EQ(DXFILE_OK, mesh->GetNextObject(&child));
  ASSERT_EQ(S_OK, child->QueryInterface(IID_IDirectXFileDataReference, (void**)&ref));
  child->Release();
  EXPECT_EQ(DXFILEERR_BADDATAREFERENCE, ref->Resolve(&target));
  EXPECT_EQ(nullptr, target);
  ref->Release();
  mesh->Release();
  IDirectXFileData* none;
  EXPECT_EQ(DXFILEERR_NOMOREOBJECTS, e->GetNextDataObject(&none));
  e->Release();
}

// Binary tokens, written by hand: a FrameTransformMatrix with a 64-bit
// float list.
std::vector<uint8_t> BinaryMatrixFile() {
  std::vector<uint8_t> b;
  auto bytes = [&](const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
  auto word = [&](uint16_t w) { bytes(&w, 2); };
  auto dword = [&](uint32_t d) { bytes(&d, 4); };
  bytes("xof 0303bin 0064", 16);
  word(1);  // NAME
  dword(20);
  bytes("FrameTransformMatrix", 20);
  word(10);  // {
  word(7);   // FLOAT_LIST
  dword(16);
  for (int i = 0; i < 16; ++i) {
    double v = i * 0.5;
    bytes(&v, 8);
  }
  word(11);  // }
  return b;
}

TEST(XFileReader, BinaryDoublesAreDeliveredAsFloats) {
  Reader r;
  std::vector<uint8_t> file = BinaryMatrixFile();
  IDirectXFileEnumObject* e;
  ASSERT_EQ(DXFILE_OK, r.OpenMemory(file, &e));
  IDirectXFileData* d;
  ASSERT_EQ(DXFILE_OK, e->GetNextDataObject(&d));
  DWORD size;
  void* p;
  ASSERT_EQ(DXFILE_OK, d->GetData(nullptr, &size, &p));
  ASSERT_EQ(64u, size);
  EXPECT_FLOAT_EQ(7.5f, ((float*)p)[15]);
  d->Release();
  e->Release();
}

TEST(XFileReader, DamagedFilesEndWithAnErrorAndKeepWhatWasRead) {
  Reader r;
  struct Case {
    const char* name;
    std::string text;
    int objects;  // read before the error
  } cases[] = {
      {"unclosed object", "xof 0302txt 0032\nHeader{1;0;1;}\nFrame A { Frame B {", 1},
      {"count larger than the data", "xof 0302txt 0032\nHeader{1;0;1;}\nMesh { 4000000000; 1;2;3;; 0;; }", 1},
      {"missing member", "xof 0302txt 0032\nHeader{1;0;1;}\nHeader{1;}", 1},
      {"bad token", "xof 0302txt 0032\nHeader{1;0;1;} } Header{1;0;1;}", 1},
      {"bad guid", "xof 0302txt 0032\ntemplate T { <zz> }", 0},
      {"unterminated string", "xof 0302txt 0032\nTextureFilename { \"abc", 0},
  };
  for (const Case& c : cases) {
    IDirectXFileEnumObject* e;
    ASSERT_EQ(DXFILE_OK, r.OpenText(c.text, &e)) << c.name;
    HRESULT end;
    int count;
    OutlineAll(e, &end, &count);
    EXPECT_EQ(c.objects, count) << c.name;
    EXPECT_TRUE(FAILED(end) && end != DXFILEERR_NOMOREOBJECTS) << c.name;
    e->Release();
  }
}

// Templates whose instances read nothing, nested so that one object stands
// for 10^15 of them: refused as malformed, not walked. A shallow tower of
// the same kind still reads.
TEST(XFileReader, TemplatesThatMultiplyWithoutReadingAreMalformed) {
  Reader r;
  for (const hostile::TowerCase& c : hostile::TowerCases(false)) {
    SCOPED_TRACE(c.What);
    IDirectXFileEnumObject* e;
    ASSERT_EQ(DXFILE_OK, r.OpenText(c.File, &e));
    IDirectXFileData* d = nullptr;
    EXPECT_EQ(c.Shallow ? DXFILE_OK : DXFILEERR_PARSEERROR, e->GetNextDataObject(&d));
    if (d) d->Release();
    e->Release();
  }
}

// Compressed bodies: blocks past the declared size are not inflated, and a
// declared size beyond any model is not read at all.
TEST(XFileReader, CompressedBodiesStopAtTheirDeclaredSize) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool whole;
    size_t inflated;
  } cases[] = {
      {"4 blocks as declared", hostile::ZeroBlocksMsZip(4, 16 + 4 * 32768), true, 4 * 32768},
      {"2000 blocks declaring 2", hostile::ZeroBlocksMsZip(2000, 16 + 2 * 32768), false, 2 * 32768},
      {"declared within a block", hostile::ZeroBlocksMsZip(3, 16 + 40000), false, 32768},
      {"declared beyond any model", hostile::ZeroBlocksMsZip(3, 0xFFFFFFFFu), false, 0},
      {"declared smaller than the header", hostile::ZeroBlocksMsZip(3, 15), false, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(c.whole, xfile::InflateMsZip(c.file.data() + 16, c.file.size() - 16, out)) << c.what;
    EXPECT_EQ(c.inflated, out.size()) << c.what;
    EXPECT_LE(out.capacity(), std::max<size_t>(c.inflated, 16 * c.file.size())) << c.what;
  }
}

TEST(XFileReader, MalformedFilesFromOtherProjectsFailCleanly) {
  SKIP_WITHOUT_TESTDATA();
  Reader r;
  IDirectXFileEnumObject* e;
  std::string path = kData + "malformed_compressed_token.x";
  HRESULT hr = r.file->CreateEnumObject((void*)path.c_str(), DXFILELOAD_FROMFILE, &e);
  if (SUCCEEDED(hr)) {
    HRESULT end;
    OutlineAll(e, &end);
    EXPECT_NE(DXFILEERR_NOMOREOBJECTS, end);
    e->Release();
  }
  // Out-of-range skin weights are a matter for the mesh loader; the file
  // itself is well formed.
  path = kData + "malformed_skinweights_oob.x";
  ASSERT_EQ(DXFILE_OK, r.file->CreateEnumObject((void*)path.c_str(), DXFILELOAD_FROMFILE, &e));
  OutlineAll(e);
  e->Release();
}

// Every prefix and a spread of single-byte corruptions of the three cube
// files: the reader must stop cleanly (the sanitizers watch the reads).
TEST(XFileReader, TruncatedAndCorruptedFilesNeverOverrun) {
  SKIP_WITHOUT_TESTDATA();
  Reader r;
  for (const char* name : {"test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x"}) {
    std::vector<uint8_t> whole = ReadFileBytes(kData + name);
    ASSERT_FALSE(whole.empty());
    for (size_t cut = 0; cut < whole.size(); cut += (cut < 64 ? 1 : 7)) {
      std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
      IDirectXFileEnumObject* e;
      if (SUCCEEDED(r.OpenMemory(part, &e))) {
        HRESULT end;
        OutlineAll(e, &end);
        // A cut text or binary file may end between two objects; a
        // compressed one always falls short of its declared size.
        if (cut > 16 && std::strstr(name, "compressed")) {
          EXPECT_NE(DXFILEERR_NOMOREOBJECTS, end) << name << " cut at " << cut;
        }
        e->Release();
      }
    }
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
      std::vector<uint8_t> bad = whole;
      seed = seed * 1664525u + 1013904223u;
      size_t at = 16 + seed % (bad.size() - 16);
      bad[at] = uint8_t(seed >> 24);
      IDirectXFileEnumObject* e;
      if (SUCCEEDED(r.OpenMemory(bad, &e))) {
        OutlineAll(e);
        e->Release();
      }
    }
  }
}

// A file may not give a standard template another layout: loaders read
// strings out of the data as pointers.
TEST(XFileReader, StandardTemplatesKeepTheirLayout) {
  Reader r;
  const char* texts[] = {
      "xof 0302txt 0032\ntemplate TextureFilename { <A42790E1-7810-11cf-8F52-0040333594A3> DWORD f; DWORD g; }\n"
      "TextureFilename { 4096; 8192; }",
      "xof 0302txt 0032\ntemplate Renamed { <A42790E1-7810-11cf-8F52-0040333594A3> DWORD f; DWORD g; }\n"
      "Renamed { 4096; 8192; }",
  };
  for (const char* text : texts) {
    IDirectXFileEnumObject* e;
    ASSERT_EQ(DXFILE_OK, r.OpenText(text, &e));
    IDirectXFileData* d = nullptr;
    EXPECT_EQ(DXFILEERR_PARSEERROR, e->GetNextDataObject(&d)) << text;
    EXPECT_EQ(nullptr, d);
    e->Release();
  }
  // Declared the standard way, it reads as usual, under either name.
  IDirectXFileEnumObject* e;
  ASSERT_EQ(DXFILE_OK, r.OpenText("xof 0302txt 0032\ntemplate Renamed { <A42790E1-7810-11cf-8F52-0040333594A3> "
                                  "STRING name; }\nRenamed { \"a.tga\"; }",
                                  &e));
  IDirectXFileData* d;
  ASSERT_EQ(DXFILE_OK, e->GetNextDataObject(&d));
  const GUID* type;
  d->GetType(&type);
  EXPECT_EQ(TID_D3DRMTextureFilename, *type);
  DWORD size;
  void* p;
  d->GetData(nullptr, &size, &p);
  const char* name;
  std::memcpy(&name, p, sizeof name);
  EXPECT_STREQ("a.tga", name);
  d->Release();
  e->Release();
}

TEST(XFileReader, FilesWithoutTemplateDeclarationsNeedTheRegisteredOnes) {
  IDirectXFile* bare;
  ASSERT_EQ(DXFILE_OK, DirectXFileCreate(&bare));
  std::string text = "xof 0302txt 0032\nFrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }";
  DXFILELOADMEMORY memory{(void*)text.data(), DWORD(text.size())};
  IDirectXFileEnumObject* e;
  IDirectXFileData* d;
  ASSERT_EQ(DXFILE_OK, bare->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &e));
  EXPECT_TRUE(FAILED(e->GetNextDataObject(&d)));  // unknown template: passed over
  e->Release();
  ASSERT_EQ(DXFILE_OK, bare->RegisterTemplates((void*)D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES));
  ASSERT_EQ(DXFILE_OK, bare->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &e));
  ASSERT_EQ(DXFILE_OK, e->GetNextDataObject(&d));
  d->Release();
  e->Release();
  const char broken[] = "xof 0302txt 0032\ntemplate X { <3D82AB43-62DA-11cf-AB39-0020AF71E433> array DWORD a; }";
  EXPECT_EQ(DXFILEERR_PARSEERROR, bare->RegisterTemplates((void*)broken, sizeof broken - 1));
  bare->Release();
}

}  // namespace
