// The object's error table and the translation of TinyXML's error record (see xml_errors.h).
#include "xml_object/xml_errors.h"

#include <tinyxml.h>

namespace Quillet {

namespace {

const char* const kErrorTexts[kErrorCount] = {
    "No error",
    "Error",
    "Failed to open file",
    "Memory allocation failed.",
    "Error parsing Element.",
    "Failed to read Element name",
    "Error reading Element value.",
    "Error reading Attributes.",
    "Error: empty tag.",
    "Error reading end tag.",
    "Error parsing Unknown.",
    "Error parsing Comment.",
    "Error parsing Declaration.",
    "Error document empty.",
    "Error null (0) or unexpected EOF found in input stream.",
    "Error parsing CDATA.",
    "Error: a document can only be at the top level.",
    "Unknown XML library error.",
    "Error: elements nested too deeply.",
    "Failed to save file",
    "Error: the file's encoding is neither UTF-8 nor UTF-16.",
    // The query faults record texts of their own that start with these (queries.cpp).
    "XPath error",
    "No node matches the expression.",
    "Error: the sealed file was changed, damaged, or sealed with another key.",
    "Error: the system's cryptography is not available.",
};

// Indexed by TinyXML's error id. The library numbers its parse faults from 3, where our
// allocation failure sits, so everything from its 3 on moves up by one.
const int kNumberOfLibraryId[] = {
    kErrorNone,                 // TIXML_NO_ERROR
    kErrorGeneric,              // TIXML_ERROR
    kErrorOpeningFile,          // TIXML_ERROR_OPENING_FILE
    kErrorParsingElement,       // TIXML_ERROR_PARSING_ELEMENT
    kErrorReadingElementName,   // TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME
    kErrorReadingElementValue,  // TIXML_ERROR_READING_ELEMENT_VALUE
    kErrorReadingAttributes,    // TIXML_ERROR_READING_ATTRIBUTES
    kErrorEmptyTag,             // TIXML_ERROR_PARSING_EMPTY
    kErrorReadingEndTag,        // TIXML_ERROR_READING_END_TAG
    kErrorParsingUnknown,       // TIXML_ERROR_PARSING_UNKNOWN
    kErrorParsingComment,       // TIXML_ERROR_PARSING_COMMENT
    kErrorParsingDeclaration,   // TIXML_ERROR_PARSING_DECLARATION
    kErrorDocumentEmpty,        // TIXML_ERROR_DOCUMENT_EMPTY
    kErrorEmbeddedNull,         // TIXML_ERROR_EMBEDDED_NULL
    kErrorParsingCdata,         // TIXML_ERROR_PARSING_CDATA
    kErrorDocumentTopOnly,      // TIXML_ERROR_DOCUMENT_TOP_ONLY
};
constexpr int kLibraryIdCount = static_cast<int>(sizeof kNumberOfLibraryId / sizeof kNumberOfLibraryId[0]);

// The addresses that mark a document whose recorded error is one of the object's own.
char nestingErrorMark;
char encodingErrorMark;
char sealedFileMark;
char noCryptographyMark;

bool HasNestingMark(const TiXmlDocument& document) {
  return document.GetUserData() == &nestingErrorMark;
}

bool HasEncodingMark(const TiXmlDocument& document) {
  return document.GetUserData() == &encodingErrorMark;
}

// The sealing fault a document is marked with, kErrorNone when none.
int SealingFaultMarked(const TiXmlDocument& document) {
  if (document.GetUserData() == &sealedFileMark) return kErrorSealedFileRefused;
  if (document.GetUserData() == &noCryptographyMark) return kErrorNoCryptography;
  return kErrorNone;
}

// The ids this table was written against; a library with other ids gets
// kErrorUnknownLibraryFault for the new ones rather than a wrong text.
static_assert(TiXmlBase::TIXML_ERROR_OPENING_FILE == 2 && TiXmlBase::TIXML_ERROR_PARSING_ELEMENT == 3 &&
                  TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY == 12 && TiXmlBase::TIXML_ERROR_DOCUMENT_TOP_ONLY == 15,
              "TinyXML renumbered its errors: revise kNumberOfLibraryId");

}  // namespace

int ObjectErrorNumber(int tinyXmlErrorId) {
  if (tinyXmlErrorId < 0 || tinyXmlErrorId >= kLibraryIdCount) return kErrorUnknownLibraryFault;
  return kNumberOfLibraryId[tinyXmlErrorId];
}

const char* ObjectErrorText(int number) {
  if (number < 0 || number >= kErrorCount) return "";
  return kErrorTexts[number];
}

bool ErrorHasNoPosition(int number) {
  return number == kErrorOpeningFile || number == kErrorOutOfMemory || number == kErrorDocumentEmpty ||
         number == kErrorSavingFile || number == kErrorUnrecognisedEncoding || number == kErrorSealedFileRefused;
}

ErrorRecord ReadErrorRecord(const TiXmlDocument& document) {
  ErrorRecord record;
  if (!document.Error()) return record;  // the library's ClearError leaves 0/0, as the object shows it
  record.flag = true;
  record.number = ObjectErrorNumber(document.ErrorId());
  record.text = ObjectErrorText(record.number);
  if (ErrorHasNoPosition(record.number)) {
    record.row = -1;
    record.column = -1;
  } else {
    // One-based outside, zero-based inside; a fault the library stored without a position
    // (-1) comes out as 0 and goes back to -1 here.
    record.row = document.ErrorRow() - 1;
    record.column = document.ErrorCol() - 1;
  }
  return record;
}

ErrorRecord ErrorRecordWithoutPosition(int number) {
  ErrorRecord record;
  if (number == kErrorNone) return record;
  record.flag = true;
  record.number = number;
  record.text = ObjectErrorText(number);
  record.row = -1;
  record.column = -1;
  return record;
}

ErrorRecord ReadObjectErrorRecord(const TiXmlDocument& document) {
  if (document.Error() && document.ErrorId() == TiXmlBase::TIXML_ERROR)
    return ErrorRecordWithoutPosition(kErrorOutOfMemory);
  if (document.Error() && HasEncodingMark(document) && document.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY)
    return ErrorRecordWithoutPosition(kErrorUnrecognisedEncoding);
  if (document.Error() && SealingFaultMarked(document) != kErrorNone &&
      document.ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE)
    return ErrorRecordWithoutPosition(SealingFaultMarked(document));
  ErrorRecord record = ReadErrorRecord(document);
  if (record.flag && HasNestingMark(document) &&
      document.ErrorId() == TiXmlBase::TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME) {
    record.number = kErrorNestingTooDeep;
    record.text = ObjectErrorText(kErrorNestingTooDeep);
    // The library stamped the element's name, which follows its '<' on the same row: the '<'
    // is one column before it (a byte-order mark between them, skipped as white space in
    // UTF-8, has no width in the library's count).
    record.column -= 1;
  }
  return record;
}

void MarkNestingError(TiXmlDocument& document) {
  document.SetUserData(&nestingErrorMark);
}

void RecordUnrecognisedEncoding(TiXmlDocument& document) {
  ClearErrorRecord(document);
  document.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  document.SetUserData(&encodingErrorMark);
}

void RecordSealingFault(TiXmlDocument& document, int number) {
  if (document.Error() || (number != kErrorSealedFileRefused && number != kErrorNoCryptography)) return;
  document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  document.SetUserData(number == kErrorSealedFileRefused ? &sealedFileMark : &noCryptographyMark);
}

void ForgetErrorMark(TiXmlDocument& document) {
  if (HasNestingMark(document) || HasEncodingMark(document) ||
      SealingFaultMarked(document) != kErrorNone)
    document.SetUserData(nullptr);
}

void ClearErrorRecord(TiXmlDocument& document) {
  ForgetErrorMark(document);
  document.ClearError();
}

}  // namespace Quillet
