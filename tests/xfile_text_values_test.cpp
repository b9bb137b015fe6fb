// Values in the text form: every spelling of a number reads as the C
// library reads it, whatever path the reader takes for it; things that
// only look like numbers stop the file; strings keep their escapes apart.
#include <gtest/gtest.h>

#include <dxfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks how the text form of the X file reader turns values into data bytes. Each test adds the
// three templates below to the front of one data object, opens the result from memory through
// Opened, and inspects the bytes of the first data object. Doubles are compared bit for bit with
// strtod. Malformed words and out-of-range integers must make enumeration fail. Strings come back
// as pointers. One test also registers the templates directly and runs the integer checks on
// hand-built binary files.
const char* kTemplates =
    "xof 0303txt 0032\n"
    "template Values { <11111111-2222-3333-4444-555555555555> DWORD n; array DOUBLE v[n]; }\n"
    "template Names { <11111111-2222-3333-4444-666666666666> STRING a; STRING b; DWORD after; }\n"
    "template Counts { <11111111-2222-3333-4444-777777777777> DWORD d; WORD w; }\n";

struct Opened {
  IDirectXFile* file = nullptr;
  IDirectXFileEnumObject* objects = nullptr;
  std::string text;
  explicit Opened(const std::string& body) : text(kTemplates + body) {
    EXPECT_EQ(DXFILE_OK, DirectXFileCreate(&file));
    // The memory descriptor points into text, which is a member, so it stays valid while objects
    // exists; the destructor releases objects before the members are destroyed.
    DXFILELOADMEMORY memory{(void*)text.data(), DWORD(text.size())};
    EXPECT_EQ(DXFILE_OK, file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &objects));
  }
  ~Opened() {
    // objects stays null when CreateEnumObject failed; the EXPECT above records that failure
    // without stopping the test.
    if (objects) objects->Release();
    file->Release();
  }
  // The first object's data, or empty with the enumeration's error.
  std::vector<uint8_t> FirstData(HRESULT* error = nullptr) {
    IDirectXFileData* d = nullptr;
    // A failed open leaves objects null and is reported as E_FAIL, so callers see a failure either
    // way.
    HRESULT hr = objects ? objects->GetNextDataObject(&d) : E_FAIL;
    if (error) *error = hr;
    if (FAILED(hr)) return {};
    DWORD size = 0;
    void* p = nullptr;
    d->GetData(nullptr, &size, &p);
    // The bytes are copied into the vector before d is released, so the result no longer depends
    // on p.
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size);
    d->Release();
    return bytes;
  }
};

TEST(XFileTextValues, EverySpellingReadsAsTheCLibraryReadsIt) {
  const std::vector<std::string> spellings = {
      "0.1", "-0.000000", "1.750000", "+2.5", ".5", "5.", "-123456.789012", "7",
      "0.30000000000000004441",       // more digits than a 64-bit integer holds
      "9007199254740993",             // above 2^53: rounds
      "0.0000000000000000000000001",  // more decimals than powers of ten are exact
      "1e3", "-2.5E-3", "4294967296.5", "-0"};
  // Builds text like "Values { 15;" followed by each spelling on its own line, with commas between
  // them and ";;" after the last one.
  std::string body = "Values { " + std::to_string(spellings.size()) + ";\n";
  for (size_t i = 0; i < spellings.size(); ++i) body += spellings[i] + (i + 1 < spellings.size() ? ",\n" : ";;\n");
  body += "}\n";
  Opened x(body);
  std::vector<uint8_t> data = x.FirstData();
  // 4 bytes for the DWORD count n, then 8 per double: 15 spellings give 124 bytes.
  ASSERT_EQ(4 + 8 * spellings.size(), data.size());
  for (size_t i = 0; i < spellings.size(); ++i) {
    double read, expected = std::strtod(spellings[i].c_str(), nullptr);
    std::memcpy(&read, data.data() + 4 + 8 * i, 8);
    // memcmp rather than == so that "-0" and "-0.000000" must keep their sign bit, and any
    // last-bit rounding difference from strtod shows up.
    EXPECT_EQ(0, std::memcmp(&read, &expected, 8)) << spellings[i] << " read as " << read;
  }
}

TEST(XFileTextValues, CommentsAndSeparatorsBetweenNumbersArePassedOver) {
  // The count 3 is followed by a # comment, and 1.5, 2.5 and -4.25 are separated by runs of commas
  // and semicolons and by // and # comments; only the three numbers may reach the data.
  Opened x("Values { 3; # count\n 1.5 // first\n,,; 2.5 # second\n ;\n -4.25;; }\n");
  std::vector<uint8_t> data = x.FirstData();
  ASSERT_EQ(4u + 24u, data.size());
  double v[3];
  std::memcpy(v, data.data() + 4, 24);
  EXPECT_EQ(1.5, v[0]);
  EXPECT_EQ(2.5, v[1]);
  EXPECT_EQ(-4.25, v[2]);
}

