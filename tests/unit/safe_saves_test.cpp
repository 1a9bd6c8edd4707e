// The XML object's files as a game relies on them: a save that fails (at any step of the
// platform's replacing write, through its test hook) keeps the old file byte for byte and records
// error 19 for "On Error"; UTF-16 files load like their UTF-8 text and declare it, files in no
// encoding the object reads are error 20; key material is wiped.
#include "support/test_support.h"
#include "support/fake_host.h"

#include "platform/whole_file.h"
#include "xml_object/blowfish.h"
#include "xml_object/encrypted_file_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Kestrune::Platform::WriteStep;
using QuilletTest::MakeTempDir;
using QuilletTest::ReadFile;
using QuilletTest::WriteFile;
using QuilletTest::FakeHost;

std::u16string U16(const std::string& text) {
  return QuilletTest::U16(text);
}
std::string U8(const char16_t* text) {
  return QuilletTest::U8(text);
}

std::set<std::string> NamesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(dir)))
    names.insert(entry.path().filename().u8string());
  return names;
}

class SafeSavesTest : public ::testing::Test {
 protected:
  void TearDown() override { Kestrune::Platform::InjectWriteFaultForTesting(WriteStep::None); }
  const std::string dir = MakeTempDir("safe-saves");
};

// Both save actions, failing at every step of the write: the old file stays byte for byte with
// no temporary file beside it, the error is 19 without a position, "On Error" fires in the next
// frame, and nothing else of the object changes.
TEST_F(SafeSavesTest, AFailedSaveKeepsTheOldFileAndRecordsError19) {
  struct Step {
    const char* name;
    WriteStep step;
    size_t bytesBeforeFailure;
  } steps[] = {
      {"folder cannot be written", WriteStep::Create, 0},
      {"disk full part way", WriteStep::Write, 10},
      {"flush fails", WriteStep::Flush, 0},
      {"file locked", WriteStep::Replace, 0},
  };
  using Save = void (Extension::*)(const char16_t*);
  struct Action {
    const char* name;
    Save save;
  } actions[] = {{"Save File", &Extension::SaveFile}, {"Save Encrypted File", &Extension::SaveEncryptedFile}};

  FakeHost host("<save level=\"2\"><hero hp=\"30\"/></save>");
  Extension& x = host.object();
  int errorsRaised = 0;
  host.onEvent = [&](int condition) { errorsRaised += condition == 6 && x.OnError(); };
  const std::u16string path = U16(dir + "/progress.sav");
  const std::string old = "old progress, kept byte for byte\r\n\x00\xff";
  x.LoadFile(U16(dir + "/named.xml").c_str());  // a file name and a load flag to keep
  x.Parse(u"<save level=\"2\"><hero hp=\"30\"/></save>");
  x.FirstChild();
  const TiXmlNode* cursor = x.currentNode;

  for (const Action& action : actions) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(action.name) + ": " + step.name);
      WriteFile(dir + "/progress.sav", old);
      Kestrune::Platform::InjectWriteFaultForTesting(step.step, step.bytesBeforeFailure);
      (x.*action.save)(path.c_str());
      Kestrune::Platform::InjectWriteFaultForTesting(WriteStep::None);

      EXPECT_EQ(ReadFile(dir + "/progress.sav"), old);
      EXPECT_EQ(NamesIn(dir), std::set<std::string>{"progress.sav"});
      EXPECT_EQ(x.GetErrorID(), 19);
      EXPECT_EQ(U8(x.GetErrorStr()), "Failed to save file");
      EXPECT_EQ(x.GetErrorRow(), 0);
      EXPECT_EQ(x.GetErrorColumn(), 0);
      EXPECT_EQ(x.currentNode, cursor);
      EXPECT_FALSE(x.LoadSuccessful());
      EXPECT_EQ(U8(x.GetDocText()), "<save level=\"2\"><hero hp=\"30\" /></save>");
      errorsRaised = 0;
      host.Frame();
      EXPECT_EQ(errorsRaised, 1);
      x.ClearError();
      host.Frame();
      EXPECT_EQ(errorsRaised, 1);
    }
  }
  // Without the fault the same saves replace the file and record nothing.
  x.SaveFile(path.c_str());
  EXPECT_EQ(x.GetErrorID(), 0);
  EXPECT_EQ(ReadFile(dir + "/progress.sav").rfind("<save level=\"2\">", 0), 0u);
  x.SaveEncryptedFile(path.c_str());
  EXPECT_EQ(x.GetErrorID(), 0);
  EXPECT_EQ(ReadFile(dir + "/progress.sav").size(), 40u);  // 38 bytes of compact text, padded to 40
  EXPECT_EQ(NamesIn(dir), std::set<std::string>{"progress.sav"});
}

