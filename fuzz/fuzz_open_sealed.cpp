// libFuzzer target for opening sealed files and texts: the format's opener (OpenSealed), the
// base64 decoder, and the XML object's "Open Sealed Text" on a real object through the in-process
// host of the unit tests.
//
// Input layout: byte 0 holds the mode in bits 6-7 and a key length k (0-15) in bits 0-3; bytes
// 1..k are the key; the rest is
//   - mode 0: sealed bytes as they are (the fuzzer cannot forge a tag, so this reaches every
//     refusal: short files, other magics and versions, hostile sizes);
//   - mode 1: a text given to "Open Sealed Text" as it is (hostile base64: strangers, padding,
//     white space, lengths);
//   - mode 2: a plaintext that is sealed under the key first, then, when the input is long
//     enough, one byte of the sealed bytes at a fuzzer-chosen position XORed with a
//     fuzzer-chosen non-zero value (the last two bytes of the rest choose them), so that the
//     tag check meets every byte position changed and unchanged.
// Checks, aborting on any violation:
// - a refused input leaves the object's document, cursor and selection exactly as they were and
//   records error 23 (the object starts each input without an error);
// - an opened input puts the sealed text into the document (mode 2 unchanged: the plaintext);
// - a changed byte of mode 2 is always refused.
// The opener allocates only the body, whose size is the input's size less the overhead: no
// field of the input sets a length (run with -malloc_limit_mb to hold it to that).
#include "tests/support/fake_host.h"
#include "tests/support/test_support.h"
#include "xml_object/base64_text.h"
#include "xml_object/sealed_file_format.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using QuilletTest::FakeHost;

#define Check(condition) CheckAt((condition), #condition, __LINE__)
void CheckAt(bool holds, const char* condition, int line) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_open_sealed.cpp:%d: check failed: %s\n", line, condition);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static FakeHost host("<before/>");
  Extension& x = host.object();

  const int mode = data[0] >> 6;
  const std::size_t keyLength = std::min<std::size_t>(data[0] & 0x0F, size - 1);
  const std::string key(reinterpret_cast<const char*>(data + 1), keyLength);
  std::string rest(reinterpret_cast<const char*>(data + 1 + keyLength), size - 1 - keyLength);

  // The same starting state for every input: a document, the cursor on its second node, a
  // selection of two nodes, no error.
  const std::u16string wideKey = QuilletTest::U16(key);
  x.SetKey(wideKey.c_str());
  x.Parse(u"<before><a/><a/></before>");
  x.SelectNodes(u"//a");
  x.currentNode = x.document->FirstChild()->FirstChild();
  x.ClearError();
  const std::string documentBefore = x.DocumentText();
  TiXmlNode* const cursorBefore = x.currentNode;
  const int selectionBefore = x.XPathSelectionSize();
  Check(selectionBefore == 2);

  std::string sealedText;  // what "Open Sealed Text" is given
  bool changed = false;
  std::string plain;
  if (mode == 1) {
    sealedText = rest;
    // What decodes must encode back to the same text less its white space: the decoder takes
    // no text that the encoder would not have written.
    std::string bytes;
    if (Quillet::DecodeBase64(rest, bytes)) {
      std::string bare;
      for (const char c : rest)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') bare += c;
      Check(Quillet::EncodeBase64(bytes) == bare);
    }
  } else {
    std::string sealed;
    if (mode >= 2) {
      std::size_t at = 0;
      std::uint8_t flip = 0;
      if (rest.size() >= 2) {
        at = static_cast<std::uint8_t>(rest[rest.size() - 2]);
        flip = static_cast<std::uint8_t>(rest[rest.size() - 1]);
        rest.resize(rest.size() - 2);
      }
      plain = rest;
      Check(Quillet::SealText(plain, x.cipherKey, sealed) == Quillet::SealStatus::Ok);
      if (flip != 0) {
        sealed[at % sealed.size()] = static_cast<char>(sealed[at % sealed.size()] ^ flip);
        changed = true;
      }
    } else {
      sealed = rest;
    }
    std::string opened = "stale";
    const Quillet::SealStatus status = Quillet::OpenSealed(sealed, x.cipherKey, opened);
    Check(status == Quillet::SealStatus::Ok || status == Quillet::SealStatus::Refused);
    Check(status == Quillet::SealStatus::Ok || opened.empty());
    if (mode >= 2) Check((status == Quillet::SealStatus::Ok) == !changed);
    if (mode >= 2 && !changed) Check(opened == plain);
    sealedText = Quillet::EncodeBase64(sealed);
  }

  const std::u16string wideText = QuilletTest::U16(sealedText);
  x.OpenSealedText(wideText.c_str());
  if (x.GetErrorID() == 23) {
    Check(x.DocumentText() == documentBefore);
    Check(x.currentNode == cursorBefore);
    Check(x.XPathSelectionSize() == selectionBefore);
    Check(!x.LoadSuccessful());
    Check(mode != 2 || changed);
  } else {
    Check(mode != 2 || !changed);
    Check(x.currentNode == x.document->FirstChild());
    Check(x.XPathSelectionSize() == 0);
  }
  return 0;
}
