// Media-file lookup, registry values, text conversions and GUID text.
#include <gtest/gtest.h>

#include <string>

#include "app/AppUtil.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(GuidText, RoundTripsAndRejectsMalformedText) {
  const GUID guid = {0x0A1B2C3D, 0x00E5, 0xF607, {0x18, 0x29, 0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x8F}};
  // 39 bytes hold the 38-character braced form plus its terminator, so a 38-byte buffer below must
  // be refused.
  char text[39];
  ASSERT_TRUE(GuidToText(guid, text, sizeof text));
  // The text is uppercase hex in groups of 8-4-4-4-12, with Data4 split into 2 and 6 bytes.
  EXPECT_STREQ(text, "{0A1B2C3D-00E5-F607-1829-3A4B5C6D7E8F}");
  GUID back{};
  ASSERT_TRUE(TextToGuid(text, &back));
  EXPECT_EQ(back, guid);
  // Parsing also accepts lowercase hex.
  ASSERT_TRUE(TextToGuid("{a1b2c3d4-e5f6-0708-090a-0b0c0d0e0f10}", &back));
  EXPECT_EQ(back.Data1, 0xA1B2C3D4u);
  EXPECT_EQ(back.Data4[7], 0x10);

  char tooSmall[38];
  EXPECT_FALSE(GuidToText(guid, tooSmall, sizeof tooSmall));
  // Rejected inputs: empty text, bare braces, missing braces, too few digits, and non-hex
  // characters.
  for (const char* bad : {"", "{}", "0A1B2C3D-00E5-F607-1829-3A4B5C6D7E8F", "{0A1B2C3D-00E5-F607-1829-3A4B5C}",
                          "{ZZ1B2C3D-00E5-F607-1829-3A4B5C6D7E8F}"})
    EXPECT_FALSE(TextToGuid(bad, &back)) << bad;
}

TEST(Registry, ReadsFallBackAndWritesFailWithoutARegistry) {
  HKEY key = nullptr;
  // The test requires this open to fail. Every read below must then answer S_FALSE with its
  // default, and every write must fail.
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pelmora", 0, KEY_READ, &key), ERROR_SUCCESS);
  char text[8];
  EXPECT_EQ(ReadRegistryString(key, "Name", text, sizeof text, "fallback text"), S_FALSE);
  EXPECT_STREQ(text, "fallbac");  // cut to the buffer
  DWORD number = 0;
  EXPECT_EQ(ReadRegistryInt(key, "Count", &number, 42), S_FALSE);
  EXPECT_EQ(number, 42u);
  bool flag = false;
  EXPECT_EQ(ReadRegistryBool(key, "Flag", &flag, true), S_FALSE);
  EXPECT_TRUE(flag);
  const GUID fallback = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  GUID guid{};
  EXPECT_EQ(ReadRegistryGuid(key, "Id", &guid, fallback), S_FALSE);
  EXPECT_EQ(guid, fallback);
  EXPECT_TRUE(FAILED(WriteRegistryString(key, "Name", "x")));
  EXPECT_TRUE(FAILED(WriteRegistryInt(key, "Count", 1)));
  EXPECT_TRUE(FAILED(WriteRegistryBool(key, "Flag", false)));
  EXPECT_TRUE(FAILED(WriteRegistryGuid(key, "Id", fallback)));
  EXPECT_STREQ(MediaFolder(), "");
}

// Each test starts with tree.x written into the temporary folder whose path is Root.
class MediaFileTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    Put("tree.x", "xof 0303txt 0032\n");
  }
};

TEST_F(MediaFileTest, FindsTheFileByItsPathOrByItsNameAlone) {
  char path[1024];
  // A bare name present in the folder yields Root, then '/', then the name.
  ASSERT_EQ(LocateMediaFile(path, sizeof path, "tree.x"), S_OK);
  EXPECT_EQ(std::string(path), Root + "/tree.x");
  // A folder that does not exist: the file-name part alone is found here.
  ASSERT_EQ(LocateMediaFile(path, sizeof path, "Meshes\\missing\\tree.x"), S_OK);
  EXPECT_STREQ(path, "tree.x");
  // When nothing is found the result is E_FAIL, and path still holds the bare name.
  EXPECT_EQ(LocateMediaFile(path, sizeof path, "bush.x"), E_FAIL);
  EXPECT_STREQ(path, "bush.x");
}

TEST_F(MediaFileTest, RefusesBadArgumentsAndNamesTooLong) {
  char path[16];
  EXPECT_EQ(LocateMediaFile(nullptr, sizeof path, "tree.x"), E_INVALIDARG);
  EXPECT_EQ(LocateMediaFile(path, sizeof path, nullptr), E_INVALIDARG);
  // A 1100-character name is refused with E_FAIL.
  EXPECT_EQ(LocateMediaFile(path, sizeof path, std::string(1100, 'a').c_str()), E_FAIL);
  // Found, but the full path does not fit the caller's buffer.
  EXPECT_EQ(LocateMediaFile(path, sizeof path, "tree.x"), E_FAIL);
}

TEST(TextConversion, CopiesAreCutToFitAndAlwaysTerminated) {
  WCHAR wide[8];
  // The count is in WCHARs and includes the terminator: 8 fits all seven letters, and 4 keeps
  // three.
  ASSERT_EQ(AnsiToWide(wide, "Pelmora", 8), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), u"Pelmora");
  ASSERT_EQ(AnsiToWide(wide, "Pelmora game", 4), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), u"Pel");
  // A zero count leaves no room even for the terminator, so it is refused.
  EXPECT_EQ(AnsiToWide(wide, "x", 0), E_INVALIDARG);

  // The text mixes ASCII with é and the euro sign; converting to narrow and back must return it
  // unchanged.
  const WCHAR text[] = {'a', 0x00E9, 0x20AC, 'b', 0};
  char narrow[16];
  ASSERT_EQ(WideToAnsi(narrow, text, sizeof narrow), S_OK);
  WCHAR back[8];
  ASSERT_EQ(AnsiToWide(back, narrow, 8), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(back)), std::u16string(u"a\u00E9\u20ACb"));
  // Too small for the euro sign: the cut falls before it, not inside it.
  char small[5];
  ASSERT_EQ(WideToAnsi(small, text, sizeof small), S_OK);
  ASSERT_EQ(AnsiToWide(back, small, 8), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(back)), std::u16string(u"a\u00E9"));
}

TEST(DebugOutput, TraceHandsBackTheResult) {
  // DebugTrace returns the HRESULT it was given, so a caller can return its result directly.
  EXPECT_EQ(DebugTrace("app.cpp", 12, E_OUTOFMEMORY, "no memory"), E_OUTOFMEMORY);
  DebugPrintf("%s %d\n", std::string(2000, 'x').c_str(), 5);  // longer than the buffer: cut, not overrun
}

}  // namespace
