// The engine writes exactly one record per descriptor property, in descriptor order: a property
// that no reader supplies still gets a record holding its type's neutral value. So record
// position equals JSON index, checkbox bit i always belongs to property i, and a new block's
// size follows from the descriptor alone.
#include "properties/upgrade/upgrade_engine.h"

#include "core/json_reader.h"
#include "core/settings_file.h"
#include "host/host_requests.h"
#include "platform/platform.h"
#include "properties/block/block_handover.h"
#include "properties/block/edit_data.h"
#include "properties/upgrade/json_property_reader.h"
#include "properties/upgrade/pre_smart_property_reader.h"
#include "properties/descriptor/property_context.h"
#include "properties/descriptor/property_types.h"
#include "properties/upgrade/smart_property_reader.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
#include "services/messages.h"
#include "services/process_facts.h"

#include <cstring>
#include <string>
#include <vector>

namespace Kestrune::Properties {
namespace {

constexpr const char16_t* kProductName = u"Quillet";
constexpr uint32_t kEditDataVersion = 2;
constexpr uint32_t kSmartFlag = 0x100;
constexpr size_t kLargestValue = 65534;  // a record's value must stay below 65535 bytes

// The application of the last upgrade of existing data, for the "once" summary choices.
const void* lastUpgradeApp = nullptr;

// `label` names the reader in the warning boxes of the value pass.
struct ChainEntry {
  PropertyReader* reader;
  const char* label;
};

bool Quiet() {
  return RunMode == RunModeQuiet;
}

// Returns the product name alone when there is no old data or no name value. A differing object
// name becomes "name (product)". The host value is released through its own routine when it has
// one.
std::u16string ObjectLabel(Host::mV* mV, uint8_t* old) {
  std::u16string label = kProductName;
  if (!old) return label;
  Host::PropValue* value = Host::HostPropertyValue(mV, old, Host::kPropertyObjectName);
  if (!value) return label;
  // The name is a wide-text object; its text follows the routine table.
  const char16_t* text = reinterpret_cast<const Host::PropWStrLayout*>(value)->text;
  // A name equal to the product name stays bare, so the label never reads "X (X)".
  if (text && text[0] && std::u16string(text) != label) label = std::u16string(text) + u" (" + kProductName + u")";
  if (value->routines && value->routines->release) value->routines->release(value);
  return label;
}

void SummaryBox(const UpgradeInputs& in, const ConverterContext& context, const std::u16string& label,
                uint32_t oldVersion, size_t count, const std::u16string& note) {
  std::string setting = ReadSetting("SmartPropertiesUpgradeBox", 25);
  if (setting.empty()) setting = "for reset only, once";
  const std::string once = ", once";
  bool onceFlag = false;
  std::string base = setting;
  // A setting of "always, once" gives base "always" with the once flag set. The strict `>` leaves
  // ", once" alone unstripped. "never, once" gives base "never", which the check below rejects,
  // falling back to the default.
  if (setting.size() > once.size() && setting.compare(setting.size() - once.size(), once.size(), once) == 0) {
    onceFlag = true;
    base = setting.substr(0, setting.size() - once.size());
  }
  if (!(setting == "never" || base == "for reset only" || base == "always")) {
    ErrorBox(u"Kestrune INI error",
             u"Couldn't understand \"SmartPropertiesUpgradeBox\" setting of \"%hs\". Valid values are \"always\", "
             u"\"always, once\", \"for reset only\", \"for reset only, once\", and \"never\".",
             setting.c_str());
    setting = "for reset only, once";
    base = "for reset only";
    onceFlag = true;
  }
  const void* app = in.mV ? in.mV->editApplication : nullptr;
  const bool sameApp = app == lastUpgradeApp;
  // The last application is updated even when no box is shown. "once" therefore hides the summary
  // for every later upgrade in the same application, and a different application shows it again. A
  // null `mV` counts as application null.
  lastUpgradeApp = app;
  if (setting == "never" || (onceFlag && sameApp)) return;

  // When no property received its default, only the "always" choice shows a box, and it reports
  // every property as upgraded.
  if (context.resetList.empty()) {
    if (base == "always")
      InfoBox(u"Upgraded properties",
              u"Successfully upgraded all %u of %s object properties from ext version %lu to version %i.",
              static_cast<unsigned>(count), label.c_str(), static_cast<unsigned long>(oldVersion),
              static_cast<int>(kEditDataVersion));
    return;
  }
  std::string list = context.resetList;
  // Drops the newline that ends the last "• title\n" entry; the list is known to be non-empty
  // here.
  list.pop_back();
  const std::u16string wideList = Platform::Utf8ToUtf16(list);
  InfoBox(u"Upgraded properties",
          u"Successfully copied %u of %s object properties from ext version %lu to %i.%s\n\nAlso set %zu %s to their "
          u"default settings, namely:\n%s",
          static_cast<unsigned>(count - context.resetCount), label.c_str(), static_cast<unsigned long>(oldVersion),
          static_cast<int>(kEditDataVersion), note.c_str(), static_cast<size_t>(context.resetCount),
          context.resetCount == 1 ? u"property" : u"properties", wideList.c_str());
}

// The JSON index is narrowed to 16 bits; the count check in UpgradeEditData keeps every index
// within range. A zero size leaves the value empty without reading `value`.
StoredRecord MakeRecord(uint16_t typeId, size_t index, const std::string& title, const void* value, size_t valueSize) {
  StoredRecord record;
  record.typeId = typeId;
  record.jsonIndex = static_cast<uint16_t>(index);
  record.name = title;
  if (valueSize)
    record.value.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + valueSize);
  return record;
}

}  // namespace

