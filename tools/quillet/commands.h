// The commands of the `quillet` tool, each with its help text. Every command takes its own
// arguments (without the command's name), writes its results to `out` and its messages to
// `err`, and answers an ExitCode of quillet_tool.h.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace QuilletTool {

// quillet encrypt [--key KEY] [--compact] IN OUT (cipher_commands.cpp)
extern const char kEncryptHelp[];
int RunEncrypt(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// quillet decrypt [--key KEY] IN OUT (cipher_commands.cpp)
extern const char kDecryptHelp[];
int RunDecrypt(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// quillet seal [--key KEY] [--text] IN OUT (seal_commands.cpp)
extern const char kSealHelp[];
int RunSeal(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// quillet unseal [--key KEY] IN OUT (seal_commands.cpp)
extern const char kUnsealHelp[];
int RunUnseal(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// quillet print [--compact|--formatted] FILE (print_command.cpp)
extern const char kPrintHelp[];
int RunPrint(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// quillet descriptor check FILE (descriptor_check.cpp); `arguments` start after "descriptor".
extern const char kDescriptorHelp[];
int RunDescriptor(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// quillet settings FILE [KEY...] (settings_command.cpp)
extern const char kSettingsHelp[];
int RunSettings(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
// What RunSettings prints for `keys` (every key the framework knows when empty), given the
// settings content as the framework's load forms it (MakeSettingsContent).
void DescribeSettings(const std::string& content, std::vector<std::string> keys, std::ostream& out);

// quillet --version (version_command.cpp): the build's version, its extension and framework
// builds, and the fingerprint of the default cipher key.
void WriteVersion(std::ostream& out);

// quillet edit-data show|upgrade ... (edit_data_command.cpp); `arguments` start after "edit-data".
extern const char kEditDataHelp[];
int RunEditData(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// quillet xpath FILE EXPRESSION (xpath_command.cpp)
extern const char kXPathHelp[];
int RunXPath(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace QuilletTool
