// Encrypted files: the format helper (key completion, padding, decipher up to the first zero
// byte) and the object's "Set Key", "Load Encrypted File" and
// "Save Encrypted File" through an in-process host. The bytes are checked against outside
// implementations: a known answer taken from the openssl command-line tool (every platform),
// OpenSSL's BF_* library calls with the exact key length (native), and, where the openssl
// command-line tool is installed, the tool deciphering files the object wrote.
#include "support/test_support.h"
#include "support/fake_host.h"
#include "support/test_support.h"
#include "xml_object/encrypted_file_format.h"
#include "xml_object/xml_deep_parse.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#if QUILLET_HAVE_OPENSSL
#define OPENSSL_SUPPRESS_DEPRECATED  // the low-level BF_* calls are the reference here
#include <openssl/blowfish.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;
using QuilletTest::FakeHost;
using QuilletTest::MakeTempDir;
using QuilletTest::ReadFile;
using QuilletTest::WriteFile;

std::string AsString(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}
Bytes AsBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}
using QuilletTest::U16;
using QuilletTest::U8;

#if QUILLET_HAVE_OPENSSL
// The text padded with zero bytes to a multiple of 8: a file's plaintext.
std::string Padded(const std::string& text) {
  std::string padded = text;
  padded.resize((text.size() + 7) / 8 * 8, '\0');
  return padded;
}
#endif

// ---------------------------------------------------------------------------------------------
// The format helper
// ---------------------------------------------------------------------------------------------

TEST(EncryptedFileFormat, CompletesShortKeysFromTheDefaultKey) {
  struct Case {
    std::string key, defaultKey, completed;
  };
  const Case cases[] = {
      {"", "9605", "9605"},  // no key: the default key
      {"a", "9605", "a605"},
      {"ab", "9605", "ab05"},  // the default's third and fourth bytes
      {"abc", "9605", "abc5"},
      {"abcd", "9605", "abcd"},
      {"a much longer key", "9605", "a much longer key"},
      {std::string("ab\0cd", 5), "9605", "ab05"},        // only the bytes before a zero byte count
      {"\xF0\x9F\x94\x91", "9605", "\xF0\x9F\x94\x91"},  // one emoji is already four bytes
      {"", "96", "96"},                                  // a too short default cannot do more
  };
  for (const Case& c : cases)
    EXPECT_EQ(Quillet::CompleteCipherKey(c.key, c.defaultKey), c.completed) << "key '" << c.key << "'";
}

TEST(EncryptedFileFormat, PadsToWholeBlocksAndComesBack) {
  const std::string texts[] = {
      "<", "<a />", "<a>123456</a>", "<a>123456789</a>", "<r>\xC3\xA9\xF0\x9F\x98\x80</r>", std::string(1000, 'x')};
  for (const std::string& text : texts) {
    const Bytes file = Quillet::EncipherText(text, "9605");
    EXPECT_EQ(file.size(), (text.size() + 7) / 8 * 8) << text;
    EXPECT_NE(AsString(file).substr(0, text.size()), text);
    EXPECT_EQ(Quillet::DecipherToText(file, "9605"), text);
  }
  EXPECT_TRUE(Quillet::EncipherText("", "9605").empty());  // nothing to encipher: no bytes
  EXPECT_EQ(Quillet::DecipherToText({}, "9605"), "");
  // The cipher refuses an empty key; the helpers answer their empty result instead of failing.
  EXPECT_TRUE(Quillet::EncipherText("<a/>", "").empty());
  EXPECT_EQ(Quillet::DecipherToText(Quillet::EncipherText("<a/>", "9605"), ""), "");
}