// Error 19 follows the rules of every other error: recorded only while nothing is recorded,
// cleared by "Clear Error" and by the start of every parse, never replaced by a failed open.
TEST_F(SafeSavesTest, ASaveFailureKeepsTheFirstErrorRule) {
  FakeHost host("<a/>");
  Extension& x = host.object();
  const std::u16string unwritable = U16(dir + "/no such folder/x.xml");

  x.Parse(u"<broken");
  const int parseFault = x.GetErrorID();
  ASSERT_NE(parseFault, 0);
  x.SaveFile(unwritable.c_str());
  EXPECT_EQ(x.GetErrorID(), parseFault);

  x.ClearError();
  x.SaveFile(unwritable.c_str());
  EXPECT_EQ(x.GetErrorID(), 19);
  x.LoadFile(U16(dir + "/missing.xml").c_str());
  EXPECT_EQ(x.GetErrorID(), 19);
  EXPECT_FALSE(x.LoadSuccessful());

  x.Parse(u"<fine/>");
  EXPECT_EQ(x.GetErrorID(), 0);
  x.SaveEncryptedFile(unwritable.c_str());
  EXPECT_EQ(x.GetErrorID(), 19);
  WriteFile(dir + "/good.xml", "<good/>");
  x.LoadFile(U16(dir + "/good.xml").c_str());  // a load that parses starts with a clear record
  EXPECT_EQ(x.GetErrorID(), 0);
  EXPECT_TRUE(x.LoadSuccessful());
}

// What many Windows editors save as "Unicode": UTF-16 with a byte-order mark, in either order,
// with or without a declaration (whatever encoding it names), and with CR LF line ends; and
// UTF-16 without a mark, which XML recognises by the "<?" its declaration starts with. The
// document is UTF-8 from then on, and its declaration says so.
TEST_F(SafeSavesTest, Utf16FilesLoadAsTheirText) {
  auto utf16 = [](const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (char16_t unit : text) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  const std::u16string withDeclaration =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<save name=\"\u00c5sa \U0001F600\">caf\u00e9</save>\r\n";
  const std::u16string withoutDeclaration = u"\uFEFF<list>\r\n<item>\u65e5\u672c</item>\r\n</list>";
  const std::string declaredUtf8 =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><save name=\"\xc3\x85sa \xf0\x9f\x98\x80\">caf\xc3\xa9</save>";
  struct Case {
    const char* name;
    std::string bytes;
    std::string docText;
  } cases[] = {
      {"LE with declaration", utf16(u"\uFEFF" + withDeclaration, false), declaredUtf8},
      {"BE with declaration", utf16(u"\uFEFF" + withDeclaration, true), declaredUtf8},
      {"LE without mark", utf16(withDeclaration, false), declaredUtf8},
      {"BE without mark", utf16(withDeclaration, true), declaredUtf8},
      {"without mark, a declaration without encoding", utf16(u"<?xml version='1.0'?><a>\u00e9</a>", false),
       "<?xml version=\"1.0\" ?><a>\xc3\xa9</a>"},
      {"without mark, the declaration naming UCS-2", utf16(u"<?xml version='1.0' encoding='ucs-2'?><a/>", true),
       "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><a />"},
      {"LE without declaration", utf16(withoutDeclaration, false),
       "<list><item>\xe6\x97\xa5\xe6\x9c\xac</item></list>"},
      {"BE without declaration", utf16(withoutDeclaration, true), "<list><item>\xe6\x97\xa5\xe6\x9c\xac</item></list>"},
      // Ill-formed UTF-16 is replaced, as the object replaces other ill-formed text: a lone
      // surrogate, and an odd last byte (half a code unit, after the document's end).
      {"lone surrogate", utf16(u"\uFEFF<a>x\xD800y</a>", false), "<a>x\xef\xbf\xbdy</a>"},
      {"odd last byte", utf16(u"\uFEFF<a/>", false) + "<", "<a />"},
      {"odd last byte without mark", utf16(u"<?xml version='1.0'?><a/>", false) + "<", "<?xml version=\"1.0\" ?><a />"},
  };
  FakeHost host(" ");
  Extension& x = host.object();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir + "/unicode.xml", c.bytes);
    x.LoadFile(U16(dir + "/unicode.xml").c_str());
    EXPECT_TRUE(x.LoadSuccessful());
    EXPECT_EQ(x.GetErrorID(), 0);
    EXPECT_EQ(U8(x.GetDocText()), c.docText);
  }

  // Saved, the document is UTF-8 bytes under a declaration that says UTF-8.
  WriteFile(dir + "/unicode.xml", utf16(withDeclaration, false));
  x.LoadFile(U16(dir + "/unicode.xml").c_str());
  x.SaveFile(U16(dir + "/saved.xml").c_str());
  EXPECT_EQ(ReadFile(dir + "/saved.xml").rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0), 0u);
  // Text that arrives as UTF-16 from the game keeps the declaration it was given.
  x.Parse(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>");
  EXPECT_EQ(U8(x.GetDocText()), "<?xml version=\"1.0\" encoding=\"UTF-16\" ?><a />");
}

