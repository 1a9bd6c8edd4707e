// `quillet seal` and `quillet unseal`: the XML object's sealed files outside the game, through
// the same format code as "Save Sealed File", "Load Sealed File", "SealedDocText(" and "Open
// Sealed Text" (sealed_file_format.h, base64_text.h), with the key completed as "Set Key"
// completes it.
#include "tools/quillet/commands.h"

#include "platform/whole_file.h"
#include "tools/quillet/quillet_tool.h"
#include "tools/quillet/tool_support.h"
#include "xml_object/base64_text.h"
#include "xml_object/encrypted_file_format.h"
#include "xml_object/sealed_file_format.h"
#include "xml_object/xml_errors.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace QuilletTool {

namespace {

// --text is only for sealing; unseal tells the binary and text forms apart by the magic, so it
// takes no such option.
const OptionSpec kSealOptions[] = {{"--key", true}, {"--text", false}, {nullptr, false}};
const OptionSpec kUnsealOptions[] = {{"--key", true}, {nullptr, false}};

// bytes receives the whole file; on failure the message names the path and the platform's reason,
// and the caller returns kExitFailed.
bool ReadInput(const std::string& command, const std::string& path, std::string& bytes, std::ostream& err) {
  const Kestrune::Platform::FileStatus status = Kestrune::Platform::ReadWholeFile(WidePath(path), bytes);
  if (status == Kestrune::Platform::FileStatus::Ok) return true;
  Complain(err, command, "'" + path + "' " + Kestrune::Platform::FileStatusMessage(status));
  return false;
}

bool WriteOutput(const std::string& command, const std::string& path, const std::string& bytes, std::ostream& err) {
  const Kestrune::Platform::FileStatus status =
      Kestrune::Platform::WriteWholeFile(WidePath(path), bytes.data(), bytes.size());
  if (status == Kestrune::Platform::FileStatus::Ok) return true;
  Complain(err, command, "'" + path + "' " + Kestrune::Platform::FileStatusMessage(status));
  return false;
}

// Why sealing or opening failed, in the object's words where it has them.
std::string SealProblem(Quillet::SealStatus status) {
  // Unavailable and Failed give the same no-cryptography text; the return after the switch covers
  // a value outside the listed cases.
  switch (status) {
    case Quillet::SealStatus::Ok: return "";
    case Quillet::SealStatus::Refused: return Quillet::ObjectErrorText(Quillet::kErrorSealedFileRefused);
    case Quillet::SealStatus::Unavailable:
    case Quillet::SealStatus::Failed: return Quillet::ObjectErrorText(Quillet::kErrorNoCryptography);
    case Quillet::SealStatus::OutOfMemory: return Quillet::ObjectErrorText(Quillet::kErrorOutOfMemory);
  }
  return "";
}

// The size test comes first so memcmp never reads past the end of a file shorter than the magic.
bool StartsWithMagic(const std::string& bytes) {
  return bytes.size() >= Quillet::kSealedMagicSize &&
         std::memcmp(bytes.data(), Quillet::kSealedMagic, Quillet::kSealedMagicSize) == 0;
}

}  // namespace

const char kSealHelp[] =
    "Usage: quillet seal [--key KEY] [--text] IN OUT\n"
    "\n"
    "Seals the file IN into OUT exactly as the XML object's \"Save Sealed File\" writes its\n"
    "files: AES-256-GCM under a key derived from KEY and a fresh random salt, with a check over\n"
    "every byte. The object's \"Load Sealed File\" reads OUT back with the same key and refuses\n"
    "it if any byte changed. The bytes of IN are sealed unchanged (the object seals the compact\n"
    "form of its document).\n"
    "\n"
    "Options:\n"
    "  --key KEY   the key, as given to \"Set Key\"; a key shorter than four bytes is completed\n"
    "              from the default key. Without --key: the default key, which the object uses\n"
    "              until \"Set Key\" runs. The whole key counts, however long.\n"
    "  --text      write the text form instead, as \"SealedDocText(\" gives it (base64 of the\n"
    "              same bytes, on one line), which \"Open Sealed Text\" opens.\n"
    "  --help      show this help.\n"
    "\n"
    "A warning tells when IN is not a well-formed document.\n"
    "Exit status: 0 done, 1 IN or OUT could not be read or written or the system's\n"
    "cryptography is missing, 2 wrong command line.\n";