// Known answer from `openssl enc -bf-ecb -nopad` with the key "9605" given as 16 bytes
// (39363035 four times): Blowfish takes key bytes cyclically, so that is the same key.
TEST(EncryptedFileFormat, MatchesTheOpensslToolsAnswer) {
  const Bytes expected = {0x59, 0x81, 0x26, 0x8f, 0x82, 0x94, 0xf4, 0x1a};
  EXPECT_EQ(Quillet::EncipherText("abcdefgh", "9605"), expected);
  EXPECT_EQ(Quillet::DecipherToText(expected, "9605"), "abcdefgh");
}

TEST(EncryptedFileFormat, DecipheringStopsAtTheFirstZeroAndCompletesPartialBlocks) {
  const Bytes twoDocuments = Quillet::EncipherText(std::string("<a/>\0<b/>", 9), "9605");
  ASSERT_EQ(twoDocuments.size(), 16u);
  EXPECT_EQ(Quillet::DecipherToText(twoDocuments, "9605"), "<a/>");

  // 9 bytes decipher as those 9 bytes followed by 7 zero bytes.
  const Bytes full = Quillet::EncipherText("<r>0123456789abc</r>", "9605");
  const Bytes cut(full.begin(), full.begin() + 9);
  Bytes completed = cut;
  completed.resize(16, 0);
  EXPECT_EQ(Quillet::DecipherToText(cut, "9605"), Quillet::DecipherToText(completed, "9605"));
  EXPECT_EQ(Quillet::DecipherToText(cut, "9605").substr(0, 8), "<r>01234");
}

#if QUILLET_HAVE_OPENSSL
// The whole format against OpenSSL's Blowfish keyed with exactly the completed key (its first
// 56 bytes: OpenSSL would take up to 72) over the zero-padded text.
TEST(EncryptedFileFormat, MatchesOpenSslForEveryKeyLength) {
  std::mt19937 random(20240605);
  for (size_t keyLength : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 13u, 16u, 55u, 56u, 57u, 72u, 100u}) {
    std::string key(keyLength, '\0');
    for (char& c : key) c = static_cast<char>('!' + random() % 90);
    std::string text(1 + random() % 40, '\0');
    for (char& c : text) c = static_cast<char>('!' + random() % 90);

    const std::string completed = Quillet::CompleteCipherKey(key, "9605");
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(std::min<size_t>(completed.size(), 56)),
               reinterpret_cast<const unsigned char*>(completed.data()));
    std::string expected = Padded(text);
    for (size_t offset = 0; offset < expected.size(); offset += 8) {
      auto* block = reinterpret_cast<unsigned char*>(&expected[offset]);
      BF_ecb_encrypt(block, block, &schedule, BF_ENCRYPT);
    }
    EXPECT_EQ(AsString(Quillet::EncipherText(text, completed)), expected) << "key length " << keyLength;
  }
}
#endif

// ---------------------------------------------------------------------------------------------
// The object's actions
// ---------------------------------------------------------------------------------------------

class EncryptedFilesTest : public ::testing::Test {
 protected:
  EncryptedFilesTest() : dir_(MakeTempDir("encrypted-files")) {}
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::u16string WidePath(const std::string& name) const { return U16(Path(name)); }

  // The bytes Save Encrypted File writes for the document `xml` under the key given to Set Key
  // (no Set Key when `key` is null).
  std::string SavedBytes(const std::string& xml, const char16_t* key) {
    FakeHost host(xml);
    if (key) host->SetKey(key);
    host->SaveEncryptedFile(WidePath("saved.dat").c_str());
    return ReadFile(Path("saved.dat"));
  }

  std::string dir_;
};

