// The XML object's sealed files and texts: actions 38 "Save Sealed File", 39 "Load Sealed File"
// and 40 "Open Sealed Text", and expression 33 "SealedDocText(". The bytes are defined once, in
// sealed_file_format.h, which the `quillet` tool uses as well; the text form is their base64.
//
// Relies on: DocumentText() for the compact form; the key of "Set Key" (cipherKey), used whole;
// ReplaceDocumentContent for the parse of an opened text (it ends a walk in progress, drops the
// selection, and clears the error record); the platform's whole-file read and replacing write,
// so that a sealed save replaces the old file only once it is complete.
//
// A file or text that does not open changes nothing but the error record and loadSucceeded: the
// tree, the cursor, the selection and a walk in progress stay exactly as they were, because
// nothing is parsed before the tag has matched.
#include "xml_object/extension.h"

#include "platform/whole_file.h"
#include "xml_object/base64_text.h"
#include "xml_object/sealed_file_format.h"
#include "xml_object/xml_errors.h"

#include <tinyxml.h>

#include <string>

namespace {

std::u16string PathOf(const char16_t* fileName) {
  return fileName ? std::u16string(fileName) : std::u16string();
}

}  // namespace

void Extension::RecordSealStatus(Quillet::SealStatus status) {
  switch (status) {
    case Quillet::SealStatus::Ok: return;
    case Quillet::SealStatus::OutOfMemory: RecordOutOfMemory(); return;
    case Quillet::SealStatus::Refused:
      if (!saveFailed && !queryError.flag) Quillet::RecordSealingFault(*document, Quillet::kErrorSealedFileRefused);
      return;
    case Quillet::SealStatus::Unavailable:
    case Quillet::SealStatus::Failed:
      if (!saveFailed && !queryError.flag) Quillet::RecordSealingFault(*document, Quillet::kErrorNoCryptography);
      return;
  }
}

void Extension::OpenSealedBytes(const std::string& sealed) {
  std::string text;
  const Quillet::SealStatus status = Quillet::OpenSealed(sealed, cipherKey, text);
  if (status != Quillet::SealStatus::Ok) {
    loadSucceeded = false;
    RecordSealStatus(status);
    return;
  }
  ReplaceDocumentContent(text.c_str());
  loadSucceeded = !document->Error();
}

void Extension::SaveSealedFile(const char16_t* fileNameText) {
  std::string sealed;
  const Quillet::SealStatus status = Quillet::SealText(DocumentText(), cipherKey, sealed);
  if (status != Quillet::SealStatus::Ok) {
    RecordSealStatus(status);
    return;
  }
  if (Kestrune::Platform::WriteWholeFile(PathOf(fileNameText), sealed.data(), sealed.size()) !=
      Kestrune::Platform::FileStatus::Ok)
    RecordSaveFailure();
}

void Extension::LoadSealedFile(const char16_t* fileNameText) {
  std::string bytes;
  const Kestrune::Platform::FileStatus read = Kestrune::Platform::ReadWholeFile(PathOf(fileNameText), bytes);
  if (read == Kestrune::Platform::FileStatus::Ok) {
    OpenSealedBytes(bytes);
    return;
  }
  // A file that cannot be read changes nothing but the record ("Failed to open file", kept
  // behind an error already recorded) and loadSucceeded.
  loadSucceeded = false;
  if (read == Kestrune::Platform::FileStatus::OutOfMemory)
    RecordOutOfMemory();
  else if (!saveFailed && !queryError.flag)
    document->SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

void Extension::OpenSealedText(const char16_t* sealedText) {
  std::string bytes;
  if (!Quillet::DecodeBase64(ToUtf8(sealedText), bytes)) {
    loadSucceeded = false;
    RecordSealStatus(Quillet::SealStatus::Refused);
    return;
  }
  OpenSealedBytes(bytes);
}

const char16_t* Extension::SealedDocText() {
  std::string sealed;
  const Quillet::SealStatus status = Quillet::SealText(DocumentText(), cipherKey, sealed);
  if (status != Quillet::SealStatus::Ok) {
    RecordSealStatus(status);
    return ToHostText("");
  }
  return ToHostText(Quillet::EncodeBase64(sealed));
}
