// Sealed files: the platform's cryptography against published vectors (AES-256-GCM from the test
// cases of McGrew and Viega's GCM paper, HKDF-SHA256 from RFC 5869), the format and its base64
// text form, and the object's "Save Sealed File", "Load Sealed File", "Open Sealed Text" and
// "SealedDocText(" through an in-process host: every damaged or foreign file is refused with
// error 23 and changes nothing of the document, the cursor or the selection.
#include "support/fake_host.h"
#include "support/test_support.h"
#include "platform/crypto.h"
#include "platform/whole_file.h"
#include "xml_object/base64_text.h"
#include "xml_object/hkdf_sha256.h"
#include "xml_object/sealed_file_format.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Kestrune::Platform::CryptoStatus;
using QuilletTest::FakeHost;
using QuilletTest::MakeTempDir;
using QuilletTest::ReadFile;
using QuilletTest::U16;
using QuilletTest::U8;
using QuilletTest::WriteFile;
using Bytes = std::vector<std::uint8_t>;

Bytes Hex(const std::string& hex) {
  Bytes bytes;
  // Reads two hex digits per byte; an odd final digit is dropped, and an empty string gives no
  // bytes, which the vectors with no text or no associated data rely on.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// For example, Range(0x00, 0x0d) gives the 13 bytes 0 through 12, the salt of RFC 5869's first
// case.
Bytes Range(int from, int to) {  // from .. to-1
  Bytes bytes;
  for (int i = from; i < to; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  return bytes;
}

// An empty vector yields a null pointer, so the cryptography always sees null together with a
// length of zero rather than whatever data() returns for an empty vector.
const std::uint8_t* Data(const Bytes& bytes) {
  return bytes.empty() ? nullptr : bytes.data();
}

// ---------------------------------------------------------------------------------------------
// Known answers: the system's AES-256-GCM and HKDF-SHA256 over the system's HMAC-SHA256
// ---------------------------------------------------------------------------------------------

struct GcmVector {
  // Every field but the name is a hex string for Hex, and an empty string means no bytes at all.
  const char* name;
  const char* key;
  const char* nonce;
  const char* aad;
  const char* plain;
  const char* cipher;
  const char* tag;
};

// Test cases 13, 14 and 16 of McGrew and Viega's GCM paper, the ones with 256-bit keys.
const GcmVector kGcmVectors[] = {
    {"case 13: no text", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"case 14: one block", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18",
     "d0d1c8a799996bf0265b98b5d48ab919"},
    {"case 16: associated data, a partial block",
     "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de6"
     "57ba637b39",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a"
     "0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
};

// Each vector is sealed and compared with the published text and tag, opened back, then reopened
// with one changed bit per input to prove the tag covers it.
TEST(SystemCryptography, AesGcmGivesThePublishedAnswersAndRefusesAnyChangedByte) {
  for (const GcmVector& v : kGcmVectors) {
    const Bytes key = Hex(v.key), aad = Hex(v.aad), plain = Hex(v.plain);
    Bytes nonce = Hex(v.nonce);
    // The output text is as long as the input, and the GCM tag is always 16 bytes.
    Bytes cipher(plain.size()), tag(16);
    // In case 13 there is no text, so both the input and output text pointers are null with length
    // zero.
    ASSERT_EQ(Kestrune::Platform::Aes256GcmSeal(key.data(), nonce.data(), Data(aad), aad.size(), Data(plain),
                                                plain.size(), Data(cipher) ? cipher.data() : nullptr, tag.data()),
              CryptoStatus::Ok)
        << v.name;
    EXPECT_EQ(cipher, Hex(v.cipher)) << v.name;
    EXPECT_EQ(tag, Hex(v.tag)) << v.name;

    // Opening writes into a fresh buffer, so a match with plain shows the text really came back
    // from the cipher.
    Bytes opened(plain.size());
    EXPECT_EQ(Kestrune::Platform::Aes256GcmOpen(key.data(), nonce.data(), Data(aad), aad.size(), Data(cipher),
                                                cipher.size(), tag.data(), opened.empty() ? nullptr : opened.data()),
              CryptoStatus::Ok)
        << v.name;
    EXPECT_EQ(opened, plain) << v.name;

    // A flipped bit in the tag, the text, the associated data or the nonce is refused.
    std::vector<std::pair<const char*, Bytes*>> parts = {{"tag", &tag}, {"nonce", &nonce}};
    // The text and associated data are changed in copies, so the originals stay intact for the
    // other parts; the tag and nonce are changed in place and restored below.
    Bytes changedCipher = cipher, changedAad = aad;
    // Empty parts are skipped because back() on an empty vector is undefined; case 13 therefore
    // tests only the tag and the nonce.
    if (!changedCipher.empty()) parts.push_back({"text", &changedCipher});
    if (!changedAad.empty()) parts.push_back({"associated data", &changedAad});
    for (auto& part : parts) {
      Bytes& bytes = *part.second;
      // Flips the lowest bit of the last byte, the smallest change that must still be refused.
      bytes.back() ^= 0x01;
      // Only the part under test is swapped for its changed copy; every other input stays the
      // original.
      const Bytes& c = part.second == &changedCipher ? changedCipher : cipher;
      const Bytes& a = part.second == &changedAad ? changedAad : aad;
      EXPECT_EQ(Kestrune::Platform::Aes256GcmOpen(key.data(), nonce.data(), Data(a), a.size(), Data(c), c.size(),
                                                  tag.data(), opened.empty() ? nullptr : opened.data()),
                CryptoStatus::Rejected)
          << v.name << ", " << part.first;
      // Restores the byte so the next part is tested with exactly one change.
      bytes.back() ^= 0x01;
    }
  }
}

// The inputs are held as bytes because the RFC gives them as repeats and ranges; only the expected
// output is hex.
struct HkdfVector {
  const char* name;
  Bytes ikm, salt, info;
  const char* okm;
};

TEST(SystemCryptography, HkdfSha256GivesTheAnswersOfRfc5869) {
  const HkdfVector vectors[] = {
      {"case 1: basic", Bytes(22, 0x0b), Range(0x00, 0x0d), Range(0xf0, 0xfa),
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {"case 2: longer inputs and outputs", Range(0x00, 0x50), Range(0x60, 0xb0), Range(0xb0, 0x100),
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da32756"
       "00c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {"case 3: no salt, no info", Bytes(22, 0x0b), Bytes(), Bytes(),
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const HkdfVector& v : vectors) {
    const Bytes expected = Hex(v.okm);
    // The output is sized from the expected answer, so each case asks for exactly as many bytes as
    // it checks.
    Bytes okm(expected.size());
    // Salt and info pass through Data, so case 3 hands the function null pointers with length
    // zero.
    ASSERT_EQ(Quillet::HkdfSha256(v.ikm.data(), v.ikm.size(), Data(v.salt), v.salt.size(), Data(v.info), v.info.size(),
                                  okm.data(), okm.size()),
              CryptoStatus::Ok)
        << v.name;
    EXPECT_EQ(okm, expected) << v.name;
  }
  // The longest output the RFC allows, and one byte more, which it forbids.
  Bytes longest(Quillet::kHkdfSha256MaxOutput + 1);
  // Any non-empty input key serves here; only the requested output length matters.
  const Bytes ikm(4, 1);
  // One buffer serves both calls: the first asks for one byte less than its size, which is the
  // allowed maximum.
  EXPECT_EQ(Quillet::HkdfSha256(ikm.data(), ikm.size(), nullptr, 0, nullptr, 0, longest.data(), longest.size() - 1),
            CryptoStatus::Ok);
  EXPECT_EQ(Quillet::HkdfSha256(ikm.data(), ikm.size(), nullptr, 0, nullptr, 0, longest.data(), longest.size()),
            CryptoStatus::Failed);
}

// Two 32-byte draws are compared as strings; equal draws would be a 1 in 2^256 chance, so a match
// points to a broken source.
TEST(SystemCryptography, RandomBytesDifferFromDrawToDraw) {
  std::uint8_t first[32] = {}, second[32] = {};
  ASSERT_EQ(Kestrune::Platform::RandomBytes(first, sizeof first), CryptoStatus::Ok);
  ASSERT_EQ(Kestrune::Platform::RandomBytes(second, sizeof second), CryptoStatus::Ok);
  EXPECT_NE(std::string(first, first + 32), std::string(second, second + 32));
}

// ---------------------------------------------------------------------------------------------
// The base64 text form
// ---------------------------------------------------------------------------------------------

TEST(SealedText, Base64EncodesAsRfc4648AndDecodesOnlyWhatItCouldHaveWritten) {
  // RFC 4648's own examples, both ways.
  const std::pair<const char*, const char*> examples[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                          {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                          {"foobar", "Zm9vYmFy"}};
  for (const auto& e : examples) {
    EXPECT_EQ(Quillet::EncodeBase64(e.first), e.second);
    // The stale prefill shows that decoding replaces its output instead of appending to it.
    std::string decoded = "stale";
    EXPECT_TRUE(Quillet::DecodeBase64(e.second, decoded)) << e.second;
    EXPECT_EQ(decoded, e.first);
  }
  // All 256 byte values; 256 is 85 groups of three plus one byte, so the encoding ends in "==" and
  // the round trip also covers padding.
  const std::string all = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
  }();
  std::string decoded;
  ASSERT_TRUE(Quillet::DecodeBase64(Quillet::EncodeBase64(all), decoded));
  EXPECT_EQ(decoded, all);
  // Lines wrapped and indented by a channel still decode.
  EXPECT_TRUE(Quillet::DecodeBase64("  Zm9v\r\n\tYmFy\n", decoded));
  EXPECT_EQ(decoded, "foobar");

  // Each text differs from a valid encoding in one way, so every check in the decoder is exercised
  // alone.
  const char* refused[] = {
      "Zm9",        // not a multiple of four
      "Zm9v!mFy",   // a stranger
      "Zg=",        // short padding
      "Z===",       // padding in the second place
      "Zg==Zm9v",   // data after padding
      "Zh==",       // bits left over that are not zero: "Zg==" is the one text of "f"
      "Zm9=",       // likewise for one '='
  };
  for (const char* text : refused) {
    // Refusal must also empty the output, not leave the earlier value behind.
    decoded = "stale";
    EXPECT_FALSE(Quillet::DecodeBase64(text, decoded)) << text;
    EXPECT_EQ(decoded, "") << text;
  }
  // An explicit length of 9 keeps the NUL at index 4 inside the string; a NUL is refused like any
  // other stranger.
  EXPECT_FALSE(Quillet::DecodeBase64(std::string("Zm9v\0YmFy", 9), decoded));
}

// ---------------------------------------------------------------------------------------------
// The format
// ---------------------------------------------------------------------------------------------

TEST(SealedFileFormat, LayoutIsMagicVersionSaltNonceBodyTagAndEverySealIsFresh) {
  std::string first, second;
  ASSERT_EQ(Quillet::SealText("<a>12345</a>", "9605", first), Quillet::SealStatus::Ok);
  ASSERT_EQ(Quillet::SealText("<a>12345</a>", "9605", second), Quillet::SealStatus::Ok);
  // The overhead is 53 bytes: 37 of header and 16 of tag. The 12-character text therefore seals to
  // 65.
  ASSERT_EQ(first.size(), 53u + 12u);
  // The first 8 bytes are the fixed magic, and byte 8 is the version, 1.
  EXPECT_EQ(first.substr(0, 8), std::string("QSEAL\r\n\x1a", 8));
  EXPECT_EQ(first[8], '\x01');
  // The plain text must not appear anywhere in the sealed bytes.
  EXPECT_EQ(first.find("<a>"), std::string::npos);  // the text is enciphered
  // Salt and nonce are drawn for every file, so the same text seals differently.
  EXPECT_NE(first.substr(9, 16), second.substr(9, 16));
  EXPECT_NE(first.substr(25, 12), second.substr(25, 12));
  EXPECT_NE(first.substr(37), second.substr(37));

  // The file key is HKDF-SHA256 of the key text under the salt with the format's info, and the
  // header is the associated data: opening with the platform's GCM directly gives the text.
  std::uint8_t fileKey[32];
  // Derives the same 32-byte file key the format uses: the key text as input, the file's salt, and
  // the 21-byte info string.
  ASSERT_EQ(Quillet::HkdfSha256(reinterpret_cast<const std::uint8_t*>("9605"), 4,
                                reinterpret_cast<const std::uint8_t*>(first.data() + 9), 16,
                                reinterpret_cast<const std::uint8_t*>("Quillet sealed file 1"), 21, fileKey, 32),
            CryptoStatus::Ok);
  // The output holds the 12 bytes of body, which is the sealed size minus the 53 of overhead.
  std::string plain(12, '\0');
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(first.data());
  // The whole 37-byte header is the associated data, the body is 12 bytes at offset 37, and the
  // tag starts at 49, which is 37 plus 12.
  ASSERT_EQ(Kestrune::Platform::Aes256GcmOpen(fileKey, bytes + 25, bytes, 37, bytes + 37, 12, bytes + 49,
                                              reinterpret_cast<std::uint8_t*>(&plain[0])),
            CryptoStatus::Ok);
  EXPECT_EQ(plain, "<a>12345</a>");

  std::string text;
  EXPECT_EQ(Quillet::OpenSealed(first, "9605", text), Quillet::SealStatus::Ok);
  EXPECT_EQ(text, "<a>12345</a>");
  // An empty text seals to the bare overhead and opens again.
  ASSERT_EQ(Quillet::SealText("", "9605", first), Quillet::SealStatus::Ok);
  EXPECT_EQ(first.size(), 53u);
  text = "stale";
  EXPECT_EQ(Quillet::OpenSealed(first, "9605", text), Quillet::SealStatus::Ok);
  EXPECT_EQ(text, "");
}

TEST(SealedFileFormat, WithoutTheSystemsCryptographyNothingIsSealedOrOpened) {
  std::string sealed, text = "stale";
  ASSERT_EQ(Quillet::SealText("<a/>", "9605", sealed), Quillet::SealStatus::Ok);
  // The seal made above stays on hand, so opening can be tested once the cryptography is switched
  // off.
  Kestrune::Platform::MakeCryptoUnavailableForTesting(true);
  std::string none = "stale";
  EXPECT_EQ(Quillet::SealText("<a/>", "9605", none), Quillet::SealStatus::Unavailable);
  // Failure leaves the output empty rather than stale.
  EXPECT_EQ(none, "");
  EXPECT_EQ(Quillet::OpenSealed(sealed, "9605", text), Quillet::SealStatus::Unavailable);
  EXPECT_EQ(text, "");
  // This plain test has no TearDown, so the switch must be put back here or later tests would run
  // without cryptography.
  Kestrune::Platform::MakeCryptoUnavailableForTesting(false);
}

// ---------------------------------------------------------------------------------------------
// The object's actions and expression
// ---------------------------------------------------------------------------------------------

class SealedFilesTest : public ::testing::Test {
 protected:
  SealedFilesTest() : dir_(MakeTempDir("sealed-files")) {}
  // Resets both test switches even when a test stopped at a failed ASSERT with crypto off or a
  // write fault still armed.
  void TearDown() override {
    Kestrune::Platform::MakeCryptoUnavailableForTesting(false);
    Kestrune::Platform::InjectWriteFaultForTesting(Kestrune::Platform::WriteStep::None);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The host's actions take UTF-16 paths, so paths are converted with U16.
  std::u16string WidePath(const std::string& name) const { return U16(Path(name)); }

  std::string dir_;
};

// What a refused file must leave as it was.
struct ObjectState {
  std::string text;
  // The value of the current node, or "(none)" when there is no cursor.
  std::string cursor;
  int selectionSize;
  int selectionIndex;
  std::string fileName;
};

// Captures everything a refused load must leave untouched, so a before and after pair can be
// compared field by field.
ObjectState StateOf(FakeHost& host) {
  return {U8(host->GetDocText()), host->currentNode ? host->currentNode->Value() : "(none)",
          host->XPathSelectionSize(), host->XPathSelectionIndex(), U8(host->XmlFileName())};
}

void ExpectSame(const ObjectState& a, const ObjectState& b, const std::string& what) {
  EXPECT_EQ(a.text, b.text) << what;
  EXPECT_EQ(a.cursor, b.cursor) << what;
  EXPECT_EQ(a.selectionSize, b.selectionSize) << what;
  EXPECT_EQ(a.selectionIndex, b.selectionIndex) << what;
  EXPECT_EQ(a.fileName, b.fileName) << what;
}

TEST_F(SealedFilesTest, SaveThenLoadAndTextThenOpenGiveTheDocumentBack) {
  // The declaration, quoted attribute, UTF-8 é and comment make sure the round trip keeps more
  // than plain elements.
  const std::string xml = "<?xml version=\"1.0\"?><save slot=\"1\"><hero name='\"Ann\"'>t\xC3\xA9</hero><!--c--></save>";
  FakeHost saver(xml);
  saver->SetKey(u"level key");
  // The document's printed text; the sealed file is exactly this plus the 53 bytes of overhead.
  const std::string compact = U8(saver->GetDocText());
  saver->SaveSealedFile(WidePath("game.sealed").c_str());
  const std::string text = U8(saver->SealedDocText());
  EXPECT_EQ(saver->GetErrorID(), 0);
  EXPECT_EQ(ReadFile(Path("game.sealed")).size(), compact.size() + 53);
  // The text form is all base64 alphabet, with no line breaks or other characters.
  EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);

  // The loader starts from another document, so the replacement can be seen.
  FakeHost loader("<other/>");
  loader->SetKey(u"level key");
  loader->LoadSealedFile(WidePath("game.sealed").c_str());
  EXPECT_TRUE(loader->LoadSuccessful());
  EXPECT_EQ(U8(loader->GetDocText()), compact);
  // After a successful load the cursor is on the new document's first child.
  EXPECT_EQ(loader->currentNode, loader->document->FirstChild());
  EXPECT_EQ(loader->GetErrorID(), 0);

  FakeHost receiver("<other/>");
  receiver->SetKey(u"level key");
  // Splits the text after 20 characters with CRLF, as a channel that wraps lines would; the
  // decoder skips the whitespace.
  receiver->OpenSealedText((U16(text.substr(0, 20)) + u"\r\n" + U16(text.substr(20))).c_str());  // a wrapped line
  EXPECT_TRUE(receiver->LoadSuccessful());
  EXPECT_EQ(U8(receiver->GetDocText()), compact);
}

TEST_F(SealedFilesTest, DefaultKeyIsTheKeyUntilSetKeyAndTheWholeKeyCounts) {
  FakeHost saver("<k/>");
  // No SetKey is called, so this file is sealed with the default key, which opens it below as
  // "9605".
  saver->SaveSealedFile(WidePath("default.sealed").c_str());
  std::string text;
  EXPECT_EQ(Quillet::OpenSealed(ReadFile(Path("default.sealed")), "9605", text), Quillet::SealStatus::Ok);
  // Unlike Blowfish's, a sealed file's key is not cut at 56 bytes.
  const std::u16string base(56, u'k');
  saver->SetKey((base + u"tail one").c_str());
  saver->SaveSealedFile(WidePath("long.sealed").c_str());
  EXPECT_EQ(Quillet::OpenSealed(ReadFile(Path("long.sealed")), U8(base.c_str()) + "tail two", text),
            Quillet::SealStatus::Refused);
  EXPECT_EQ(Quillet::OpenSealed(ReadFile(Path("long.sealed")), U8(base.c_str()) + "tail one", text),
            Quillet::SealStatus::Ok);
}

// Every byte class of a sealed file changed, the file cut or extended, emptied, or opened with
// another key: refused with error 23, and the document, the cursor, the selection and the file
// name stay as they were.
TEST_F(SealedFilesTest, DamagedFilesAreRefusedWithError23AndChangeNothing) {
  std::string good;
  ASSERT_EQ(Quillet::SealText("<save><gold>100</gold></save>", "9605", good), Quillet::SealStatus::Ok);
  const size_t size = good.size();
  // For this 29-character text the body is 29 bytes and the size 82, so the tag begins at 66.
  const size_t body = size - 53;
  // XOR with 0x20 changes one bit of one byte; every case below differs from the good file in a
  // single way.
  auto flipped = [&](size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
  };
  struct Case {
    std::string name;
    std::string bytes;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"magic, first byte", flipped(0), "9605"},
      {"magic, last byte", flipped(7), "9605"},
      {"version", flipped(8), "9605"},
      {"version 2", [&] { std::string b = good; b[8] = 2; return b; }(), "9605"},
      {"salt, first byte", flipped(9), "9605"},
      {"salt, last byte", flipped(24), "9605"},
      {"nonce, first byte", flipped(25), "9605"},
      {"nonce, last byte", flipped(36), "9605"},
      {"body, first byte", flipped(37), "9605"},
      {"body, last byte", flipped(37 + body - 1), "9605"},
      {"tag, first byte", flipped(size - 16), "9605"},
      {"tag, last byte", flipped(size - 1), "9605"},
      {"cut to nothing", "", "9605"},
      {"cut to the magic", good.substr(0, 8), "9605"},
      {"cut to the header", good.substr(0, 37), "9605"},
      {"cut one short of the overhead", good.substr(0, 52), "9605"},
      {"cut by the tag", good.substr(0, size - 16), "9605"},
      {"cut by one byte", good.substr(0, size - 1), "9605"},
      {"extended by a zero byte", good + '\0', "9605"},
      {"extended by a copy of the tag", good + good.substr(size - 16), "9605"},
      {"another key", good, "9606"},
      {"a key one byte longer", good, "96050"},
      {"a Blowfish file", std::string(64, 'x'), "9605"},
  };
  // Each case writes its bytes afresh and builds a new host, so no case sees another's state.
  for (const Case& c : cases) {
    WriteFile(Path("damaged.sealed"), c.bytes);
    FakeHost host("<a><b/><c/></a>");
    host->SetKey(U16(c.key).c_str());
    host->LoadFile(WidePath("plain.xml").c_str());  // a missing file: the name is kept, the document emptied
    // After the missing load, a new document is parsed so there is real content that a refusal
    // must keep.
    host->Parse(u"<kept><b/><c/><c/></kept>");
    // Selects the two c elements, giving a selection whose size and index must survive.
    host->SelectNodes(u"//c");
    // Puts the cursor on b, the first child of the root.
    host->currentNode = host->document->FirstChild()->FirstChild();
    host->LoadSealedFile(WidePath("nothing here").c_str());  // error 2, loadSucceeded false
    // A refusal keeps any earlier error, so error 2 is cleared here, or error 23 could never be
    // recorded.
    host->ClearError();
    const ObjectState before = StateOf(host);
    host->LoadSealedFile(WidePath("damaged.sealed").c_str());
    EXPECT_EQ(host->GetErrorID(), 23) << c.name;
    EXPECT_EQ(U8(host->GetErrorStr()), "Error: the sealed file was changed, damaged, or sealed with another key.")
        << c.name;
    // A refusal is not a parse error, so no row is reported.
    EXPECT_EQ(host->GetErrorRow(), 0) << c.name;
    EXPECT_FALSE(host->LoadSuccessful()) << c.name;
    ExpectSame(StateOf(host), before, c.name);

    // The same bytes as text: refused alike.
    host->ClearError();
    // The same bytes in base64; the empty case encodes to an empty text and is refused as well.
    host->OpenSealedText(U16(Quillet::EncodeBase64(c.bytes)).c_str());
    EXPECT_EQ(host->GetErrorID(), 23) << c.name << " (text)";
    ExpectSame(StateOf(host), before, c.name + " (text)");
  }
}

TEST_F(SealedFilesTest, RefusalKeepsAnEarlierErrorAndAParseClearsIt) {
  std::string good;
  ASSERT_EQ(Quillet::SealText("<fine/>", "9605", good), Quillet::SealStatus::Ok);
  // A document of only whitespace records error 13 when the host is built.
  FakeHost host(" ");  // error 13 from the start
  host->OpenSealedText(u"not base64 at all!");
  // The refusal leaves the first error in place instead of overwriting it.
  EXPECT_EQ(host->GetErrorID(), 13);  // the first error stays
  host->ClearError();
  host->OpenSealedText(u"not base64 at all!");
  EXPECT_EQ(host->GetErrorID(), 23);
  // A good text parses, and the parse resets the error record to 0.
  host->OpenSealedText(U16(Quillet::EncodeBase64(good)).c_str());  // a good text parses, clearing the record
  EXPECT_EQ(host->GetErrorID(), 0);
  EXPECT_TRUE(host->LoadSuccessful());
  EXPECT_EQ(U8(host->GetDocText()), "<fine />");
  // A missing file records error 2 but leaves the document as it was.
  host->LoadSealedFile(WidePath("missing.sealed").c_str());
  EXPECT_EQ(host->GetErrorID(), 2);
  EXPECT_EQ(U8(host->GetDocText()), "<fine />");
}

TEST_F(SealedFilesTest, AnEmptyDocumentSealsAndOpensAsAnEmptyDocument) {
  FakeHost empty(" ");
  // Clears the error 13 left by the whitespace document before saving.
  empty->ClearError();
  empty->SaveSealedFile(WidePath("empty.sealed").c_str());
  // The empty document prints as an empty text, so the file is the bare 53 bytes of overhead.
  EXPECT_EQ(ReadFile(Path("empty.sealed")).size(), 53u);
  FakeHost loader("<had/>");
  loader->LoadSealedFile(WidePath("empty.sealed").c_str());
  EXPECT_EQ(U8(loader->GetDocText()), "");
  // Opening succeeds, but parsing an empty text gives error 13, the same result as loading an
  // empty plain file.
  EXPECT_EQ(loader->GetErrorID(), 13);  // as Load File of an empty file
  EXPECT_FALSE(loader->LoadSuccessful());
}

TEST_F(SealedFilesTest, AFailedSealedSaveKeepsTheOldFileAndRecordsError19) {
  FakeHost host("<old/>");
  host->SaveSealedFile(WidePath("slot.sealed").c_str());
  const std::string old = ReadFile(Path("slot.sealed"));
  host->Parse(u"<new/>");
  // A fault at each step of writing, from creating the file through replacing the old one, must
  // leave the old file whole.
  for (const auto step : {Kestrune::Platform::WriteStep::Create, Kestrune::Platform::WriteStep::Write,
                          Kestrune::Platform::WriteStep::Flush, Kestrune::Platform::WriteStep::Replace}) {
    Kestrune::Platform::InjectWriteFaultForTesting(step, 10);
    host->SaveSealedFile(WidePath("slot.sealed").c_str());
    // The fault is switched off before the file is read back, so the read itself cannot fail.
    Kestrune::Platform::InjectWriteFaultForTesting(Kestrune::Platform::WriteStep::None);
    EXPECT_EQ(ReadFile(Path("slot.sealed")), old) << static_cast<int>(step);
    EXPECT_EQ(host->GetErrorID(), 19) << static_cast<int>(step);
    // Cleared so that the next step's error 19 is its own and not left over from this one.
    host->ClearError();
  }
  // The old file still opens after four failed saves, so the file on disk is still the old one.
  host->LoadSealedFile(WidePath("slot.sealed").c_str());
  EXPECT_EQ(U8(host->GetDocText()), "<old />");
}

TEST_F(SealedFilesTest, WithoutTheSystemsCryptographyEveryUseRecordsError24) {
  std::string good;
  ASSERT_EQ(Quillet::SealText("<fine/>", "9605", good), Quillet::SealStatus::Ok);
  // The good file is sealed while the cryptography still works, so only loading it meets the
  // switched-off state.
  WriteFile(Path("good.sealed"), good);
  // A known earlier content shows that the failed save did not touch the file.
  WriteFile(Path("slot.sealed"), "old");
  Kestrune::Platform::MakeCryptoUnavailableForTesting(true);
  FakeHost host("<doc/>");
  host->SaveSealedFile(WidePath("slot.sealed").c_str());
  EXPECT_EQ(host->GetErrorID(), 24);
  EXPECT_EQ(U8(host->GetErrorStr()), "Error: the system's cryptography is not available.");
  EXPECT_EQ(ReadFile(Path("slot.sealed")), "old");
  host->ClearError();
  // Without cryptography the text form is empty and the error is recorded.
  EXPECT_EQ(U8(host->SealedDocText()), "");
  EXPECT_EQ(host->GetErrorID(), 24);
  host->ClearError();
  host->LoadSealedFile(WidePath("good.sealed").c_str());
  EXPECT_EQ(host->GetErrorID(), 24);
  // The document is unchanged after the refused load.
  EXPECT_EQ(U8(host->GetDocText()), "<doc />");
}

TEST_F(SealedFilesTest, RefusedTextDuringAWalkLeavesTheWalkGoing) {
  FakeHost host("<a><b/><c/></a>");
  int elements = 0;
  // Runs on every walk event; only element events open a text, so it runs once for each of a, b
  // and c.
  host.onEvent = [&](int condition) {
    if (condition != Extension::ConditionOnElement) return;
    ++elements;
    // Five characters is not a multiple of four, so this text is refused at decoding.
    host->OpenSealedText(u"QSEAL");  // refused: the tree the walk is on stays
  };
  host->StartParsing();
  // All three elements were reached, so the refusals inside the walk did not stop it.
  EXPECT_EQ(elements, 3);
  // The last refusal's error 23 is still recorded when the walk ends.
  EXPECT_EQ(host->GetErrorID(), 23);
}

}  // namespace
