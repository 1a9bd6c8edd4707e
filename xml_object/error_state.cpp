// The error state: action "Clear Error", condition "On Error" and the four error expressions.
//
// The object keeps no error of its own: it reads the error record of its TinyXML document and
// translates the library's numbering into the object's (xml_errors.h). One convention is the
// object's own: the library cannot record an allocation failure, so the object records its own
// (no stack or memory for a parse, see xml_deep_parse.h) as the library's generic error id,
// which the library's in-memory parser never records itself; that id reads as error 3
// "Memory allocation failed." here. A text nested deeper than the object's limit is error 18,
// recorded at the element that crossed it (xml_errors.h says how).
#include "xml_object/extension.h"

#include "xml_object/xml_errors.h"

#include <tinyxml.h>

void Extension::ClearError() {
  Quillet::ClearErrorRecord(*document);
}

bool Extension::OnError() {
  return triggerKind == KindError;
}

const char16_t* Extension::GetErrorStr() {
  return ToHostText(Quillet::ReadObjectErrorRecord(*document).text);
}

int Extension::GetErrorID() {
  return Quillet::ReadObjectErrorRecord(*document).number;
}

int Extension::GetErrorRow() {
  return Quillet::ReadObjectErrorRecord(*document).row + 1;
}

int Extension::GetErrorColumn() {
  return Quillet::ReadObjectErrorRecord(*document).column + 1;
}
