// Looking the extension's exports up by name.
#include "hostsim/runtime/extension_api.h"

namespace HostSim {
namespace {

template <typename Function>
void Bind(LibraryHandle library, const char* name, Function& slot, bool required, std::string& missing) {
  const ExportAddress address = FindExport(library, name);
  slot = reinterpret_cast<Function>(address);
  if (!address && required && missing.empty()) missing = name;
}

}  // namespace

std::string ResolveExports(LibraryHandle library, ExtensionApi& api) {
  std::string missing;
  Bind(library, "Initialize", api.initialize, true, missing);
  Bind(library, "Free", api.free, true, missing);
  Bind(library, "GetRunObjectInfos", api.getRunObjectInfos, true, missing);
  Bind(library, "GetRunObjectDataSize", api.getRunObjectDataSize, true, missing);
  Bind(library, "CreateRunObject", api.createRunObject, true, missing);
  Bind(library, "DestroyRunObject", api.destroyRunObject, true, missing);
  Bind(library, "HandleRunObject", api.handleRunObject, true, missing);
  Bind(library, "GetActionMenu", api.getActionMenu, true, missing);
  Bind(library, "GetConditionMenu", api.getConditionMenu, true, missing);
  Bind(library, "GetActionCodeFromMenu", api.getActionCodeFromMenu, true, missing);
  Bind(library, "GetConditionCodeFromMenu", api.getConditionCodeFromMenu, true, missing);
  Bind(library, "GetActionInfos", api.getActionInfos, true, missing);
  Bind(library, "GetConditionInfos", api.getConditionInfos, true, missing);
  Bind(library, "GetExpressionInfos", api.getExpressionInfos, true, missing);
  Bind(library, "GetExpressionString", api.getExpressionString, true, missing);
  Bind(library, "CreateObject", api.createObject, true, missing);
  Bind(library, "Kestrune_InstallSink", api.installSink, false, missing);
  Bind(library, "EditorDisplay", api.editorDisplay, false, missing);
  Bind(library, "MakeIconEx", api.makeIconEx, false, missing);
  Bind(library, "UpdateEditStructure", api.updateEditStructure, false, missing);
  Bind(library, "GetProperties", api.getProperties, false, missing);
  Bind(library, "ReleaseProperties", api.releaseProperties, false, missing);
  Bind(library, "GetPropCreateParam", api.getPropCreateParam, false, missing);
  Bind(library, "ReleasePropCreateParam", api.releasePropCreateParam, false, missing);
  Bind(library, "GetPropValue", api.getPropValue, false, missing);
  Bind(library, "SetPropValue", api.setPropValue, false, missing);
  Bind(library, "GetPropCheck", api.getPropCheck, false, missing);
  Bind(library, "SetPropCheck", api.setPropCheck, false, missing);
  Bind(library, "IsPropEnabled", api.isPropEnabled, false, missing);
  Bind(library, "EditProp", api.editProp, false, missing);
  Bind(library, "DuplicateObject", api.duplicateObject, false, missing);
  Bind(library, "EnumElts", api.enumElts, false, missing);
  return missing;
}

}  // namespace HostSim
