// `quillet encrypt` and `quillet decrypt`: the XML object's encrypted files outside the game.
// Both go through the same format code as "Save Encrypted File" and "Load Encrypted File"
// (encrypted_file_format.h), with the key completed as "Set Key" completes it.
#include "tools/quillet/commands.h"

#include "platform/whole_file.h"
#include "tools/quillet/quillet_tool.h"
#include "tools/quillet/tool_support.h"
#include "xml_object/encrypted_file_format.h"
#include "xml_object/xml_printer.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace QuilletTool {

namespace {

// Each table ends with a null name, where FindOption stops. "--compact" is only in the encrypt
// table, so decrypt rejects it as an unknown option.
const OptionSpec kEncryptOptions[] = {{"--key", true}, {"--compact", false}, {nullptr, false}};
const OptionSpec kDecryptOptions[] = {{"--key", true}, {nullptr, false}};

// Reads IN whole; an empty file gives no bytes. False (after the complaint) when it cannot be read.
bool ReadInput(const std::string& command, const std::string& path, std::vector<std::uint8_t>& bytes,
               std::ostream& err) {
  // ReadWholeFile fills a std::string, and its bytes are copied into the caller's vector only on
  // success. On failure the vector is left untouched.
  std::string read;
  const Kestrune::Platform::FileStatus status = Kestrune::Platform::ReadWholeFile(WidePath(path), read);
  if (status == Kestrune::Platform::FileStatus::Ok) {
    bytes.assign(read.begin(), read.end());
    return true;
  }
  Complain(err, command, "'" + path + "' " + Kestrune::Platform::FileStatusMessage(status));
  return false;
}

// Replaces OUT as a whole: a write that fails part way keeps the file that was there.
bool WriteOutput(const std::string& command, const std::string& path, const std::string& bytes, std::ostream& err) {
  const Kestrune::Platform::FileStatus status =
      Kestrune::Platform::WriteWholeFile(WidePath(path), bytes.data(), bytes.size());
  if (status == Kestrune::Platform::FileStatus::Ok) return true;
  Complain(err, command, "'" + path + "' " + Kestrune::Platform::FileStatusMessage(status));
  return false;
}

}  // namespace

const char kEncryptHelp[] =
    "Usage: quillet encrypt [--key KEY] [--compact] IN OUT\n"
    "\n"
    "Enciphers the file IN into OUT exactly as the XML object's \"Save Encrypted File\" writes\n"
    "its files: Blowfish in ECB mode, the text padded with zero bytes to a multiple of 8 bytes,\n"
    "no header. The object's \"Load Encrypted File\" reads OUT back with the same key.\n"
    "\n"
    "Options:\n"
    "  --key KEY   the key, as given to \"Set Key\"; a key shorter than four bytes is completed\n"
    "              from the default key. Without --key: the default key, which the object uses\n"
    "              until \"Set Key\" runs.\n"
    "  --compact   read IN as the object's \"Load File\" does and encipher the document's compact\n"
    "              form (what \"Save Encrypted File\" writes after that load). IN must be a\n"
    "              well-formed document. Without it, the bytes of IN are enciphered unchanged.\n"
    "  --help      show this help.\n"
    "\n"
    "An empty IN gives an empty OUT, as saving a document without nodes does. Warnings tell when\n"
    "IN holds a zero byte (loading stops there) or is not a well-formed document.\n"
    "Exit status: 0 done, 1 IN or OUT could not be read or written, 2 wrong command line.\n";

const char kDecryptHelp[] =
    "Usage: quillet decrypt [--key KEY] IN OUT\n"
    "\n"
    "Deciphers the file IN into OUT exactly as the XML object's \"Load Encrypted File\" reads its\n"
    "files: IN is completed with zero bytes to a multiple of 8, deciphered with Blowfish in ECB\n"
    "mode, and the text up to the first zero byte is written to OUT.\n"
    "\n"
    "Options:\n"
    "  --key KEY   the key, as given to \"Set Key\"; a key shorter than four bytes is completed\n"
    "              from the default key. Without --key: the default key.\n"
    "  --help      show this help.\n"
    "\n"
    "Exit status: 0 done; 1 IN or OUT could not be read or written, or the text is not a\n"
    "well-formed document (\"Load Successful?\" would be false: often a wrong key; OUT is\n"
    "still written so that it can be looked at); 2 wrong command line. An empty IN, which\n"
    "\"Load Encrypted File\" ignores, gives an empty OUT.\n";