// Files that are neither 8-bit text nor UTF-16 by XML's rule for detecting encodings: TinyXML
// would read them up to their first zero byte as an empty document or a stray "<>" without a
// word. They are error 20, without a position, and leave the document empty.
TEST_F(SafeSavesTest, FilesInNoEncodingTheObjectReadsAreError20) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"UTF-16 LE without mark or declaration", std::string("<\0a\0/\0>\0", 8)},
      {"UTF-16 BE without mark or declaration", std::string("\0<\0a\0/\0>", 8)},
      {"UTF-16 without mark, white space first", std::string("\n\0<\0?\0x\0m\0l\0?\0>\0", 16)},
      {"32-bit BE", std::string("\0\0\0<\0\0\0a\0\0\0>", 12)},
      {"32-bit LE", std::string("<\0\0\0a\0\0\0>\0\0\0", 12)},
      {"32-bit LE with mark", std::string("\xFF\xFE\0\0<\0\0\0a\0\0\0>\0\0\0", 16)},
      {"32-bit BE with mark", std::string("\0\0\xFE\xFF\0\0\0<", 8)},
      {"EBCDIC declaration", "\x4C\x6F\xA7\x94\x93\x40\xA5\x85"},
      {"one zero byte", std::string(1, '\0')},
  };
  FakeHost host("<old/>");
  Extension& x = host.object();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    x.Parse(u"<old/>");
    WriteFile(dir + "/odd.xml", c.second);
    x.LoadFile(U16(dir + "/odd.xml").c_str());
    EXPECT_FALSE(x.LoadSuccessful());
    EXPECT_EQ(x.GetErrorID(), 20);
    EXPECT_EQ(U8(x.GetErrorStr()), "Error: the file's encoding is neither UTF-8 nor UTF-16.");
    EXPECT_EQ(x.GetErrorRow(), 0);
    EXPECT_EQ(x.GetErrorColumn(), 0);
    EXPECT_EQ(x.GetTotalNodes(), 0);
    EXPECT_EQ(x.XmlNodeType(), -1);
    EXPECT_EQ(U8(x.XmlFileName()), dir + "/odd.xml");
  }
  // Reported by "On Error" like every error, and gone with Clear Error or the next parse.
  int errors = 0;
  host.onEvent = [&](int condition) { errors += condition == Extension::ConditionOnError; };
  host.Frame();
  EXPECT_EQ(errors, 1);
  x.ClearError();
  EXPECT_EQ(x.GetErrorID(), 0);
  x.LoadFile(U16(dir + "/odd.xml").c_str());
  // The empty document a parse leaves is error 13, although error 20 is kept as the library's
  // "document empty" underneath.
  x.Parse(u"");
  EXPECT_EQ(x.GetErrorID(), 13);
}