TEST_F(EncryptedFilesTest, SaveThenLoadGivesTheSameDocumentCursorAndSuccess) {
  const std::string xml =
      "<?xml version=\"1.0\"?><save slot=\"1\"><hero name='\"Ann\"'>t\xC3\xA9</hero><!--c--></save>";
  FakeHost saver(xml);
  const std::string compact = U8(saver->GetDocText());
  saver->SaveEncryptedFile(WidePath("game.dat").c_str());
  EXPECT_EQ(ReadFile(Path("game.dat")).size(), (compact.size() + 7) / 8 * 8);
  EXPECT_EQ(Quillet::DecipherToText(AsBytes(ReadFile(Path("game.dat"))), "9605"), compact);

  FakeHost loader("<other/>");
  EXPECT_FALSE(loader->LoadSuccessful());
  loader->LoadEncryptedFile(WidePath("game.dat").c_str());
  EXPECT_TRUE(loader->LoadSuccessful());
  EXPECT_EQ(U8(loader->GetDocText()), compact);
  EXPECT_EQ(loader->currentNode, loader->document->FirstChild());  // the declaration
  EXPECT_NE(loader->currentNode->ToDeclaration(), nullptr);
  EXPECT_EQ(loader->GetErrorID(), 0);
  EXPECT_EQ(U8(loader->XmlFileName()), "");  // Load Encrypted File does not set the file name
}

TEST_F(EncryptedFilesTest, FileLengthIsTheCompactLengthRoundedUpToEight) {
  EXPECT_EQ(SavedBytes("<a>123456</a>", nullptr).size(), 16u);     // 13 bytes of text
  EXPECT_EQ(SavedBytes("<a>123456789</a>", nullptr).size(), 16u);  // 16 bytes: no padding
  EXPECT_EQ(SavedBytes("<a>1234567890</a>", nullptr).size(), 24u);
}

TEST_F(EncryptedFilesTest, SetKeyCompletesAndKeepsTheKey) {
  const std::string xml = "<k>secret</k>";
  const std::string noSetKey = SavedBytes(xml, nullptr);
  EXPECT_EQ(SavedBytes(xml, u""), noSetKey);  // empty key = the default key
  EXPECT_EQ(noSetKey, AsString(Quillet::EncipherText("<k>secret</k>", "9605")));
  EXPECT_EQ(SavedBytes(xml, u"ab"), SavedBytes(xml, u"ab05"));
  EXPECT_EQ(SavedBytes(xml, u"\U0001F511"), AsString(Quillet::EncipherText(xml, "\xF0\x9F\x94\x91")));
  EXPECT_NE(SavedBytes(xml, u"other key"), noSetKey);

  const std::u16string base(56, u'k');
  EXPECT_EQ(SavedBytes(xml, (base + u"first tail").c_str()), SavedBytes(xml, (base + u"second").c_str()));
  EXPECT_NE(SavedBytes(xml, (u"j" + base.substr(1)).c_str()), SavedBytes(xml, base.c_str()));
}

TEST_F(EncryptedFilesTest, WrongKeyEmptiesTheDocumentAndFailsTheLoad) {
  FakeHost saver("<progress level=\"7\"/>");
  saver->SetKey(u"right");
  saver->SaveEncryptedFile(WidePath("p.dat").c_str());

  FakeHost loader("<previous/>");
  loader->SetKey(u"right");
  loader->LoadEncryptedFile(WidePath("p.dat").c_str());
  ASSERT_TRUE(loader->LoadSuccessful());
  loader->SetKey(u"wrong");
  loader->LoadEncryptedFile(WidePath("p.dat").c_str());
  EXPECT_FALSE(loader->LoadSuccessful());
  EXPECT_EQ(loader->GetErrorID(), 13);  // the deciphered bytes hold no node
  const std::string after = U8(loader->GetDocText());
  EXPECT_EQ(after.find("progress"), std::string::npos);
  EXPECT_EQ(after.find("previous"), std::string::npos);
}