// ok is tested before help, so "--help --bogus" is a usage error (exit 2), not help. Parsing stops
// at --bogus with help already set, but the error wins.
int RunEncrypt(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const ParsedOptions options = ParseOptions(arguments, kEncryptOptions);
  if (!options.ok) return UsageError(err, "encrypt", options.error);
  if (options.help) {
    out << kEncryptHelp;
    return kExitOk;
  }
  if (options.operands.size() != 2) return UsageError(err, "encrypt", "expected IN and OUT");
  const std::string& inPath = options.operands[0];
  const std::string& outPath = options.operands[1];
  // Value answers "" both when --key is absent and when it is given as "--key=". Both reach
  // CompleteCipherKey identically and are completed from DefaultCipherKey.
  const std::string key = Quillet::CompleteCipherKey(options.Value("--key", ""), Quillet::DefaultCipherKey());

  std::string text;
  // With --compact, a file that cannot be loaded or is malformed ends the command with nothing
  // written. The raw path below only warns, because it enciphers the bytes as they are.
  if (options.Has("--compact")) {
    Document document;
    std::string problem;
    if (!LoadFileLikeTheObject(document, inPath, problem)) {
      Complain(err, "encrypt", problem);
      return kExitFailed;
    }
    if (document.tree().Error()) {
      Complain(
          err, "encrypt",
          "'" + inPath + "' is not a well-formed document: " + DescribeError(document.tree()) + "; nothing written");
      return kExitFailed;
    }
    // What gets enciphered is the document's compact text from NodeText, not the bytes of IN.
    text = Quillet::NodeText(&document.tree());
  } else {
    std::vector<std::uint8_t> bytes;
    if (!ReadInput("encrypt", inPath, bytes, err)) return kExitFailed;
    text.assign(bytes.begin(), bytes.end());
    // The whole text is still enciphered, including the bytes after the zero. The warning exists
    // because "Load Encrypted File", as the help says, reads only up to the first zero.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
      Complain(err, "encrypt",
               "warning: '" + inPath + "' holds a zero byte at offset " + std::to_string(zero) +
                   "; \"Load Encrypted File\" reads the text only up to it");
    // An empty text skips the well-formedness check, since the help treats empty IN as the
    // document without nodes rather than an error.
    if (!text.empty()) {
      Document document;
      ParseLikeTheObject(document, text);
      if (document.tree().Error())
        Complain(err, "encrypt",
                 "warning: '" + inPath + "' is not a well-formed document; \"Load Encrypted File\" of '" + outPath +
                     "' will record " + DescribeError(document.tree()));
    }
  }

  const std::vector<std::uint8_t> enciphered = Quillet::EncipherText(text, key);
  // An empty result for non-empty text is taken as allocation failure. Empty text legitimately
  // enciphers to nothing, so both conditions are needed to tell the cases apart.
  if (enciphered.empty() && !text.empty()) {
    Complain(err, "encrypt", "not enough memory to encipher '" + inPath + "'; nothing written");
    return kExitFailed;
  }
  if (!WriteOutput("encrypt", outPath, std::string(enciphered.begin(), enciphered.end()), err)) return kExitFailed;
  // The note comes only after OUT was written successfully; a failed write has already returned 1.
  if (text.empty())
    Complain(err, "encrypt",
             "note: '" + inPath + "' is empty, so '" + outPath +
                 "' is empty too; \"Load Encrypted File\" leaves the document unchanged for it");
  return kExitOk;
}

int RunDecrypt(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const ParsedOptions options = ParseOptions(arguments, kDecryptOptions);
  if (!options.ok) return UsageError(err, "decrypt", options.error);
  if (options.help) {
    out << kDecryptHelp;
    return kExitOk;
  }
  if (options.operands.size() != 2) return UsageError(err, "decrypt", "expected IN and OUT");
  const std::string& inPath = options.operands[0];
  const std::string& outPath = options.operands[1];
  const std::string key = Quillet::CompleteCipherKey(options.Value("--key", ""), Quillet::DefaultCipherKey());

  std::vector<std::uint8_t> bytes;
  if (!ReadInput("decrypt", inPath, bytes, err)) return kExitFailed;
  // Empty input is handled before deciphering: OUT is written empty and the exit is 0, matching
  // the object, which leaves the document unchanged.
  if (bytes.empty()) {
    if (!WriteOutput("decrypt", outPath, std::string(), err)) return kExitFailed;
    Complain(err, "decrypt",
             "note: '" + inPath + "' is empty; \"Load Encrypted File\" leaves the document unchanged for it");
    return kExitOk;
  }
  // A length that is not a multiple of 8 is only a warning. For example, 13 bytes are completed
  // with zeros to 16 and still deciphered, but the last block is unusable.
  if (bytes.size() % 8 != 0)
    Complain(err, "decrypt",
             "warning: '" + inPath + "' is " + std::to_string(bytes.size()) +
                 " bytes long, not a multiple of 8: its last block deciphers to unusable bytes");

  // bytes is moved into DecipherToText and not used afterwards.
  const std::string text = Quillet::DecipherToText(std::move(bytes), key);
  // OUT is written before the parse check, so text deciphered with a wrong key can still be
  // inspected even though the command then exits 1.
  if (!WriteOutput("decrypt", outPath, text, err)) return kExitFailed;

  // The text is parsed as the object would parse it, so an error here is what "Load Successful?"
  // would report as false.
  Document document;
  ParseLikeTheObject(document, text);
  if (document.tree().Error()) {
    Complain(err, "decrypt",
             "'" + inPath + "' does not decipher to a well-formed document (" + DescribeError(document.tree()) +
                 "); is the key right? '" + outPath + "' holds the deciphered text");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace QuilletTool
