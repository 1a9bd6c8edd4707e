// The error state: action "Clear Error", condition "On Error", the four error expressions, and
// the recording of the object's own faults.
//
// The object reads the error record of its TinyXML document and translates the library's
// numbering into the object's (xml_errors.h). Three conventions are the object's own:
// - the library cannot record an allocation failure, so the object records its own (no stack or
//   memory for a parse, see xml_deep_parse.h, or an operation that ran out of memory) as the
//   library's generic error id, which the library's in-memory parser never records itself; that
//   id reads as error 3 "Memory allocation failed." here;
// - a text nested deeper than the object's limit is error 18, recorded at the element that
//   crossed it (xml_errors.h says how);
// - a failed save has no library id at all: it is the flag `saveFailed` beside the document's
//   record, set only while the document records nothing, and it reads as error 19.
// - a query fault (queries.cpp) is the record `queryError` beside the document's, set only while
//   nothing else is recorded: error 21 with the expression's column, or error 22.
#include "xml_object/extension.h"

#include "xml_object/xml_errors.h"

#include <tinyxml.h>

namespace {

Quillet::ErrorRecord CurrentRecord(const Extension& object) {
  if (object.queryError.flag) return object.queryError;
  if (object.saveFailed) return Quillet::ErrorRecordWithoutPosition(Quillet::kErrorSavingFile);
  return Quillet::ReadObjectErrorRecord(*object.document);
}

// Whether `node` is the document or one of its nodes; compares addresses only, so a cursor left
// on freed memory is never read.
bool IsNodeOf(const TiXmlDocument& document, const TiXmlNode* node) {
  if (node == &document) return true;
  for (const TiXmlNode* next = document.FirstChild(); next;) {
    if (next == node) return true;
    if (next->FirstChild()) {
      next = next->FirstChild();
      continue;
    }
    while (next && !next->NextSibling()) next = next->Parent() == &document ? nullptr : next->Parent();
    if (next) next = next->NextSibling();
  }
  return false;
}

}  // namespace

void Extension::RecordOutOfMemory() {
  if (!saveFailed && !queryError.flag) document->SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  if (currentNode && !IsNodeOf(*document, currentNode)) currentNode = document->FirstChild();
}

void Extension::RecordSaveFailure() {
  if (!document->Error() && !queryError.flag) saveFailed = true;
}

void Extension::ClearError() {
  Quillet::ClearErrorRecord(*document);
  saveFailed = false;
  queryError = {};
}

bool Extension::OnError() {
  return triggerKind == KindError;
}

const char16_t* Extension::GetErrorStr() {
  return ToHostText(CurrentRecord(*this).text);
}

int Extension::GetErrorID() {
  return CurrentRecord(*this).number;
}

int Extension::GetErrorRow() {
  return CurrentRecord(*this).row + 1;
}

int Extension::GetErrorColumn() {
  return CurrentRecord(*this).column + 1;
}
