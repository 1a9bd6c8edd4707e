// The XML object's encrypted files: actions 3 "Set Key", 4 "Load Encrypted File" and
// 5 "Save Encrypted File". The bytes on disk are defined once, in encrypted_file_format.h, which
// the `quillet` tool uses as well.
//
// Relies on: DocumentText() for the compact form; DefaultCipherKey() for the default key;
// ReplaceDocumentContent to empty the document and parse the deciphered text (it ends any
// "Start Parsing" walk in progress first, frees the tree without recursion and parses at any
// nesting depth; the parse clears the error record before recording a new one). None of these
// actions shows a box or reports a failure other than through the document's error record and
// loadSucceeded: a game's events go on whatever happens to the file.
#include "xml_object/extension.h"

#include "xml_object/encrypted_file_format.h"

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

std::u16string PathOf(const char16_t* fileName) {
  return fileName ? std::u16string(fileName) : std::u16string();
}

}  // namespace

void Extension::SetKey(const char16_t* key) {
  cipherKey = Quillet::CompleteCipherKey(ToUtf8(key), DefaultCipherKey());
}

void Extension::LoadEncryptedFile(const char16_t* fileNameText) {
  // A file that cannot be opened or read, or holds no byte, changes nothing: the document, the
  // cursor and loadSucceeded stay as they were.
  std::vector<std::uint8_t> bytes;
  if (Quillet::ReadFileBytes(PathOf(fileNameText), bytes) != Quillet::FileStatus::Ok) return;

  const std::string text = Quillet::DecipherToText(std::move(bytes), cipherKey);
  // The document is emptied even when the key was wrong: the parse then judges whatever the
  // bytes deciphered to, and the error record says what was wrong with them.
  ReplaceDocumentContent(text.c_str());
  currentNode = document->FirstChild();
  loadSucceeded = !document->Error();
}

void Extension::SaveEncryptedFile(const char16_t* fileNameText) {
  const std::string& text = DocumentText();
  // A document without nodes has an empty compact text and nothing to encipher (the cipher
  // refuses a zero-length buffer). The file is then written empty, as Save File writes an empty
  // document: the file on disk never keeps an older document that a later Load Encrypted File
  // would bring back as if it had just been saved, and an empty file is what Load Encrypted
  // File already treats as "nothing to load" (it leaves the document as it is).
  const std::vector<std::uint8_t> bytes = Quillet::EncipherText(text, cipherKey);
  if (bytes.empty() && !text.empty()) return;  // the cipher or the memory failed: keep the file as it is
  // Open and write failures are silent by design: the game goes on.
  Quillet::WriteFileBytes(PathOf(fileNameText), bytes.data(), bytes.size());
}
