// The edit-time exports that describe the object type to the editor: the three menus and the
// mapping of their identifiers back to entry numbers, the info records, titles and parameter
// names of actions, conditions and expressions, the About texts, the help file name, and the
// creation of a new object.
//
// Relies on: the framework state `SDK` and its chosen language block (built by the start-up),
// the platform's popup menus, and the cached host version test. Every answer is read from the
// state; nothing here keeps state of its own except the help file name's buffer. Every export
// but the menu-identifier mappings (plain arithmetic) runs through the host-boundary guard: a
// fault is logged and gives the export's empty answer (null, -1 or an empty text), no box.
#include "exports/edit_data_adoption.h"
#include "exports/exports.h"

#include "core/ace_tables.h"
#include "core/framework_state.h"
#include "core/host_boundary.h"
#include "services/process_facts.h"
#include "exports/host_version_check.h"
#include "host/host_numbers.h"
#include "host/host_requests.h"
#include "platform/platform.h"
#include "platform/popup_menu.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_context.h"
#include "xml_object/legacy_prop_reader.h"

#include <cstring>
#include <string>
#include <vector>

namespace Kestrune::Host {
namespace {

// The host reads menu texts into 80-character buffers: at most 79 characters are copied.
constexpr size_t kMenuTextLimit = 79;
// Each About buffer the host hands to GetObjInfos, and the help file name's buffer, holds 260
// characters including the terminator.
constexpr int kInfoBufferSize = 260;

// The menu text in UTF-16, cut to kMenuTextLimit characters; a cut never splits a surrogate pair.
std::u16string MenuText(std::string_view utf8) {
  std::u16string text = Platform::Utf8ToUtf16(utf8.data(), utf8.size());
  if (text.size() <= kMenuTextLimit) return text;
  size_t length = kMenuTextLimit;
  if (text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  return text.substr(0, length);
}

bool IsSeparator(const MenuItem& item) {
  // A stored entry with identifier 0 also shows as a separator, as a zero-identifier item does
  // in the editor's menus.
  return item.kind == MenuItem::Kind::Separator || (item.kind == MenuItem::Kind::Entry && item.id == 0);
}

// A new popup menu holding a copy of `menu`; null when a menu could not be built. Walks the
// stored menu with an explicit list, so deeply nested descriptor menus cannot exhaust the stack.
// A throw (no memory for the list) frees the menu built so far and goes on to the caller.
Platform::MenuHandle CopyMenu(const EditorMenu& menu) {
  Platform::MenuHandle root = Platform::CreatePopupMenuHandle();
  if (!root) return nullptr;
  try {
    struct Frame {
      const EditorMenu* items;
      size_t next;
      Platform::MenuHandle target;
    };
    std::vector<Frame> pending{{&menu, 0, root}};
    while (!pending.empty()) {
      Frame& frame = pending.back();
      if (frame.next >= frame.items->size()) {
        pending.pop_back();
        continue;
      }
      const MenuItem& item = (*frame.items)[frame.next++];
      const Platform::MenuHandle target = frame.target;  // `frame` may move when a submenu is pushed
      bool appended;
      if (IsSeparator(item)) {
        appended = Platform::AppendMenuSeparator(target);
      } else if (item.kind == MenuItem::Kind::Submenu) {
        // The text first: a throw while it is made must not leave a submenu nobody holds.
        const std::u16string text = MenuText(item.text);
        Platform::MenuHandle submenu = Platform::CreatePopupMenuHandle();
        appended = submenu && Platform::AppendSubmenu(target, submenu, text);
        if (appended) {
          pending.push_back({&item.children, 0, submenu});
        } else if (submenu) {
          Platform::DestroyMenuHandle(submenu);  // not adopted by its parent
        }
      } else {
        appended = Platform::AppendMenuEntry(target, item.id, MenuText(item.text), item.greyed);
      }
      if (!appended) {
        Platform::DestroyMenuHandle(root);
        return nullptr;
      }
    }
  } catch (...) {
    Platform::DestroyMenuHandle(root);
    throw;
  }
  return root;
}

void* MenuFor(const char16_t* routine, mV* host, const EditorMenu FrameworkState::*menu) {
  return GuardHostCallQuietly(routine, static_cast<void*>(nullptr), [&]() -> void* {
    if (!HostVersionSupported(host) || !SDK) return nullptr;
    return CopyMenu(SDK->*menu);
  });
}

const void* InfoFor(const char16_t* routine, mV* host, AceKind kind, short id) {
  return GuardHostCallQuietly(routine, static_cast<const void*>(nullptr), [&]() -> const void* {
    if (!HostVersionSupported(host) || !SDK) return nullptr;
    const ACEInfo* info = SDK->Entries(kind).Info(id);
    return info ? info->HostView() : nullptr;
  });
}

// Copies `text` and its terminator into `buffer` when they fit in `size` characters; otherwise
// leaves the buffer empty. Writes nothing when there is no buffer or no room at all.
void WriteHostText(char16_t* buffer, int size, const std::u16string& text) {
  if (!buffer || size <= 0) return;
  if (text.size() >= static_cast<size_t>(size)) {
    buffer[0] = 0;
    return;
  }
  if (!text.empty()) std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
  buffer[text.size()] = 0;
}

void ClearHostText(char16_t* buffer, int size) {
  WriteHostText(buffer, size, std::u16string());
}

// The text of a string value (UTF-8 to UTF-16); empty for any other value.
std::u16string JsonText(const Json::Value& value) {
  if (value.type() != Json::Type::String) return std::u16string();
  return Platform::Utf8ToUtf16(value.asString(), value.stringLength());
}

// The descriptor entry of an ID in the chosen language block; the none value for a negative ID.
const Json::Value& EntryFor(AceKind kind, short id) {
  if (id < 0) return Json::NoneValue();
  return AceEntry(*SDK, kind, static_cast<size_t>(id));
}

// The entry's Title, or an empty text when the host is not served or the entry has none.
std::u16string EntryTitle(mV* host, AceKind kind, short id) {
  if (!HostVersionSupported(host) || !SDK) return std::u16string();
  return JsonText(EntryFor(kind, id)["Title"]);
}

// The display name of parameter `param` of the entry: element 1 of Parameters[param].
std::u16string ParameterName(mV* host, AceKind kind, short id, short param) {
  if (!HostVersionSupported(host) || !SDK || param < 0) return std::u16string();
  return JsonText(EntryFor(kind, id)["Parameters"][static_cast<size_t>(param)][1]);
}

// Runs `produce` for `routine` and writes its text into the host's buffer; an empty buffer when
// it throws (the fault goes to the log only).
template <typename Producer>
void AnswerText(const char16_t* routine, char16_t* buffer, int size, Producer produce) {
  GuardHostCall(
      routine, true, [&] { WriteHostText(buffer, size, produce()); }, [&] { ClearHostText(buffer, size); });
}

}  // namespace

// What LoadObject and CreateObject both do first: remember the host descriptor and its window,
// and in the editor tell the host about this object's edit data.
void AdoptHostForEditData(mV* host, EDITDATA* edPtr) {
  if (SDK) SDK->mV = host;
  EditorWindow = host->window;
  if (RunMode == RunModeEditor) AnnounceEditDataLoaded(host, edPtr);
}

}  // namespace Kestrune::Host

using namespace Kestrune;

// ---------------------------------------------------------------------------------------------
// Menus and menu identifiers
// ---------------------------------------------------------------------------------------------

void* KESTRUNE_HOSTCALL GetActionMenu(mV* mV, ObjectInfo*, EDITDATA*) {
  return Host::MenuFor(u"GetActionMenu", mV, &FrameworkState::actionMenu);
}
void* KESTRUNE_HOSTCALL GetConditionMenu(mV* mV, ObjectInfo*, EDITDATA*) {
  return Host::MenuFor(u"GetConditionMenu", mV, &FrameworkState::conditionMenu);
}
void* KESTRUNE_HOSTCALL GetExpressionMenu(mV* mV, ObjectInfo*, EDITDATA*) {
  return Host::MenuFor(u"GetExpressionMenu", mV, &FrameworkState::expressionMenu);
}

short KESTRUNE_HOSTCALL GetActionCodeFromMenu(mV*, short menuId) {
  return static_cast<short>(menuId - Host::kActionMenuFirstId);
}
short KESTRUNE_HOSTCALL GetConditionCodeFromMenu(mV*, short menuId) {
  return static_cast<short>(menuId - Host::kConditionMenuFirstId);
}
short KESTRUNE_HOSTCALL GetExpressionCodeFromMenu(mV*, short menuId) {
  return static_cast<short>(menuId - Host::kExpressionMenuFirstId);
}

// ---------------------------------------------------------------------------------------------
// Info records
// ---------------------------------------------------------------------------------------------

const void* KESTRUNE_HOSTCALL GetActionInfos(mV* mV, short id) {
  return Host::InfoFor(u"GetActionInfos", mV, AceKind::Action, id);
}
const void* KESTRUNE_HOSTCALL GetConditionInfos(mV* mV, short id) {
  return Host::InfoFor(u"GetConditionInfos", mV, AceKind::Condition, id);
}
const void* KESTRUNE_HOSTCALL GetExpressionInfos(mV* mV, short id) {
  return Host::InfoFor(u"GetExpressionInfos", mV, AceKind::Expression, id);
}

// ---------------------------------------------------------------------------------------------
// Titles and parameter names
// ---------------------------------------------------------------------------------------------

void KESTRUNE_HOSTCALL GetActionString(mV* mV, short id, char16_t* buffer, short size) {
  Host::AnswerText(u"GetActionString", buffer, size, [&] { return Host::EntryTitle(mV, AceKind::Action, id); });
}
void KESTRUNE_HOSTCALL GetConditionString(mV* mV, short id, char16_t* buffer, short size) {
  Host::AnswerText(u"GetConditionString", buffer, size, [&] { return Host::EntryTitle(mV, AceKind::Condition, id); });
}
void KESTRUNE_HOSTCALL GetExpressionString(mV* mV, short id, char16_t* buffer, short size) {
  Host::AnswerText(u"GetExpressionString", buffer, size, [&] { return Host::EntryTitle(mV, AceKind::Expression, id); });
}

void KESTRUNE_HOSTCALL GetActionTitle(mV* mV, short id, short param, char16_t* buffer, short size) {
  Host::AnswerText(u"GetActionTitle", buffer, size, [&] { return Host::ParameterName(mV, AceKind::Action, id, param); });
}
void KESTRUNE_HOSTCALL GetConditionTitle(mV* mV, short id, short param, char16_t* buffer, short size) {
  Host::AnswerText(u"GetConditionTitle", buffer, size, [&] { return Host::ParameterName(mV, AceKind::Condition, id, param); });
}
void KESTRUNE_HOSTCALL GetExpressionParam(mV* mV, short id, short param, char16_t* buffer, short size) {
  Host::AnswerText(u"GetExpressionParam", buffer, size, [&] { return Host::ParameterName(mV, AceKind::Expression, id, param); });
}

// The expression's title as the editor shows it in expressions: always ending with "(".
void KESTRUNE_HOSTCALL GetExpressionTitle(mV* mV, short id, char16_t* buffer, short size) {
  Host::AnswerText(u"GetExpressionTitle", buffer, size, [&] {
    if (!Host::HostVersionSupported(mV) || !SDK) return std::u16string();
    std::u16string title = Host::EntryTitle(mV, AceKind::Expression, id);
    if (title.empty() || title.back() != u'(') title.push_back(u'(');
    return title;
  });
}

// ---------------------------------------------------------------------------------------------
// About texts and help file
// ---------------------------------------------------------------------------------------------

char16_t* KESTRUNE_HOSTCALL GetObjInfos(mV*, EDITDATA*, char16_t* name, char16_t* author, char16_t* copyright,
                                        char16_t* comment, char16_t* www) {
  struct Field {
    const char* key;
    char16_t* buffer;
  };
  const Field fields[] = {
      {"Name", name}, {"Author", author}, {"Copyright", copyright}, {"Comment", comment}, {"URL", www}};
  for (const Field& field : fields) {
    Host::AnswerText(u"GetObjInfos", field.buffer, Host::kInfoBufferSize, [&] {
      if (!SDK) return std::u16string();
      return Host::JsonText(CurrentLanguage()["About"][field.key]);
    });
  }
  return comment;
}

const char16_t* KESTRUNE_HOSTCALL GetHelpFileName() {
  static char16_t helpFileName[Host::kInfoBufferSize];
  Host::AnswerText(u"GetHelpFileName", helpFileName, Host::kInfoBufferSize, [] {
    if (!SDK) return std::u16string();
    return Host::JsonText(CurrentLanguage()["About"]["Help"]);
  });
  return helpFileName;
}

// ---------------------------------------------------------------------------------------------
// Object creation
// ---------------------------------------------------------------------------------------------

int KESTRUNE_HOSTCALL CreateObject(mV* mV, LevelObject*, EDITDATA* edPtr) {
  return GuardHostCallQuietly(u"CreateObject", -1, [&] {
    if (!Host::HostVersionSupported(mV) || !SDK) return -1;
    Host::AdoptHostForEditData(mV, edPtr);
    if (!SDK->propertyContext) return -1;
    const Properties::HostBlock block = Properties::HostBlock::OfEditData(edPtr);
    return Properties::CreateObjectData(*SDK->propertyContext, mV, block, GetUserConverter()) == 0 ? 0 : -1;
  });
}
