// Loading, parsing and saving: actions "Load File", "Save File" and "Parse", condition
// "Load Successful?", expressions "XmlFileName(" and "GetDocText(", and the two shared printers
// NodeText and DocumentText.
//
// Relies on: the printers of xml_printer.h for both printed forms (TinyXML's own printing
// escapes every "&" and recurses per level); ReleaseTreeIteratively to empty the document
// (TinyXML's Clear recurses per level); ParseWithoutStackLimit for every parse (TinyXML's parser
// recurses per level); the C library for the first file path (UTF-8 name) and
// Kestrune::Platform::OpenFile for the second, wide-character path (UTF-16 name as given).
//
// The first path of Load File reads the file the way TinyXML's LoadFile does (binary read, then
// every CR LF pair and every lone CR turned into LF) but the object does each step itself: it
// empties the document without recursion, records "Failed to open file" when the file cannot be
// opened (keeping an error already recorded), treats an empty file as a failure that records
// nothing, and parses at any depth. Save File's first path writes the formatted form to a file
// opened for writing in text mode, so line feeds become the platform's line ends; a name
// outside ASCII is opened for it through the wide-character API, because the C library on
// Windows would read the UTF-8 bytes in the 8-bit code page and write to a file of another name.
#include "xml_object/extension.h"
#include "xml_object/xml_line_ends.h"

#include "platform/platform.h"
#include "xml_object/xml_deep_parse.h"
#include "xml_object/xml_printer.h"
#include "xml_object/xml_tree_release.h"

#include <tinyxml.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Reads the whole of an open file into a byte string. False when its size cannot be found or the
// bytes cannot all be read; the file stays open.
bool ReadWholeFile(FILE* file, std::string& bytes) {
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
  try {
    bytes.assign(static_cast<size_t>(size), '\0');
  } catch (const std::bad_alloc&) {
    return false;
  }
  return size == 0 || std::fread(&bytes[0], 1, bytes.size(), file) == bytes.size();
}

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

using OpenedFile = std::unique_ptr<FILE, int (*)(FILE*)>;

bool WriteAll(FILE* file, const std::string& bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

void Extension::ReplaceDocumentContent(const char* text) {
  BeforeChildrenDeleted(document);
  Quillet::ReleaseTreeIteratively(document);
  Quillet::ParseWithoutStackLimit(*document, text, text ? std::char_traits<char>::length(text) : 0);
  orderCache.Drop();
}

std::string Extension::NodeText(const TiXmlNode* node) {
  return Quillet::NodeText(node);
}

const std::string& Extension::DocumentText() {
  xmlText.clear();
  Quillet::AppendCompact(xmlText, document);
  return xmlText;
}

void Extension::LoadFile(const char16_t* fileNameText) {
  fileName = ToUtf8(fileNameText);

  // First path: the C library with the UTF-8 name. Opening it or not, the document is emptied
  // and takes the name as its value first.
  BeforeChildrenDeleted(document);
  Quillet::ReleaseTreeIteratively(document);
  document->SetValue(fileName);
  bool loaded = false;
  if (FILE* file = std::fopen(fileName.c_str(), "rb")) {
    std::string bytes;
    const bool read = ReadWholeFile(file, bytes);
    std::fclose(file);
    if (!read) {
      document->SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    } else if (!bytes.empty()) {
      Quillet::NormaliseLineEnds(bytes);
      Quillet::ParseWithoutStackLimit(*document, bytes.c_str(), bytes.size());
      loaded = !document->Error();
    }
  } else {
    document->SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  }

  // Second path: the wide-character API with the name exactly as the event gave it, read as
  // bytes and parsed up to the first zero byte.
  if (!loaded) {
    std::u16string wideName = fileNameText ? std::u16string(fileNameText) : std::u16string();
    if (FILE* file = Kestrune::Platform::OpenFile(wideName, "rb")) {
      std::string bytes;
      const bool read = ReadWholeFile(file, bytes);
      std::fclose(file);
      if (read) {
        ReplaceDocumentContent(bytes.c_str());
        loaded = !document->Error();
      }
    }
  }

  loadSucceeded = loaded;
  document->SetValue(fileName);
  currentNode = document->FirstChild();
}

void Extension::SaveFile(const char16_t* fileNameText) {
  fileName = ToUtf8(fileNameText);
  const std::u16string wideName = fileNameText ? std::u16string(fileNameText) : std::u16string();
  try {
    // The C library takes the UTF-8 bytes of a name outside ASCII in the system's 8-bit code
    // page on Windows, and would create the file under another name: such names are opened
    // through the wide-character API (in text mode, like the first path) instead.
    FILE* opened = IsAscii(fileName) ? std::fopen(fileName.c_str(), "w") : Kestrune::Platform::OpenFile(wideName, "w");
    if (OpenedFile file{opened, &std::fclose}) {
      // The formatted form indents every level by four more spaces, so a very deep tree's
      // formatted form may not fit in memory: the compact form is written instead.
      std::string formatted;
      bool built = true;
      try {
        formatted = Quillet::FormattedText(*document);
      } catch (const std::bad_alloc&) {
        built = false;
      }
      WriteAll(file.get(), built ? formatted : DocumentText());
      return;
    }
    const std::string& compact = DocumentText();
    if (OpenedFile file{Kestrune::Platform::OpenFile(wideName, "wb"), &std::fclose}) WriteAll(file.get(), compact);
  } catch (const std::bad_alloc&) {
    // Save File reports nothing; without memory for the text nothing more is written.
  }
}

void Extension::Parse(const char16_t* text) {
  xmlText = ToUtf8(text);
  ReplaceDocumentContent(xmlText.c_str());
  currentNode = document->FirstChild();
}

bool Extension::LoadSuccessful() {
  return loadSucceeded;
}

const char16_t* Extension::XmlFileName() {
  return ToHostText(document->Value());
}

const char16_t* Extension::GetDocText() {
  return ToHostText(DocumentText());
}
