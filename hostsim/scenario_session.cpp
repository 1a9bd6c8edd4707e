// The sequence of a simulated host process, from loading the library to Free.
#include "hostsim/scenario_session.h"

#include "hostsim/runtime/descriptor_library.h"
#include "hostsim/runtime/extension_api.h"
#include "hostsim/runtime/extension_catalog.h"
#include "hostsim/runtime/host_files.h"
#include "hostsim/runtime/host_process.h"
#include "hostsim/runtime/host_sink.h"
#include "hostsim/runtime/library_loader.h"
#include "hostsim/script/output_format.h"
#include "hostsim/script/script_binder.h"
#include "hostsim/script/script_parser.h"
#include "hostsim/script_runner.h"

#ifndef QUILLET_HOST_DEFAULT_LIBRARY
// Used when the build does not define it; DefaultLibraryPath joins it directly to ProgramFolder's
// result, with no separator added here.
#define QUILLET_HOST_DEFAULT_LIBRARY "Quillet.so"
#endif

namespace HostSim {
namespace {

// The sink's state and the sink itself must outlive every call the library may make to them,
// including its exit-time destructors.
SinkState sinkState;
// Replaced by MakeSink in RunScenarios before the library ever sees its address.
Kestrune::Platform::Sink sink;

// Every load or initialisation failure goes through here, so each one prints one prefixed line and
// yields status 4.
int LibraryFailure(const std::string& message) {
  WriteErrorLine("quillet-host: " + message);
  return ExitLibraryFailed;
}

// Runs the stages in order: read, parse, bind, run. The first failing stage prints one "FILE:LINE:
// message" line (a read failure prints just the path) and answers ScriptError, so nothing of a
// faulty script runs. Binding writes entry numbers and result types into parsed.script, and the
// runner then relies on them.
ScriptOutcome RunOneScript(RunContext& context, const std::string& path) {
  std::string source;
  if (ReadWholeFile(path, source) != FileStatus::Ok) {
    WriteErrorLine(path + ": cannot read the script");
    return ScriptOutcome::ScriptError;
  }
  ParseResult parsed = ParseScript(source, path);
  if (!parsed.ok) {
    WriteErrorLine(LocatedMessage(path, parsed.errorLine, parsed.error));
    return ScriptOutcome::ScriptError;
  }
  const BindResult bound = BindScript(parsed.script, context.catalog);
  if (!bound.ok) {
    WriteErrorLine(LocatedMessage(path, bound.errorLine, bound.error));
    return ScriptOutcome::ScriptError;
  }
  ScriptRunner runner(context, parsed.script);
  return runner.Run();
}

}  // namespace

std::string DefaultLibraryPath() {
  return ProgramFolder() + QUILLET_HOST_DEFAULT_LIBRARY;
}

int RunScenarios(const CommandLine& options) {
  // With a descriptor, PrepareDescriptorLibrary returns the path actually loaded; an empty path
  // means it failed, and `error` holds the reason.
  std::string path = options.library.empty() ? DefaultLibraryPath() : options.library;
  std::string error;
  if (!options.descriptor.empty()) {
    path = PrepareDescriptorLibrary(path, options.descriptor, error);
    if (path.empty()) return LibraryFailure(error);
  }
  const LibraryHandle library = OpenLibrary(path, error);
  if (!library) return LibraryFailure("cannot load " + path + ": " + error);
  ExtensionApi api;
  const std::string missing = ResolveExports(library, api);
  if (!missing.empty()) return LibraryFailure(path + " has no export " + missing);

  // answerYes is set before the sink is built and handed over, so it is already in place for the
  // library's first call into the sink. installSink may be absent; then no sink is installed.
  sinkState.answerYes = options.answerYes;
  sink = MakeSink(sinkState);
  if (api.installSink) api.installSink(&sink);

  HostProcess process(options.mode);
  // Any nonzero answer from Initialize ends the run. A zero answer from GetRunObjectInfos counts
  // as failure, and Free is called before returning.
  const int initialized = api.initialize(process.descriptor(), process.quietFlag());
  if (initialized != 0) return LibraryFailure("Initialize answered " + std::to_string(initialized));
  RunObjectInfos infos{};
  if (api.getRunObjectInfos(process.descriptor(), &infos) == 0) {
    api.free(process.descriptor());
    return LibraryFailure("GetRunObjectInfos failed");
  }
  const Catalog catalog = ReadCatalog(api, process.descriptor(), infos);

  // Every script shares this one context, so each runs against the same HostProcess, infos and
  // catalog.
  RunContext context{api, process, infos, catalog, &sinkState};
  int status = ExitPassed;
  // Every script runs even after one fails. The status keeps the worst outcome: a script error
  // always sets 2, while a failed expect raises only a passing status. For example, the outcomes
  // ExpectFailed, ScriptError, Passed give 1, then 2, and the status stays 2.
  for (const std::string& script : options.scripts) {
    const ScriptOutcome outcome = RunOneScript(context, script);
    if (outcome == ScriptOutcome::ScriptError)
      status = ExitScriptError;
    else if (outcome == ScriptOutcome::ExpectFailed && status == ExitPassed)
      status = ExitExpectFailed;
  }
  // Free comes after the last script and before the streams are flushed.
  api.free(process.descriptor());
  FlushStandardStreams();
  return status;
}

}  // namespace HostSim