// A fault in a UTF-16 file is placed as in the same text given in UTF-8: rows by line, columns
// by character, the byte-order mark not counted.
TEST_F(SafeSavesTest, AFaultInAUtf16FileIsPlacedAsInItsUtf8Text) {
  const std::u16string text = u"\uFEFF<save>\r\n  <\u00e9t\u00e9 x></\u00e9t\u00e9>\r\n</save>";
  std::string bytes;
  for (char16_t unit : text) bytes += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  WriteFile(dir + "/broken.xml", bytes);
  FakeHost host(" ");
  Extension& x = host.object();
  x.Parse(text.c_str());
  const int id = x.GetErrorID(), row = x.GetErrorRow(), column = x.GetErrorColumn();
  ASSERT_NE(id, 0);
  EXPECT_EQ(row, 2);
  x.LoadFile(U16(dir + "/broken.xml").c_str());
  EXPECT_FALSE(x.LoadSuccessful());
  EXPECT_EQ(x.GetErrorID(), id);
  EXPECT_EQ(x.GetErrorRow(), row);
  EXPECT_EQ(x.GetErrorColumn(), column);
}

// Key material does not outlive its use: the cipher's key schedule is zero once the cipher is
// gone, and a wiped text is zero over its whole buffer (what a longer key before it left there
// included).
TEST(KeyMaterial, TheKeyScheduleIsWipedWhenTheCipherGoes) {
  // The cipher's state opens with its round subkeys and substitution boxes.
  constexpr size_t kScheduleBytes = (Quillet::Blowfish::kRounds + 2 + 4 * 256) * sizeof(std::uint32_t);
  alignas(Quillet::Blowfish) unsigned char storage[sizeof(Quillet::Blowfish)] = {};
  static_assert(sizeof storage >= kScheduleBytes, "the schedule lives inside the cipher");
  auto* cipher = new (storage) Quillet::Blowfish();
  const std::uint8_t key[] = {'s', 'e', 'c', 'r', 'e', 't'};
  ASSERT_EQ(cipher->Initialise(key, sizeof key), Quillet::BlowfishStatus::Ok);
  size_t nonZero = 0;
  for (size_t i = 0; i < kScheduleBytes; ++i) nonZero += storage[i] != 0;
  ASSERT_GT(nonZero, kScheduleBytes / 2);
  cipher->~Blowfish();
  size_t left = 0;
  for (size_t i = 0; i < kScheduleBytes; ++i) left += storage[i] != 0;
  EXPECT_EQ(left, 0u);
}

TEST(KeyMaterial, WipedTextIsZeroOverItsWholeBuffer) {
  std::string key = "a key long enough to live on the heap, not inside the string";
  key.assign("short");  // the longer key's bytes stay in the buffer behind the short one
  const char* buffer = key.data();
  const size_t capacity = key.capacity();
  ASSERT_GE(capacity, 60u);
  Quillet::WipeText(key);
  EXPECT_TRUE(key.empty());
  ASSERT_EQ(key.data(), buffer);  // wiped in place, not reallocated
  size_t left = 0;
  for (size_t i = 0; i < capacity; ++i) left += buffer[i] != 0;
  EXPECT_EQ(left, 0u);
}

TEST(KeyMaterial, SetKeyStillKeysTheCipherAfterWipingTheOldKey) {
  FakeHost host("<k/>");
  Extension& x = host.object();
  x.SetKey(u"a long key that does not fit into the string itself");
  const std::string first = x.cipherKey;
  x.SetKey(u"ab");
  EXPECT_EQ(x.cipherKey, "ab05");
  x.SetKey(U16(first).c_str());
  EXPECT_EQ(x.cipherKey, first);
}

}  // namespace
