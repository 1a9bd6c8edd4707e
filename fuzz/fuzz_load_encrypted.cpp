// libFuzzer target for the XML object's "Load Encrypted File" (and the "Save Encrypted File" that
// follows a load), run on a real object through the in-process host of the unit tests.
//
// Input layout: byte 0 holds the mode in bit 7 and a key length k (0-15) in bits 0-3; bytes
// 1..k are given to "Set Key" (read as UTF-8, so ill-formed bytes become U+FFFD); the rest is
//   - mode 0: the file's bytes, deciphered as they are (ciphertext the fuzzer cannot steer, any
//     length, including lengths that are not a multiple of 8);
//   - mode 1: a plaintext that is first enciphered under the object's key, so that the parse
//     behind the load meets fuzzer-shaped XML (zero bytes, malformed markup, deep nesting).
// Checks, aborting on any violation:
// - an empty file changes nothing: the document, the cursor and "Load Successful?" stay;
// - otherwise the cursor is the first top-level node and "Load Successful?" is true exactly when
//   the document records no error;
// - mode 1: the document holds what a parse of the plaintext up to its first zero byte gives
//   (same compact text, same error);
// - "Save Encrypted File" then writes the compact text padded to a multiple of 8 under the key,
//   which deciphers back to that text (an empty document: an empty file).
#include "platform/whole_file.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_support.h"
#include "xml_object/encrypted_file_format.h"
#include "xml_object/xml_deep_parse.h"
#include "xml_object/xml_printer.h"
#include "xml_object/xml_tree_release.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#define QUILLET_FUZZ_PID _getpid()
#else
#include <unistd.h>
#define QUILLET_FUZZ_PID getpid()
#endif

namespace {

using QuilletTest::FakeHost;

// Aborts with the failed condition and its line, so that a crash report says which check broke.
#define Check(condition) CheckAt((condition), #condition, __LINE__)
void CheckAt(bool holds, const char* condition, int line) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_load_encrypted.cpp:%d: check failed: %s\n", line, condition);
  std::abort();
}

// The files of one fuzzing process, removed when it exits.
std::filesystem::path ScratchFolder() {
  return std::filesystem::temp_directory_path() / ("quillet-fuzz-load-encrypted-" + std::to_string(QUILLET_FUZZ_PID));
}

void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchFolder(), ignored);
}

std::string Scratch(const char* name) {
  static const bool made = [] {
    std::filesystem::create_directories(ScratchFolder());
    std::atexit(&RemoveScratchFolder);
    return true;
  }();
  (void)made;
  return (ScratchFolder() / name).string();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  Check(Kestrune::Platform::WriteWholeFile(QuilletTest::U16(path), bytes.data(), bytes.size()) ==
        Kestrune::Platform::FileStatus::Ok);
}

std::string ReadBytes(const std::string& path) {
  std::string data;
  Check(Kestrune::Platform::ReadWholeFile(QuilletTest::U16(path), data) == Kestrune::Platform::FileStatus::Ok);
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static FakeHost host("<before/>");
  Extension& x = host.object();

  const bool plaintextMode = (data[0] & 0x80) != 0;
  const std::size_t keyLength = std::min<std::size_t>(data[0] & 0x0F, size - 1);
  const std::string key(reinterpret_cast<const char*>(data + 1), keyLength);
  const std::string rest(reinterpret_cast<const char*>(data + 1 + keyLength), size - 1 - keyLength);

  // The same starting state for every input.
  const std::u16string wideKey = QuilletTest::U16(key);
  x.SetKey(wideKey.c_str());
  x.Parse(u"<before/>");
  x.loadSucceeded = false;
  // The document's own UTF-8 compact text: the host text of "GetDocText(" would replace bytes
  // of ill-formed UTF-8, which a deciphered file is full of.
  const std::string before = x.DocumentText();
  TiXmlNode* const cursorBefore = x.currentNode;

  const std::string file = plaintextMode ? [&] {
        const std::vector<std::uint8_t> enciphered = Quillet::EncipherText(rest, x.cipherKey);
        return std::string(enciphered.begin(), enciphered.end());
    }() : rest;
  const std::string loadPath = Scratch("load.dat");
  WriteBytes(loadPath, file);
  const std::u16string wideLoadPath = QuilletTest::U16(loadPath);
  x.LoadEncryptedFile(wideLoadPath.c_str());

  if (file.empty()) {
    Check(x.DocumentText() == before);
    Check(x.currentNode == cursorBefore);
    Check(!x.LoadSuccessful());
    return 0;
  }
  Check(x.currentNode == x.document->FirstChild());
  Check(x.LoadSuccessful() == !x.document->Error());
  const std::string compact = x.DocumentText();

  if (plaintextMode) {
    const std::string text(rest.c_str());  // up to the first zero byte
    TiXmlDocument expected;
    Quillet::ParseWithoutStackLimit(expected, text.c_str(), text.size());
    Check(Quillet::NodeText(&expected) == compact);
    Check(expected.Error() == x.document->Error() && expected.ErrorId() == x.document->ErrorId());
    Quillet::ReleaseTreeIteratively(&expected);
  }

  const std::string savePath = Scratch("save.dat");
  const std::u16string wideSavePath = QuilletTest::U16(savePath);
  x.SaveEncryptedFile(wideSavePath.c_str());
  const std::string saved = ReadBytes(savePath);
  Check(saved.size() == (compact.size() + 7) / 8 * 8);
  Check(Quillet::DecipherToText(std::vector<std::uint8_t>(saved.begin(), saved.end()), x.cipherKey) == compact);
  return 0;
}
