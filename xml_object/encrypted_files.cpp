// The XML object's encrypted files: actions 3 "Set Key", 4 "Load Encrypted File" and
// 5 "Save Encrypted File". The bytes on disk are defined once, in encrypted_file_format.h, which
// the `quillet` tool uses as well.
//
// Relies on: DocumentText() for the compact form; DefaultCipherKey() for the default key;
// ReplaceDocumentContent to empty the document and parse the deciphered text (it ends any
// "Start Parsing" walk in progress first, frees the tree without recursion and parses at any
// nesting depth; the parse clears the error record before recording a new one); the platform's
// whole-file read and replacing write, so that a save that fails part way keeps the old file.
// None of these actions shows a box or reports a failure other than through the error record
// and loadSucceeded: a game's events go on whatever happens to the file.
//
// Key text is key material: the old key is wiped when "Set Key" replaces it (and by the
// destructor when the object goes), as is every copy made on the way in.
#include "xml_object/extension.h"

#include "platform/whole_file.h"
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
  std::string given = ToUtf8(key);
  std::string completed = Quillet::CompleteCipherKey(given, Quillet::DefaultCipherKey());
  Quillet::WipeText(given);
  Quillet::WipeText(cipherKey);
  // Swapped, not assigned: the old buffer, now wiped, goes with `completed`, and no copy of the
  // new key is left behind.
  cipherKey.swap(completed);
}

void Extension::LoadEncryptedFile(const char16_t* fileNameText) {
  // A file that cannot be opened or read, or holds no byte, changes nothing: the document, the
  // cursor and loadSucceeded stay as they were.
  std::string bytes;
  if (Kestrune::Platform::ReadWholeFile(PathOf(fileNameText), bytes) != Kestrune::Platform::FileStatus::Ok ||
      bytes.empty())
    return;

  const std::string text = Quillet::DecipherToText(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), cipherKey);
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
  // No memory for the enciphered text fails the save as a write would: the file stays as it is.
  if ((bytes.empty() && !text.empty()) ||
      Kestrune::Platform::WriteWholeFile(PathOf(fileNameText), bytes.data(), bytes.size()) !=
          Kestrune::Platform::FileStatus::Ok)
    RecordSaveFailure();
}