TEST_F(EncryptedFilesTest, UnreadableMissingOrEmptyFilesChangeNothing) {
  WriteFile(Path("empty.dat"), "");
  FakeHost loader("<keep><me/></keep>");
  WriteFile(Path("ok.dat"), AsString(Quillet::EncipherText("<keep><me /></keep>", "9605")));
  loader->LoadEncryptedFile(WidePath("ok.dat").c_str());
  ASSERT_TRUE(loader->LoadSuccessful());
  loader->currentNode = loader->document->FirstChild()->FirstChild();  // the cursor on <me>
  for (const std::string& name : {std::string("missing.dat"), std::string("empty.dat"), std::string("")}) {
    loader->LoadEncryptedFile(WidePath(name).c_str());  // "" names the temporary folder itself
    EXPECT_TRUE(loader->LoadSuccessful()) << name;
    EXPECT_EQ(U8(loader->GetDocText()), "<keep><me /></keep>") << name;
    EXPECT_EQ(std::string(loader->currentNode->Value()), "me") << name;
  }

  FakeHost failed(" ");  // loadSucceeded false and error 13 from the start stay as they are
  failed->LoadEncryptedFile(WidePath("missing.dat").c_str());
  EXPECT_FALSE(failed->LoadSuccessful());
  EXPECT_EQ(failed->GetErrorID(), 13);
}

TEST_F(EncryptedFilesTest, TextEndsAtTheFirstZeroByteAndBadTextsReportTheirFault) {
  FakeHost loader("<old/>");
  WriteFile(Path("zero.dat"), AsString(Quillet::EncipherText(std::string("<a/>\0<b/>", 9), "9605")));
  loader->LoadEncryptedFile(WidePath("zero.dat").c_str());
  EXPECT_TRUE(loader->LoadSuccessful());
  EXPECT_EQ(U8(loader->GetDocText()), "<a />");

  WriteFile(Path("bad.dat"), AsString(Quillet::EncipherText("<a>\n<b></a>", "9605")));
  loader->LoadEncryptedFile(WidePath("bad.dat").c_str());
  EXPECT_FALSE(loader->LoadSuccessful());
  EXPECT_EQ(loader->GetErrorID(), 9);  // "Error reading end tag."
  EXPECT_EQ(loader->GetErrorRow(), 2);

  WriteFile(Path("zeros.dat"), AsString(Quillet::EncipherText(std::string(8, '\0'), "9605")));
  loader->LoadEncryptedFile(WidePath("zeros.dat").c_str());
  EXPECT_FALSE(loader->LoadSuccessful());
  EXPECT_EQ(loader->GetErrorID(), 13);  // deciphers to an empty text
  EXPECT_EQ(U8(loader->GetDocText()), "");
}

// A document without nodes has nothing to encipher. The object writes an empty file, as Save
// File does for such a document, rather than leave an older save in place that a later load
// would bring back; Load Encrypted File then leaves the document as it is.
TEST_F(EncryptedFilesTest, SavingAnEmptyDocumentWritesAnEmptyFile) {
  WriteFile(Path("slot.dat"), AsString(Quillet::EncipherText("<older/>", "9605")));
  FakeHost empty(" ");
  ASSERT_EQ(U8(empty->GetDocText()), "");
  empty->SaveEncryptedFile(WidePath("slot.dat").c_str());
  EXPECT_EQ(ReadFile(Path("slot.dat")), "");
  EXPECT_EQ(empty->GetErrorID(), 13);  // the save changed nothing of the object
  EXPECT_FALSE(empty->LoadSuccessful());

  FakeHost loader("<current/>");
  loader->LoadEncryptedFile(WidePath("slot.dat").c_str());
  EXPECT_EQ(U8(loader->GetDocText()), "<current />");
}

TEST_F(EncryptedFilesTest, SaveChangesNothingOfTheObjectAndIgnoresUnwritablePaths) {
  FakeHost host("<a><b/></a><c/>");
  host->Parse(u"<a><b/></a><c>");  // an error, with the nodes read before it kept
  host->currentNode = host->document->FirstChild()->FirstChild();
  const std::string text = U8(host->GetDocText());
  const int error = host->GetErrorID();
  ASSERT_NE(error, 0);
  for (const std::string& name : {std::string("no such folder/x.dat"), std::string(""), std::string("fine.dat")}) {
    host->SaveEncryptedFile(WidePath(name).c_str());
    EXPECT_EQ(U8(host->GetDocText()), text) << name;
    EXPECT_EQ(host->GetErrorID(), error) << name;
    EXPECT_EQ(std::string(host->currentNode->Value()), "b") << name;
    EXPECT_FALSE(host->LoadSuccessful()) << name;
  }
  EXPECT_EQ(Quillet::DecipherToText(AsBytes(ReadFile(Path("fine.dat"))), "9605"), text);
}

