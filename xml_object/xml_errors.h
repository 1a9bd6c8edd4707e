// The XML object's error numbers and texts, and the translation of a TinyXML document's error
// record into them.
//
// Owns: the table of numbers and texts that games see through "GetErrorID(" and "GetErrorStr(",
// and the reading of a document's error record into an ErrorRecord with those numbers.
//
// Relies on TinyXML 2.6.2's own numbering (TiXmlBase::TIXML_ERROR_*), which differs from ours:
// the library has no number for an allocation failure (it lets operator new throw), so its parse
// faults 3 to 13 are our 4 to 14; its two faults that our table has no row for (a malformed CDATA
// section, a document linked below another node) get 15 and 16; an id it may add later gets 17.
// The library keeps the error position zero-based with -1 for "no position" and hands it out
// one-based (ErrorRow(), ErrorCol()); the record here is zero-based like the library's inside.
//
// Five errors are the object's own and live in the document's record under a library id that
// stands in for them: an allocation failure (the library's generic id, which its in-memory
// parser never records), elements nested deeper than the object's limit (xml_deep_parse.h),
// a file in an encoding the object cannot read (xml_file_text.h), which is recorded as "document
// empty" (what the document is) with a mark that turns it into error 20, and a sealed file that
// does not open (sealed_file_format.h) or a sealing without the system's cryptography, both
// recorded as "failed to open file" with a mark that turns it into error 23 or 24.
// For the nesting error the parser itself records "failed to read element name" at the crossing
// element, so that the position is the library's own count of rows and columns, and the object
// marks the document through its user data (which nothing else of the object uses): the mark
// turns that record into error 18.
#pragma once

#include <string>

class TiXmlDocument;

namespace Quillet {

// The object's error numbers. Fixed: games compare "GetErrorID(" against them. Append-only.
enum ObjectError : int {
  kErrorNone = 0,                 // "No error"
  kErrorGeneric = 1,              // "Error" (in the table; nothing records it)
  kErrorOpeningFile = 2,          // "Failed to open file" (no position)
  kErrorOutOfMemory = 3,          // "Memory allocation failed." (no position)
  kErrorParsingElement = 4,       // "Error parsing Element."
  kErrorReadingElementName = 5,   // "Failed to read Element name"
  kErrorReadingElementValue = 6,  // "Error reading Element value."
  kErrorReadingAttributes = 7,    // "Error reading Attributes."
  kErrorEmptyTag = 8,             // "Error: empty tag."
  kErrorReadingEndTag = 9,        // "Error reading end tag."
  kErrorParsingUnknown = 10,      // "Error parsing Unknown."
  kErrorParsingComment = 11,      // "Error parsing Comment."
  kErrorParsingDeclaration = 12,  // "Error parsing Declaration."
  kErrorDocumentEmpty = 13,       // "Error document empty." (no position)
  kErrorEmbeddedNull = 14,        // "Error null (0) or unexpected EOF found in input stream."
  // Library faults that the fixed table has no row for.
  kErrorParsingCdata = 15,         // "Error parsing CDATA."
  kErrorDocumentTopOnly = 16,      // "Error: a document can only be at the top level."
  kErrorUnknownLibraryFault = 17,  // "Unknown XML library error."
  // Faults the object finds itself.
  kErrorNestingTooDeep = 18,  // "Error: elements nested too deeply." (position of the element's '<')
  kErrorSavingFile = 19,      // "Failed to save file" (no position): the old file is kept unchanged
  kErrorUnrecognisedEncoding = 20,  // a file neither UTF-8 nor UTF-16 (no position); the document is empty
  // 21 and 22 are the query faults (QueryError below); the table holds their general texts.
  kErrorSealedFileRefused = 23,  // a sealed file or text that does not open (no position); nothing changed
  kErrorNoCryptography = 24,     // the system's cryptography is missing or failed (no position)
  kErrorCount = 25               // one past the last number
};

// Query faults. Their texts are made when they happen (what is wrong, and where), so they have
// no row in the table of fixed texts.
enum QueryError : int {
  kErrorMalformedQuery = 21,  // the expression is malformed or cannot be evaluated (its column)
  kErrorNoMatchingNode = 22,  // "No node matches the expression." (no position)
};

// The error record as the object's expressions read it.
struct ErrorRecord {
  bool flag = false;  // an error is recorded
  int number = 0;     // an ObjectError number; 0 when none
  std::string text;   // ObjectErrorText(number); empty when none
  int row = 0;        // zero-based line of the error position; -1 when it has none; 0 when no error
  int column = 0;     // zero-based column, same rules as row
};

// The object's number for TinyXML's ErrorId(); kErrorUnknownLibraryFault for an id the library
// did not have when this was written (negative or past its table).
int ObjectErrorNumber(int tinyXmlErrorId);

// The text of an object error number ("No error" for 0); "" for a number outside the table.
const char* ObjectErrorText(int number);

// True for the numbers that never carry a position (2, 3, 13, 19, 20, 23 and 24).
bool ErrorHasNoPosition(int number);

// The document's error record in the object's numbering. With no error: flag false, number 0,
// empty text, row and column 0. A number without a position gets row and column -1.
ErrorRecord ReadErrorRecord(const TiXmlDocument& document);

// A record for a fault that the object detects itself (such as kErrorOutOfMemory, which the
// library cannot record): flag true, the number and its text, row and column -1. For
// kErrorNone it answers the empty record.
ErrorRecord ErrorRecordWithoutPosition(int number);
// The record as the object reports it: like ReadErrorRecord, except that the library's generic
// error id, which its parser never records itself, is the object's own allocation failure
// (error 3, recorded that way because the library has no number for it), and that a document
// marked with MarkNestingError reports error 18 at the '<' of the element that crossed the limit,
// and one marked by RecordUnrecognisedEncoding error 20.
ErrorRecord ReadObjectErrorRecord(const TiXmlDocument& document);

// Marks the document's recorded error, which the parser recorded as "failed to read element
// name" at the name of the element that crossed the nesting limit, as the object's error 18.
void MarkNestingError(TiXmlDocument& document);
// Records error 20 for a file whose bytes are in no encoding the object reads: clears the
// record first, as a parse would have. The caller has emptied the document.
void RecordUnrecognisedEncoding(TiXmlDocument& document);
// Records kErrorSealedFileRefused or kErrorNoCryptography (any other number is ignored) unless
// the document records an error already: the first error stays, as for every other fault. The
// tree is not touched.
void RecordSealingFault(TiXmlDocument& document, int number);
// Removes any of the marks; every parse starts with this, as the library's parse starts by clearing
// the record.
void ForgetErrorMark(TiXmlDocument& document);
// Clears the document's error record and the object's mark: what "Clear Error" does.
void ClearErrorRecord(TiXmlDocument& document);

}  // namespace Quillet
