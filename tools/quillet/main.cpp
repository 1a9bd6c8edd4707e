// The `quillet` program: gathers the arguments as UTF-8 (on Windows from the wide command line,
// so that file names outside the system's code page survive) and runs the tool.
#include "tools/quillet/quillet_tool.h"

#include "platform/platform.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>  // before shellapi.h, which needs its definitions
#include <shellapi.h>
#endif

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return arguments;
  for (int i = 1; i < count; ++i) {
    const std::wstring w(wide[i]);
    arguments.push_back(Kestrune::Platform::Utf16ToUtf8(std::u16string(w.begin(), w.end())));
  }
  LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
#endif
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  // Standard output stays in the system's text mode: on Windows the formatted form then ends
  // its lines as "Save File" does in its text-mode file. Files are always written as bytes.
  try {
    const int status = QuilletTool::Run(Arguments(argc, argv), std::cout, std::cerr);
    std::cout.flush();
    return status;
  } catch (const std::exception& problem) {
    std::cerr << "quillet: " << problem.what() << '\n';
    return QuilletTool::kExitFailed;
  }
}