// Every early return leaves `outcome.built` false; only the end of the function sets it with a
// block and model. A null `oldEditData` means a new object: no version check, no summary, and
// readers see no old data.
UpgradeOutcome UpgradeEditData(const UpgradeInputs& in) {
  UpgradeOutcome outcome;
  uint8_t* old = in.oldEditData;
  const bool boxes = !in.measureOnly;
  if (old && in.oldSize < Layout::kHostHeaderSize) return outcome;

  // 1. Version check.
  uint32_t oldVersion = 0;
  if (old) {
    const uint32_t word = ReadU32(old + Layout::kExtVersion);
    // Old data already carrying this build's version with the smart flag needs nothing.
    if (word == (kEditDataVersion | kSmartFlag)) {
      VerboseLog(u"UpdateEditStructure aborting: versions are equivalent.\n");
      return outcome;
    }
    // Strips the smart flag: 0x101 gives version 1. A plain version above 2, for example 3, warns
    // and stops.
    oldVersion = word & ~kSmartFlag;
    if (oldVersion > kEditDataVersion) {
      WarningBox(u"Property update warning",
                 u"%s MFA extension version %u is greater than current %s ext version %d. Is the installed extension "
                 u"out of date?",
                 kProductName, static_cast<unsigned>(oldVersion), kProductName, static_cast<int>(kEditDataVersion));
      return outcome;
    }
  }
  // 2. Object label, 3. counts.
  const std::u16string label = boxes ? ObjectLabel(in.mV, old) : std::u16string(kProductName);
  const Json::Value& properties = in.properties ? *in.properties : Json::NoneValue();
  const size_t count = properties.type() == Json::Type::Array ? properties.length() : 0;
  // Records keep a 16-bit JSON index, so more than 65535 properties cannot be stored.
  if (count > UINT16_MAX) {
    if (boxes)
      ErrorBox(u"Properties too big",
               u"New EDITDATA was too big to store all the initial properties; needed %zu bytes, but %d is the maximum "
               u"possible.",
               count * Layout::kRecordHeadSize, static_cast<int>(kEditDataSizeLimit));
    return outcome;
  }
  std::u16string note;

  // 4. Decide on old data.
  const uint32_t privateWord = old ? ReadU32(old + Layout::kPrivateDataWord) : 0;
  size_t located = 0;
  if (old && privateWord != 0) {
    located = LocateProperties(old, in.oldSize);
    // `located <= in.oldSize` is tested before subtracting, so neither check reads beyond the old
    // data.
    const bool headerReadable = located <= in.oldSize && in.oldSize - located >= Layout::kHeaderSizeV2;
    const bool versionTwo = located + 4 <= in.oldSize && ReadU32(old + located) == kVersionTagV2;
    // Data without a readable version-2 tag is always rebuilt, whatever its hashes, and the
    // summary mentions the v1 upgrade.
    if (!versionTwo) {
      note = u" Kestrune v1 smart properties were upgraded to v2.";
      VerboseLog(u"Non-smart properties: skipping hash check, since the upgrade to smart properties is needed.\n");
    } else if (headerReadable && in.propertyData &&
               ReadU32(old + located + Layout::kPropertyListHash) == ~in.propertyData->propertyListHash) {
      // At the standard offset only the version word is handed over. `built` stays false because
      // the host keeps its block.
      if (privateWord == kSmartHeaderOffset) {
        // Unchanged properties need no new block: the host keeps its own, with this build's
        // version word.
        StoredBlockModel current;
        current.extVersion = kEditDataVersion | kSmartFlag;
        HostBlock kept{old, in.oldSize};
        HandOverBlock(in.mV, kept, BuildStoredBlock(current).bytes, HostHeader::VersionWordOnly);
        return outcome;
      }
      // Unchanged properties that only moved: read them like any other old block, so the new
      // block lines up behind its own header.
      VerboseLog(u"Prop offsets changed, but hashes are the same. Jumping to output.\n");
    }
  }

  // 5. Context, 6. chain.
  ConverterContext context;
  context.oldEditData = old;
  // A new object gets size 0, so every reader's bounds checks fail before any read.
  context.oldSize = old ? in.oldSize : 0;
  context.oldPropertiesOffset = located;
  context.jsonProperties = &properties;
  context.propertyData = in.propertyData;
  context.languageName = in.languageName;

  // The readers are reused across runs; the shown Initialize routines reset their cursors, records
  // and flags, so no state carries over.
  static PreSmartPropertyReader preSmart;
  static SmartPropertyReader smart;
  static JSONPropertyReader json;
  // Order decides priority: the user converter is asked first and the JSON defaults last, so a
  // default is used only when every earlier reader delegates.
  const ChainEntry candidates[] = {{in.userConverter, "UserConverter"},
                                   {&preSmart, "PreSmartPropertyReader"},
                                   {&smart, "SmartPropertyReader"},
                                   {&json, "JSONPropertyReader"}};
  std::vector<ChainEntry> chain;
  for (const ChainEntry& candidate : candidates) {
    if (!candidate.reader) continue;
    ReaderResult result;
    candidate.reader->Initialize(&context, result);
    // Only readers whose Initialize answers Converted join the chain; any other answer leaves that
    // reader out for this run.
    if (result.status == ReaderStatus::Converted)
      chain.push_back(candidate);
    else if (candidate.reader == in.userConverter)
      VerboseLog(u"User converter init failed; will be excluded.\n");
  }
  // 7., 8.
  if (chain.empty()) {
    if (boxes && Quiet())
      ErrorBox(u"Property reading error", u"Setting up %s object properties from JSON failed.", kProductName);
    else if (boxes)
      ErrorBox(u"Property conversion error",
               u"All %s property readers have failed. Your property data is corrupt beyond recovery or reset. Please "
               u"re-add the object to frame.",
               kProductName);
    return outcome;
  }
  // With old data at least two readers must have joined; a single one aborts without a block.
  if (old && chain.size() < 2) {
    if (boxes) ErrorBox(u"Property reading error", u"Parsing existing MFA %s object properties failed.", kProductName);
    return outcome;
  }

  // 9., 10. Value pass.
  std::vector<bool> pending(count, true);
  // The value pass erases readers that exclude themselves, so the checkbox pass restarts from this
  // copy of the full chain.
  const std::vector<ChainEntry> fullChain = chain;
  StoredBlockModel model;
  std::vector<StoredRecord>& records = model.records;
  records.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // If every reader has excluded itself, the whole upgrade stops rather than writing only
    // neutral values.
    if (chain.empty()) return outcome;
    const Json::Value& entry = properties[i];
    const std::string title = RecordTitle(entry);
    const uint16_t typeId = ClassifyTypeText(TypeTextOf(entry)).typeId;
    bool written = false;
    // `c` advances on a delegate, an error or an oversized value. After an erase the same `c`
    // already names the next reader.
    for (size_t c = 0; c < chain.size() && !written;) {
      ReaderResult result;
      chain[c].reader->ReadProperty(i, result);
      switch (result.status) {
        case ReaderStatus::Converted:
          // A value over 65534 bytes, or a nonzero size with null data, is released and passed to
          // the next reader.
          if (result.dataSize > kLargestValue || (result.dataSize && !result.data)) {
            if (boxes)
              WarningBox(u"Property conversion error",
                         u"%hs converter supplied %zu bytes for property %zu (%hs); a value holds at most %zu bytes. "
                         u"Delegating.",
                         chain[c].label, static_cast<size_t>(result.dataSize), i, title.c_str(), kLargestValue);
            result.Release();
            ++c;
            break;
          }
          // If `push_back` throws, the reader's buffer is released before rethrowing, so it is not
          // leaked.
          try {
            records.push_back(MakeRecord(typeId, i, title, result.data, result.dataSize));
          } catch (...) {
            result.Release();  // the reader's copy is the engine's to release, out of memory too
            throw;
          }
          // MakeRecord has copied the bytes, so the reader's buffer can be freed at once.
          result.Release();
          // A state of -1 leaves the property pending for the checkbox pass.
          if (result.checkboxState != -1) {
            records.back().checked = result.checkboxState == 1;
            pending[i] = false;
          }
          written = true;
          break;
        case ReaderStatus::Excluded:
          chain.erase(chain.begin() + static_cast<long>(c));
          break;
        case ReaderStatus::ErrorDelegate: {
          std::u16string message = result.message ? result.message : u"unknown error";
          // One trailing punctuation mark is dropped, since the format adds ". Delegating.": "out
          // of memory for property 4." loses its period. A message ending in a newline keeps it.
          if (!message.empty() && std::u16string_view(u".!?,;:").find(message.back()) != std::u16string_view::npos)
            message.pop_back();
          if (boxes)
            WarningBox(u"Property conversion error", u"%hs converter encountered a failure: %s. Delegating.",
                       chain[c].label, message.c_str());
          result.Release();
          ++c;
          break;
        }
        // Delegate and Unset both move on to the next reader.
        default:
          ++c;
          break;
      }
    }
    if (!written) {
      if (boxes && !Quiet())
        ErrorBox(u"Property conversion error",
                 u"All converters have failed for property %i (%hs). Your property data is corrupt beyond recovery or "
                 u"reset. Please re-add the object to frame.",
                 static_cast<int>(i), entry["Title"].asString());
      // Still one record, so that every later record and checkbox bit stays at its index.
      const std::vector<uint8_t> neutral = NeutralValue(context, i);
      records.push_back(MakeRecord(typeId, i, title, neutral.data(), neutral.size()));
    }
  }

  // 11., 12. Checkbox pass.
  chain = fullChain;
  for (size_t i = 0; i < count; ++i) {
    if (!pending[i]) continue;
    // The first Converted answer ends the search even when its state is -1; the property then
    // stays unchecked.
    for (size_t c = 0; c < chain.size();) {
      ReaderResult result;
      chain[c].reader->ReadCheckbox(i, result);
      if (result.status == ReaderStatus::Converted) {
        if (result.checkboxState != -1) {
          records[i].checked = result.checkboxState == 1;
          pending[i] = false;
        }
        result.Release();
        break;
      }
      if (result.status == ReaderStatus::Excluded) {
        // `continue` without `++c`: the erase has shifted the next reader into position `c`.
        chain.erase(chain.begin() + static_cast<long>(c));
        continue;
      }
      if (result.status == ReaderStatus::ErrorDelegate && boxes)
        WarningBox(u"Property conversion error", u"Couldn't read check box of some properties. Delegating.");
      result.Release();
      ++c;
    }
  }

  // 14. Assemble: the block's header words, then the one writer.
  model.extVersion = kEditDataVersion | kSmartFlag;
  // The max-size and identifier words are carried over from the old header; a new object gets 0
  // for both.
  model.maxSizeWord = old ? ReadU32(old + Layout::kMaxSizeWord) : 0;
  model.identifier = old ? ReadU32(old + Layout::kIdentifierWord) : 0;
  // Without property data both hashes are computed from the descriptor; the complement stored
  // below matches the comparison made when old data is checked.
  const uint32_t listHash =
      in.propertyData ? in.propertyData->propertyListHash : ComputePropertyHashes(properties).propertyListHash;
  const uint32_t typeHash =
      in.propertyData ? in.propertyData->typeListHash : ComputePropertyHashes(properties).typeListHash;
  model.storedPropertyListHash = ~listHash;
  model.storedTypeListHash = ~typeHash;
  // The visibility slot stays 0: the grid makes its flag array when it first shows the object.
  BuiltBlock built = BuildStoredBlock(model);
  if (built.status != BuildStatus::Ok) return outcome;
  const size_t total = built.bytes.size();

  // Old data that would grow past what the host keeps stays as it is, before any summary.
  if (old && boxes && !BlockSizeFitsHost(total)) return outcome;

  // 13. Summary.
  if (old && boxes) SummaryBox(in, context, label, oldVersion, count, note);

  // Only a new object that is not just being measured is held to the size limit here.
  if (!old && !in.measureOnly && total >= kEditDataSizeLimit) {
    ErrorBox(u"Properties too big",
             u"New EDITDATA was too big to store all the initial properties; needed %zu bytes, but %d is the maximum "
             u"possible.",
             total, static_cast<int>(kEditDataSizeLimit));
    return outcome;
  }
  std::vector<uint8_t>& block = built.bytes;

  // 17.
  if (old && privateWord != kSmartHeaderOffset && in.upgradeExtraEditData &&
      !in.upgradeExtraEditData(in.mV, old, block.data()))
    return outcome;
  outcome.built = true;
  outcome.block = std::move(block);
  outcome.model = std::move(model);
  return outcome;
}

