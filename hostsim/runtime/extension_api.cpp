// Looking the extension's exports up by name, with the host's types.
#include "hostsim/runtime/extension_api.h"

#include <type_traits>

namespace HostSim {
namespace {

// Every export the host calls, as the library declares it (exports/exports.h), has the host's
// type: arguments, result and, on 32-bit Windows, the calling convention. A declaration that
// differs stops the build here; a definition that differs from its declaration cannot compile,
// and a callee that still does not keep the convention is caught when it is called (host_call.h).
template <typename Declared, typename Host>
constexpr bool kSameType = std::is_same<Declared, Host>::value;
// Compares the type of the library function's address with the host pointer type of the given
// name; the stringised export name goes into the failure message.
#define HOSTSIM_HOST_TYPE(exported, host) \
  static_assert(kSameType<decltype(&::exported), HostTypes::host>, #exported " does not have the host's type")
// Each line below checks one export. Exports the host calls but ResolveExports does not bind are
// checked too.
HOSTSIM_HOST_TYPE(Initialize, Initialize);
HOSTSIM_HOST_TYPE(Free, Free);
HOSTSIM_HOST_TYPE(GetInfos, GetInfos);
HOSTSIM_HOST_TYPE(GetDependencies, GetDependencies);
HOSTSIM_HOST_TYPE(GetRunObjectDataSize, GetRunObjectDataSize);
HOSTSIM_HOST_TYPE(GetRunObjectInfos, GetRunObjectInfos);
HOSTSIM_HOST_TYPE(CreateRunObject, CreateRunObject);
HOSTSIM_HOST_TYPE(DestroyRunObject, DestroyRunObject);
HOSTSIM_HOST_TYPE(HandleRunObject, HandleRunObject);
HOSTSIM_HOST_TYPE(PauseRunObject, PauseRunObject);
HOSTSIM_HOST_TYPE(ContinueRunObject, ContinueRunObject);
HOSTSIM_HOST_TYPE(LoadObject, LoadObject);
HOSTSIM_HOST_TYPE(UnloadObject, UnloadObject);
HOSTSIM_HOST_TYPE(Kestrune_Invalid_Parameter, Kestrune_Invalid_Parameter);
HOSTSIM_HOST_TYPE(GetDebugTree, GetDebugTree);
HOSTSIM_HOST_TYPE(GetDebugItem, GetDebugItem);
HOSTSIM_HOST_TYPE(EditDebugItem, EditDebugItem);
// Several exports share one host type: the three menu getters all use GetMenu, and the three
// code-from-menu exports use GetCodeFromMenu.
HOSTSIM_HOST_TYPE(GetActionMenu, GetMenu);
HOSTSIM_HOST_TYPE(GetConditionMenu, GetMenu);
HOSTSIM_HOST_TYPE(GetExpressionMenu, GetMenu);
HOSTSIM_HOST_TYPE(GetActionCodeFromMenu, GetCodeFromMenu);
HOSTSIM_HOST_TYPE(GetConditionCodeFromMenu, GetCodeFromMenu);
HOSTSIM_HOST_TYPE(GetExpressionCodeFromMenu, GetCodeFromMenu);
// The info, string and title exports of actions, conditions and expressions share three host types
// in the same way.
HOSTSIM_HOST_TYPE(GetActionInfos, GetEntryInfos);
HOSTSIM_HOST_TYPE(GetConditionInfos, GetEntryInfos);
HOSTSIM_HOST_TYPE(GetExpressionInfos, GetEntryInfos);
HOSTSIM_HOST_TYPE(GetActionString, GetEntryString);
HOSTSIM_HOST_TYPE(GetConditionString, GetEntryString);
HOSTSIM_HOST_TYPE(GetExpressionString, GetEntryString);
HOSTSIM_HOST_TYPE(GetActionTitle, GetEntryParameterTitle);
HOSTSIM_HOST_TYPE(GetConditionTitle, GetEntryParameterTitle);
// GetExpressionParam has the parameter-title type, while GetExpressionTitle has the plain
// entry-string type.
HOSTSIM_HOST_TYPE(GetExpressionParam, GetEntryParameterTitle);
HOSTSIM_HOST_TYPE(GetExpressionTitle, GetEntryString);
HOSTSIM_HOST_TYPE(GetObjInfos, GetObjInfos);
HOSTSIM_HOST_TYPE(GetHelpFileName, GetHelpFileName);
HOSTSIM_HOST_TYPE(CreateObject, CreateObject);
HOSTSIM_HOST_TYPE(UpdateEditStructure, UpdateEditStructure);
HOSTSIM_HOST_TYPE(EditorDisplay, EditorDisplay);
HOSTSIM_HOST_TYPE(MakeIconEx, MakeIconEx);
HOSTSIM_HOST_TYPE(GetProperties, GetProperties);
HOSTSIM_HOST_TYPE(ReleaseProperties, ReleaseProperties);
HOSTSIM_HOST_TYPE(GetPropCreateParam, GetPropCreateParam);
HOSTSIM_HOST_TYPE(ReleasePropCreateParam, ReleasePropCreateParam);
HOSTSIM_HOST_TYPE(GetPropValue, GetPropValue);
HOSTSIM_HOST_TYPE(SetPropValue, SetPropValue);
HOSTSIM_HOST_TYPE(GetPropCheck, GetPropCheck);
HOSTSIM_HOST_TYPE(SetPropCheck, SetPropCheck);
HOSTSIM_HOST_TYPE(IsPropEnabled, IsPropEnabled);
HOSTSIM_HOST_TYPE(EditProp, EditProp);
HOSTSIM_HOST_TYPE(DuplicateObject, DuplicateObject);
HOSTSIM_HOST_TYPE(EnumElts, EnumElts);
// The library receives the enumeration callback and the three routine-table pointer types, so
// their types are checked as well.
static_assert(kSameType<EnumEltRoutine, HostTypes::EnumEltRoutine>, "the enumeration routine's type");
static_assert(kSameType<Kestrune::Host::ActionRoutine, HostTypes::ActionRoutine> &&
                  kSameType<Kestrune::Host::ConditionRoutine, HostTypes::ConditionRoutine> &&
                  kSameType<Kestrune::Host::ExpressionRoutine, HostTypes::ExpressionRoutine>,
              "the routine tables' types");
#undef HOSTSIM_HOST_TYPE

// Binds the slot even when the export is missing, with a null pointer, so every slot carries its
// name. Only the first missing required export is recorded; later ones leave missing as it is.
template <typename Pointer>
void Bind(LibraryHandle library, const char* name, HostRoutine<Pointer>& slot, bool required, std::string& missing) {
  const ExportAddress address = FindExport(library, name);
  slot.Bind(name, reinterpret_cast<Pointer>(address));
  // The missing.empty() test keeps the first name: if both Initialize and Free are absent, the
  // answer is Initialize.
  if (!address && required && missing.empty()) missing = name;
}

}  // namespace

// Looks up every export, even after a required one is missing, so api is completely filled either
// way. The answer is empty only when all sixteen required exports were found.
std::string ResolveExports(LibraryHandle library, ExtensionApi& api) {
  std::string missing;
  // The order of these required lines decides which name is reported when several are missing.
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
  // From here on every export is optional: a missing one leaves its slot null and does not change
  // the answer.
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