TEST_F(EncryptedFilesTest, WideFileNamesAndDeepDocumentsRoundTrip) {
  // As deep as a parse accepts.
  const int levels = static_cast<int>(Quillet::kMaxElementNesting);
  std::string deep, compact;
  for (int i = 0; i < levels; ++i) deep += "<d>";
  for (int i = 0; i < levels; ++i) deep += "</d>";
  for (int i = 1; i < levels; ++i) compact += "<d>";
  compact += "<d />";
  for (int i = 1; i < levels; ++i) compact += "</d>";
  WriteFile(Path("deep.dat"), AsString(Quillet::EncipherText(deep, "9605")));
  FakeHost host("<small/>");
  host->LoadEncryptedFile(WidePath("deep.dat").c_str());
  ASSERT_TRUE(host->LoadSuccessful());
  const std::u16string name = WidePath("\u30BB\u30FC\u30D6 \U0001F600.dat");
  host->SaveEncryptedFile(name.c_str());
  WriteFile(Path("small.dat"), AsString(Quillet::EncipherText("<small/>", "9605")));
  host->LoadEncryptedFile(WidePath("small.dat").c_str());
  ASSERT_EQ(U8(host->GetDocText()), "<small />");
  host->LoadEncryptedFile(name.c_str());
  EXPECT_TRUE(host->LoadSuccessful());
  EXPECT_TRUE(U8(host->GetDocText()) == compact);  // not EXPECT_EQ: no 40 KB failure message
}

#if QUILLET_HAVE_OPENSSL
// The openssl command-line tool deciphers files the object wrote to the compact text and its
// zero padding. Its -K for bf-ecb always makes a 16-byte key (shorter hex is padded with zeros),
// so each key is given repeated to 16 bytes, which is the same Blowfish key because the key
// schedule takes key bytes cyclically; that holds for keys of 4, 8 and 16 bytes. Other key
// lengths are covered by MatchesOpenSslForEveryKeyLength through the library's BF_set_key.
TEST_F(EncryptedFilesTest, OpensslToolDeciphersSavedFiles) {
  if (std::system("openssl version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "the openssl command-line tool is not installed";
  struct Case {
    const char16_t* setKey;  // null: no Set Key
    std::string keyBytes;
  };
  const Case cases[] = {
      {nullptr, "9605"}, {u"ab", "ab05"}, {u"8 bytes!", "8 bytes!"}, {u"sixteen byte key", "sixteen byte key"}};
  for (const Case& c : cases) {
    FakeHost host("<save hp=\"3\"><item>sword &amp; shield</item></save>");
    if (c.setKey) host->SetKey(c.setKey);
    host->SaveEncryptedFile(WidePath("cli.dat").c_str());
    const std::string compact = U8(host->GetDocText());

    std::string hexKey;
    for (int i = 0; i < 16; ++i) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c.keyBytes[i % c.keyBytes.size()]));
      hexKey += digits;
    }
    const std::string command = "openssl enc -d -bf-ecb -nopad -K " + hexKey +
                                " -provider legacy -provider default -in '" + Path("cli.dat") + "' -out '" +
                                Path("cli.txt") + "' 2> '" + Path("cli.err") + "'";
    if (std::system(command.c_str()) != 0)
      GTEST_SKIP() << "openssl cannot run Blowfish (legacy provider missing?): " << ReadFile(Path("cli.err"));
    EXPECT_EQ(ReadFile(Path("cli.txt")), Padded(compact)) << c.keyBytes;
  }
}
#endif

}  // namespace