const char kUnsealHelp[] =
    "Usage: quillet unseal [--key KEY] IN OUT\n"
    "\n"
    "Opens the sealed file IN into OUT exactly as the XML object's \"Load Sealed File\" reads\n"
    "its files, or, when IN does not start with the sealed file's magic, as the text form that\n"
    "\"Open Sealed Text\" reads. OUT receives the text that was sealed.\n"
    "\n"
    "Options:\n"
    "  --key KEY   the key, as given to \"Set Key\"; without it the default key.\n"
    "  --help      show this help.\n"
    "\n"
    "Exit status: 0 done; 1 IN or OUT could not be read or written, or IN is refused as the\n"
    "object refuses it (error 23: changed, damaged, or sealed with another key; OUT is then\n"
    "not written), or the system's cryptography is missing; 2 wrong command line.\n";

int RunSeal(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const ParsedOptions options = ParseOptions(arguments, kSealOptions);
  if (!options.ok) return UsageError(err, "seal", options.error);
  if (options.help) {
    out << kSealHelp;
    return kExitOk;
  }
  if (options.operands.size() != 2) return UsageError(err, "seal", "expected IN and OUT");
  const std::string& inPath = options.operands[0];
  const std::string& outPath = options.operands[1];
  // Without --key, Value answers an empty string, which CompleteCipherKey completes from the
  // default key as the help describes; the key is a non-const copy so WipeText can clear it.
  std::string key = Quillet::CompleteCipherKey(options.Value("--key", ""), Quillet::DefaultCipherKey());

  std::string text;
  if (!ReadInput("seal", inPath, text, err)) return kExitFailed;
  {
    Document document;
    ParseLikeTheObject(document, text);
    if (document.tree().Error())
      Complain(err, "seal",
               "warning: '" + inPath + "' is not a well-formed document; \"Load Sealed File\" of '" + outPath +
                   "' will record " + DescribeError(document.tree()));
  }
  std::string sealed;
  const Quillet::SealStatus status = Quillet::SealText(text, key, sealed);
  // The key is wiped before the status is tested, so it is cleared on the failure path as well as
  // on success.
  Quillet::WipeText(key);
  if (status != Quillet::SealStatus::Ok) {
    Complain(err, "seal", "cannot seal '" + inPath + "': " + SealProblem(status) + "; nothing written");
    return kExitFailed;
  }
  // The text form is the base64 of the same sealed bytes, made only after sealing succeeded.
  if (options.Has("--text")) sealed = Quillet::EncodeBase64(sealed);
  return WriteOutput("seal", outPath, sealed, err) ? kExitOk : kExitFailed;
}

int RunUnseal(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const ParsedOptions options = ParseOptions(arguments, kUnsealOptions);
  if (!options.ok) return UsageError(err, "unseal", options.error);
  if (options.help) {
    out << kUnsealHelp;
    return kExitOk;
  }
  if (options.operands.size() != 2) return UsageError(err, "unseal", "expected IN and OUT");
  const std::string& inPath = options.operands[0];
  const std::string& outPath = options.operands[1];
  std::string key = Quillet::CompleteCipherKey(options.Value("--key", ""), Quillet::DefaultCipherKey());

  std::string bytes;
  if (!ReadInput("unseal", inPath, bytes, err)) return kExitFailed;
  std::string sealed;
  // Starting from Refused means input that neither starts with the magic nor decodes as base64 is
  // refused without OpenSealed being called.
  Quillet::SealStatus status = Quillet::SealStatus::Refused;
  std::string text;
  // A file that starts with the magic is taken as the binary sealed file; anything else is tried
  // as the text form.
  if (StartsWithMagic(bytes))
    status = Quillet::OpenSealed(bytes, key, text);
  else if (Quillet::DecodeBase64(bytes, sealed))
    status = Quillet::OpenSealed(sealed, key, text);
  Quillet::WipeText(key);
  // OUT is written only after the seal opened, so a refused or damaged input leaves OUT untouched.
  if (status != Quillet::SealStatus::Ok) {
    Complain(err, "unseal", "'" + inPath + "' is refused: " + SealProblem(status) + "; nothing written");
    return kExitFailed;
  }
  return WriteOutput("unseal", outPath, text, err) ? kExitOk : kExitFailed;
}

}  // namespace QuilletTool
