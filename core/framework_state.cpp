/*
 * Holds the global framework pointer and the state's teardown, which frees the action, condition
 * and expression records before releasing the descriptor tree.
 */
#include "core/framework_state.h"

#include "services/messages.h"

namespace Kestrune {

FrameworkState* SDK = nullptr;

FrameworkState::~FrameworkState() {
  for (AceEntries* table : {static_cast<AceEntries*>(&actions), static_cast<AceEntries*>(&conditions),
                            static_cast<AceEntries*>(&expressions)})
    for (ACEInfo* info : table->infos) ACEInfo::Free(info);
  Json::Release(json);
}

const Json::Value& CurrentLanguage() {
  if (!SDK) {
    ErrorBox(u"Kestrune error",
             u"Premature function call!\n  Called DefaultLanguageIndex() before ::SDK was a valid pointer.");
    return Json::NoneValue();
  }
  // With no current language, the shared none value is answered, as before SDK exists.
  return SDK->language ? *SDK->language : Json::NoneValue();
}

}  // namespace Kestrune
