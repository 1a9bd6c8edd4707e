// quillet-host: plays the host for an extension library and runs scenario scripts against it.
// Arguments are taken as UTF-8 (on Windows from the wide command line).
#include "hostsim/command_line.h"
#include "hostsim/script/output_format.h"
#include "hostsim/scenario_session.h"
#include "hostsim/script/text_encoding.h"

#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return arguments;
  for (int i = 1; i < count; ++i) {
    const std::wstring w(wide[i]);
    arguments.push_back(HostSim::Utf16ToUtf8(std::u16string(w.begin(), w.end())));
  }
  LocalFree(wide);
  return arguments;
#else
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  HostSim::UseBinaryStandardStreams();
  const HostSim::CommandLineResult parsed = HostSim::ParseCommandLine(Arguments(argc, argv));
  if (!parsed.ok) {
    HostSim::WriteErrorLine("quillet-host: " + parsed.error);
    std::fputs(HostSim::UsageText().c_str(), stderr);
    return HostSim::ExitScriptError;
  }
  if (parsed.options.help) {
    HostSim::WriteOut(HostSim::UsageText());
    return HostSim::ExitPassed;
  }
  return HostSim::RunScenarios(parsed.options);
}
