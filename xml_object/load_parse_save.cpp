// Loading, parsing and saving: actions "Load File", "Save File" and "Parse", the choices of
// "Set Keep Whitespace" and "Set Indentation", condition "Load Successful?", expressions
// "XmlFileName(" and "GetDocText(", and the two shared printers NodeText and DocumentText.
//
// Relies on: the printers of xml_printer.h for both printed forms (TinyXML's own printing
// escapes every "&" and recurses per level); ReleaseTreeIteratively to empty the document
// (TinyXML's Clear recurses per level); ParseWithoutStackLimit for every parse (TinyXML's parser
// recurses per level); the platform's whole-file read and replacing write
// (platform/whole_file.h) with the UTF-16 name exactly as the event gave it; xml_file_text.h for
// what a file's bytes become before the parse (UTF-16 files, line ends) and what the formatted
// form becomes on the disk (the line ends a text-mode write gives).
//
// Load File reads the file once, as a whole: a file that cannot be read records "Failed to open
// file" (keeping an error already recorded; "Memory allocation failed." when it is too large for
// the memory), and an empty file parses as an empty text. A file in no encoding the object reads
// empties the document and records error 20, as a parse fault would be recorded; a file read
// from UTF-16 declares UTF-8 afterwards, the encoding the document is saved in. Save File writes the formatted form
// through a temporary file that takes the old file's place only once it is complete on the disk,
// so a save that fails part way (disk full, file locked) keeps the old file byte for byte; the
// failure is recorded as the object's own error "Failed to save file", so that the game learns
// its progress was not saved.
#include "xml_object/extension.h"

#include "platform/whole_file.h"
#include "xml_object/xml_deep_parse.h"
#include "xml_object/xml_errors.h"
#include "xml_object/xml_file_text.h"
#include "xml_object/xml_printer.h"
#include "xml_object/xml_tree_release.h"

#include <tinyxml.h>

#include <new>
#include <string>

namespace {

std::u16string PathOf(const char16_t* fileName) {
  return fileName ? std::u16string(fileName) : std::u16string();
}

}  // namespace

void Extension::ReplaceDocumentContent(const char* text) {
  saveFailed = false;  // every parse starts with a clear record
  queryError = {};
  BeforeChildrenDeleted(document);
  Quillet::ReleaseTreeIteratively(document);
  currentNode = nullptr;  // never left on a freed node, even if the parse does not return
  Quillet::ParseWithoutStackLimit(*document, text, text ? std::char_traits<char>::length(text) : 0,
                                  keepWhitespace ? Quillet::WhiteSpace::Keep : Quillet::WhiteSpace::Condense);
  orderCache.Drop();
  currentNode = document->FirstChild();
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
  std::string bytes;
  const Kestrune::Platform::FileStatus status = Kestrune::Platform::ReadWholeFile(PathOf(fileNameText), bytes);

  bool loaded = false;
  if (status == Kestrune::Platform::FileStatus::Ok) {
    const Quillet::FileEncoding encoding = Quillet::DecodeXmlFileBytes(bytes);
    if (encoding == Quillet::FileEncoding::Unrecognised) {
      ReplaceDocumentContent("");
      Quillet::RecordUnrecognisedEncoding(*document);
    } else {
      ReplaceDocumentContent(bytes.c_str());
      if (encoding == Quillet::FileEncoding::Utf16) Quillet::DeclareUtf8(*document);
    }
    loaded = !document->Error();
  } else {
    // Opened or not, the document is emptied; the failure is recorded unless an error is.
    BeforeChildrenDeleted(document);
    Quillet::ReleaseTreeIteratively(document);
    currentNode = nullptr;
    if (status == Kestrune::Platform::FileStatus::OutOfMemory)
      RecordOutOfMemory();
    else if (!saveFailed)
      document->SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  }

  loadSucceeded = loaded;
  document->SetValue(fileName);
  currentNode = document->FirstChild();
}

void Extension::SaveFile(const char16_t* fileNameText) {
  fileName = ToUtf8(fileNameText);
  // The formatted form indents every level by four more spaces, so a very deep tree's formatted
  // form may not fit in memory: the compact form is written instead.
  Quillet::FormatOptions options;
  options.indentUnit = indentation == kIndentWithTab ? '\t' : ' ';
  options.unitsPerLevel = indentation == kIndentWithTab ? 1 : static_cast<size_t>(indentation);
  options.keepTextLayout = keepWhitespace;
  std::string text;
  try {
    text = Quillet::FormattedText(*document, options);
    Quillet::EncodeTextModeLineEnds(text);
  } catch (const std::bad_alloc&) {
    text.clear();
    text.shrink_to_fit();
    text = DocumentText();
  }
  if (Kestrune::Platform::WriteWholeFile(PathOf(fileNameText), text.data(), text.size()) !=
      Kestrune::Platform::FileStatus::Ok)
    RecordSaveFailure();
}

void Extension::Parse(const char16_t* text) {
  xmlText = ToUtf8(text);
  ReplaceDocumentContent(xmlText.c_str());
  currentNode = document->FirstChild();
}

void Extension::SetKeepWhitespace(int keep) {
  keepWhitespace = keep != 0;
}

void Extension::SetIndentation(int spaces) {
  // Every value means something: below 0 a tab, above the most spaces the most spaces.
  if (spaces < 0)
    indentation = kIndentWithTab;
  else
    indentation = spaces < kMostIndentationSpaces ? spaces : kMostIndentationSpaces;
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
