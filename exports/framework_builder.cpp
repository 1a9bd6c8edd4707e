#include "exports/framework_builder.h"

#include "core/editor_menu_builder.h"
#include "core/icon_builder.h"
#include "core/language_choice.h"
#include "host/host_numbers.h"
#include "platform/platform.h"
#include "properties/descriptor/property_context.h"
#include "properties/descriptor/property_data.h"
#include "services/messages.h"
#include "services/process_facts.h"
#include "xml_object/extension.h"

#include <cstring>
#include <mutex>

namespace Kestrune {

BuildOutcome BuildFrameworkState(const char* bytes, size_t size, Host::mV* mV, const OperationTable& operations) {
  BuildOutcome outcome;
  char error[256];
  const Json::Value* root = Json::Parse(nullptr, bytes, size, error, sizeof error);
  if (!root) {
    std::u16string message = Platform::Utf8ToUtf16(error, std::strlen(error));
    ErrorBox(u"Error parsing JSON", u"JSON file for Quillet couldn't be parsed:\n%s", message.c_str());
    return outcome;
  }
  auto state = std::make_unique<FrameworkState>();
  state->json = root;
  state->mV = mV;
  outcome.status = StateBuildStatus::Ok;
  BuildIcon(*state, mV);

  const Json::Value& language = ChooseLanguage(*root, state->languageName);
  // The boxes of the tables and the property list below name the chosen language, so the name
  // is set before any of them is built. A root with entries always names a block, even when it
  // is no object (the box below then says so).
  if (root->type() == Json::Type::Object && root->length() > 0) CurrentLanguageName = state->languageName;
  if (language.type() != Json::Type::Object) {
    ErrorBox(u"Internal JSON error", u"The JSON parser could not find a JSON object to use for current language.");
    // Without a language block there are no properties, but the entry points still pass a context.
    state->propertyContext = std::make_shared<const Properties::PropertyContext>(Json::NoneValue(), &state->properties,
                                                                                state->languageName);
    outcome.state = std::move(state);
    return outcome;
  }
  state->language = &language;
  BuildAceTables(*state, language);
  state->propertyContext = Properties::BuildPropertyData(state->properties, language, state->languageName);
  state->actionMenu = BuildEditorMenu(language["ActionMenu"], Host::kActionMenuFirstId);
  state->conditionMenu = BuildEditorMenu(language["ConditionMenu"], Host::kConditionMenuFirstId);
  state->expressionMenu = BuildEditorMenu(language["ExpressionMenu"], Host::kExpressionMenuFirstId);
  LinkOperations(*state, operations.links, operations.count);
  outcome.state = std::move(state);
  return outcome;
}

OperationTable ObjectOperations() {
  OperationTable table;
  table.links = Extension::Operations(table.count);
  return table;
}

FrameworkState* PublishFrameworkState(std::unique_ptr<FrameworkState> state) {
  static std::mutex mutex;
  static std::unique_ptr<FrameworkState> published;  // kept until the process exits
  std::lock_guard<std::mutex> lock(mutex);
  if (!SDK) {
    published = std::move(state);
    SDK = published.get();
  }
  return SDK;
}

}  // namespace Kestrune