// On success the block is copied into a global memory handle, which is returned unlocked for the
// caller to own. A failed allocation or lock frees any handle, shows a box and returns null.
void* UpgradeEditDataToGlobalMemory(const UpgradeInputs& inputs) {
  UpgradeOutcome outcome = UpgradeEditData(inputs);
  if (!outcome.built) return nullptr;
  void* handle = Platform::GlobalMemoryAllocate(outcome.block.size());
  void* bytes = handle ? Platform::GlobalMemoryLock(handle) : nullptr;
  if (!bytes) {
    if (handle) Platform::GlobalMemoryFree(handle);
    ErrorBox(u"GlobalAlloc failed", u"Failed to allocate %zu bytes for data during upgrade.", outcome.block.size());
    return nullptr;
  }
  std::memcpy(bytes, outcome.block.data(), outcome.block.size());
  Platform::GlobalMemoryUnlock(handle);
  return handle;
}

UpgradeInputs UpgradeInputsFor(const PropertyContext& descriptor, Host::mV* mV, void* oldEditData) {
  UpgradeInputs inputs;
  inputs.mV = mV;
  inputs.oldEditData = static_cast<uint8_t*>(oldEditData);
  if (oldEditData) {
    const uint32_t sizeWord = ReadU32(inputs.oldEditData + Layout::kSizeWord);
    // The host header is always there; the size word bounds everything behind it.
    inputs.oldSize = sizeWord < Layout::kHostHeaderSize ? Layout::kHostHeaderSize : sizeWord;
  }
  inputs.properties = &descriptor.Properties();
  inputs.propertyData = descriptor.Data();
  inputs.languageName = descriptor.LanguageName();
  return inputs;
}

}  // namespace Kestrune::Properties