TEST(XFileTextValues, WordsThatOnlyLookLikeNumbersStopTheFile) {
  // Each word replaces the second of two doubles, and the whole enumeration must fail rather than
  // yield data.
  for (const char* word : {"1.2.3", "--1", "1-2", "0x10", "12abc", "-", "."}) {
    Opened x(std::string("Values { 2; 1.0, ") + word + ";; }\n");
    HRESULT error = DXFILE_OK;
    EXPECT_TRUE(x.FirstData(&error).empty()) << word;
    EXPECT_TRUE(FAILED(error)) << word;
  }
}

// A NaN, an infinity or a value beyond 32 bits where the template wants an
// integer is malformed data, in the text form and in a binary float list.
TEST(XFileTextValues, IntegersTakeOnly32BitValues) {
  struct Case {
    const char* value;
    bool reads;
    uint32_t expected;
  } cases[] = {
      {"4294967295", true, 0xFFFFFFFFu}, {"-2147483648", true, 0x80000000u}, {"-1", true, 0xFFFFFFFFu},
      {"2.75", true, 2},                 {"4294967296", false, 0},           {"-2147483649", false, 0},
      {"-nan", false, 0},                {"-inf", false, 0},                 {"+inf", false, 0},
      {"1e300", false, 0},
  };
  // Counts holds a DWORD then a WORD, so a good read is 6 bytes, with the value in d and 7 in w.
  // "-1" wraps to 0xFFFFFFFF and "2.75" becomes 2, while 4294967296 and -2147483649 lie outside
  // both the unsigned and the signed 32-bit range.
  for (const Case& c : cases) {
    Opened x(std::string("Counts { ") + c.value + "; 7; }\n");
    HRESULT error = DXFILE_OK;
    std::vector<uint8_t> data = x.FirstData(&error);
    ASSERT_EQ(c.reads, SUCCEEDED(error)) << c.value;
    if (!c.reads) continue;
    ASSERT_EQ(6u, data.size()) << c.value;
    uint32_t d;
    std::memcpy(&d, data.data(), 4);
    EXPECT_EQ(c.expected, d) << c.value;
  }

  IDirectXFile* file = nullptr;
  ASSERT_EQ(DXFILE_OK, DirectXFileCreate(&file));
  ASSERT_EQ(DXFILE_OK, file->RegisterTemplates((void*)kTemplates, DWORD(std::strlen(kTemplates))));
  // The same rule in the binary form, where the values arrive as a float list: 3.0 must read,
  // while NaN and 1e20, which is beyond 32 bits, must make GetNextDataObject fail.
  for (float first : {3.0f, std::nanf(""), 1e20f}) {
    // Counts { <float list: first, 7> }
    std::string binary = "xof 0302bin 0032";
    // The helpers append raw values in host byte order.
    auto word = [&](uint16_t v) { binary.append(reinterpret_cast<const char*>(&v), 2); };
    auto dword = [&](uint32_t v) { binary.append(reinterpret_cast<const char*>(&v), 4); };
    auto real = [&](float v) { binary.append(reinterpret_cast<const char*>(&v), 4); };
    word(1), dword(6), binary += "Counts";
    word(10);
    word(7), dword(2), real(first), real(7.0f);
    word(11);
    DXFILELOADMEMORY memory{(void*)binary.data(), DWORD(binary.size())};
    IDirectXFileEnumObject* objects = nullptr;
    ASSERT_EQ(DXFILE_OK, file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &objects));
    IDirectXFileData* d = nullptr;
    EXPECT_EQ(first == 3.0f, SUCCEEDED(objects->GetNextDataObject(&d))) << first;
    if (d) d->Release();
    objects->Release();
  }
  file->Release();
}

TEST(XFileTextValues, EscapedStringsNextToEachOtherKeepTheirOwnText) {
  // After C++ unescaping, the file holds two adjacent quoted strings with escaped quotes and an
  // escaped backslash. Each string must lose the escaping backslashes and end at its own closing
  // quote, not at an escaped one.
  Opened x("Names { \"say \\\"hi\\\"\"; \"back\\\\slash\"; 42; }\n");
  IDirectXFileData* d = nullptr;
  ASSERT_EQ(DXFILE_OK, x.objects->GetNextDataObject(&d));
  DWORD size = 0;
  void* p = nullptr;
  ASSERT_EQ(DXFILE_OK, d->GetData(nullptr, &size, &p));
  // Each STRING member is stored as a char pointer, followed by the 4-byte DWORD after.
  ASSERT_EQ(2 * sizeof(char*) + 4, size);
  const char* strings[2];
  std::memcpy(strings, p, sizeof strings);
  EXPECT_STREQ("say \"hi\"", strings[0]);
  EXPECT_STREQ("back\\slash", strings[1]);
  DWORD after;
  std::memcpy(&after, static_cast<char*>(p) + 2 * sizeof(char*), 4);
  EXPECT_EQ(42u, after);
  d->Release();
}

}  // namespace
