// EvaluateCondition: puts the current values of the properties a condition names into it and
// reduces it. Values are put in as operands (ConditionText), never as text to be read again, so
// a value cannot change the condition's structure or name a further property.
#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/grid/condition_text.h"
#include "properties/block/edit_data.h"
#include "properties/descriptor/property_context.h"
#include "properties/descriptor/property_types.h"
#include "properties/block/stored_block.h"
#include "properties/grid/visibility.h"
#include "services/messages.h"

#include <string>
#include <string_view>

namespace Kestrune::Properties {
namespace {

constexpr const char16_t* kBoxTitle = u"Kestrune property error";

std::u16string Wide(std::string_view text) {
  return Platform::Utf8ToUtf16(text.data(), text.size());
}

std::string_view TextOf(const Json::Value& value) {
  return std::string_view(value.asString(), value.stringLength());
}

// Puts the current value of property `index` (named `name` in the condition) into `text`;
// false after the box when it cannot.
bool PutInValue(const PropertyContext& context, const StoredBlockView& view, const RecordIndex* records, size_t index,
                std::string_view name, const std::u16string& key, ConditionText& text) {
  const RecordLookup lookup = records != nullptr ? Internal_DataAt(context, *records, index)
                                                 : Internal_DataAt(context, view, index, true, WalkForm::Editing);
  // The look-up has shown its own message; there is no value to compare.
  if (lookup.status != LookupStatus::Found) return false;
  const RecordView& record = lookup.search.record;
  const TypeFacts facts = context.Facts(index);
  const auto* value = reinterpret_cast<const char*>(record.value);
  if (facts.IsText()) {
    text.AppendTextValue(std::string_view(value, record.valueSize));
    return true;
  }
  if (facts.IsList()) {
    // After the list marker.
    text.AppendTextValue(record.valueSize > 0 ? std::string_view(value + 1, record.valueSize - 1) : std::string_view());
    return true;
  }
  if (record.typeId == TypeCheckbox) {
    text.AppendLiteral(view.CheckboxAt(lookup.search.position) ? "true" : "false");
    return true;
  }
  ErrorBox(kBoxTitle,
           u"Malformed JSON: evaluation of \"%s\" included property name \"%s\", which is not usable in evaluation.",
           key.c_str(), Wide(name).c_str());
  return false;
}

// EvaluateCondition over `view`, its records found through `records` when given (one index for
// a whole pass), else by a walk per reference.
int32_t Evaluate(const PropertyContext& context, const StoredBlockView& view, const RecordIndex* records,
                 size_t jsonIndex, const char* key) {
  const Json::Value& properties = context.Properties();
  const Json::Value& condition = properties[jsonIndex][key];
  if (condition.type() != Json::Type::String) return 1;

  const std::string_view source = TextOf(condition);
  const std::u16string wideKey = Wide(key);

  // Only the condition's own brackets are references; each is read once.
  ConditionText text;
  size_t from = 0;
  for (;;) {
    const size_t open = source.find('[', from);
    if (open == std::string_view::npos) {
      text.AppendLiteral(source.substr(from));
      break;
    }
    const size_t close = source.find(']', open);
    if (close == std::string_view::npos) {
      ErrorBox(kBoxTitle, u"Malformed JSON: %s value \"%s\" is invalid.", wideKey.c_str(), Wide(source).c_str());
      return -1;
    }
    text.AppendLiteral(source.substr(from, open - from));
    const std::string_view name = source.substr(open + 1, close - open - 1);
    const long referenced = context.FindByTitle(name);
    if (referenced < 0) {
      ErrorBox(kBoxTitle, u"Malformed JSON: %s property name \"%s\" does not exist.", wideKey.c_str(),
               Wide(name).c_str());
      return -1;
    }
    if (!PutInValue(context, view, records, static_cast<size_t>(referenced), name, wideKey, text)) return -1;
    from = close + 1;
  }

  switch (text.Reduce()) {
    case ConditionResult::True:
      return 1;
    case ConditionResult::False:
      return 0;
    case ConditionResult::Unparseable:
      break;
  }
  ErrorBox(kBoxTitle, u"%s property \"%s\" was parsed into\n%s\n... which is unparseable.", wideKey.c_str(),
           Wide(TextOf(properties[jsonIndex]["Title"])).c_str(), Wide(text.Render()).c_str());
  return -1;
}

}  // namespace

int32_t EvaluateCondition(const PropertyContext& context, const HostBlock& block, size_t jsonIndex, const char* key) {
  return Evaluate(context, StoredBlockView(block.bytes, block.size), nullptr, jsonIndex, key);
}

int32_t EvaluateCondition(const PropertyContext& context, const RecordIndex& records, size_t jsonIndex,
                          const char* key) {
  return Evaluate(context, records.view(), &records, jsonIndex, key);
}

}  // namespace Kestrune::Properties
