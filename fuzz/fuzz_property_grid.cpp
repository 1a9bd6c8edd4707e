// libFuzzer target for the property grid: the input picks a descriptor (properties of every
// type with random defaults, conditions, optionally a property set) and then a run of grid
// operations in random order: values of every host class for random ids, checkboxes, button
// clicks with image editors that answer random counts and identifiers, set name lists, refused
// resizes, duplication and enumeration.
//
// The block lives in a heap allocation of exactly its size and moves on every resize, so any
// access past its end or to a freed block trips AddressSanitizer. After every operation the
// block must still read back whole: a readable version-2 view whose sizeBytes is the host's
// size, and records that follow one another without a gap from the first to sizeBytes.
#include "core/framework_state.h"
#include "exports/exports.h"
#include "host/prop_value.h"
#include "properties/grid/prop_value_classes.h"
#include "properties/block/stored_block.h"
#include "support/grid_host.h"
#include "support/test_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Kestrune;
using namespace Kestrune::Properties;

void Check(bool condition) {
  if (!condition) std::abort();
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  uint32_t Word() { return Byte() | (Byte() << 8) | (static_cast<uint32_t>(Byte()) << 16) | (uint32_t{Byte()} << 24); }
  bool Done() const { return position_ >= size_; }
  std::string Text(size_t most) {
    std::string text;
    for (size_t n = Byte() % (most + 1); n > 0; --n) text.push_back(static_cast<char>('a' + Byte() % 26));
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

const char* const kTypes[] = {"Text",
                              "Folder",
                              "FolderEnd",
                              "Edit button",
                              "Editbox String",
                              "Editbox Number",
                              "Combo Box",
                              "Size",
                              "Color",
                              "Checkbox",
                              "Edit slider",
                              "Edit spin",
                              "Edit direction",
                              "Group",
                              "Editbox File",
                              "Font",
                              "Custom",
                              "Editbox Image File",
                              "Combo Box Button",
                              "Editbox Float",
                              "Editbox String Multiline",
                              "Image List",
                              "Combo Box Icons",
                              "URL button",
                              "Editbox Folder",
                              "Edit spin float",
                              "!Start item"};

std::string Property(Input& in, int index) {
  const std::string type = kTypes[in.Byte() % (sizeof kTypes / sizeof kTypes[0])];
  std::string entry = R"({"Title":"P)" + std::to_string(index) + R"(","Type":")" + type + "\"";
  switch (in.Byte() % 6) {
    case 0:
      entry += R"(,"DefaultState":")" + in.Text(12) + "\"";
      break;
    case 1:
      entry += R"(,"DefaultState":)" + std::to_string(static_cast<int32_t>(in.Word()));
      break;
    case 2:
      entry += R"(,"DefaultState":[)" + std::to_string(in.Byte()) + "," + std::to_string(in.Byte()) + "]";
      break;
    case 3:
      entry += R"(,"DefaultState":true)";
      break;
    default:
      break;
  }
  if (in.Byte() % 2) entry += R"(,"Items":["Low","Mid",3,"High"])";
  if (in.Byte() % 3 == 0) entry += R"(,"CheckboxDefaultState":true)";
  if (in.Byte() % 2) entry += R"(,"NumImages":)" + std::to_string(in.Byte() % 5);
  if (in.Byte() % 3 == 0) entry += R"(,"MaxNumImages":)" + std::to_string(static_cast<int32_t>(in.Word() % 70000));
  if (in.Byte() % 4 == 0) entry += R"(,"ImageTitles":["a",1],"WindowTitle":"W")";
  if (in.Byte() % 4 == 0) entry += R"(,"ShowIf":"[P0] == \")" + in.Text(3) + R"(\"","EnableIf":"[P1]")";
  return entry + "}";
}

// A descriptor of up to 12 properties; optionally a set at the front (name list, two buttons,
// then a run starting with the entry name).
std::string Descriptor(Input& in) {
  std::vector<std::string> entries;
  std::string sets;
  const bool withSet = in.Byte() % 2;
  if (withSet) {
    entries = {R"({"Title":"S list","Type":"Combo Box"})", R"({"Title":"S add","Type":"Edit button"})",
               R"({"Title":"S delete","Type":"Edit button"})",
               R"({"Title":"S name","Type":"Editbox String","DefaultState":"first"})"};
  }
  const int count = 1 + in.Byte() % 12;
  for (int i = 0; i < count; ++i) entries.push_back(Property(in, i));
  if (withSet) {
    const int end = in.Byte() % count;
    sets = R"(,"PropertySets":[{"SetName":"S","AddButton":"S add","DeleteButton":"S delete","EntryList":"S list",
        "EntryName":"S name","StartItem":"S name","EndItem":"P)" +
           std::to_string(end) + "\"}]";
  }
  std::string joined;
  for (const std::string& entry : entries) joined += (joined.empty() ? "" : ",") + entry;
  return R"({"L":{"About":{"Name":"F"},"Properties":[)" + joined + "]" + sets + "}}";
}

void CheckWholeBlock(QuilletTest::GridHost& host) {
  const StoredBlockView view(host.block(), host.size());
  Check(view.version() == BlockVersion::V2);
  Check(view.sizeBytes() == host.size());
  Check(ReadU32(host.block()) == host.size());
  // A property no reader could supply has no record, so fewer than propCount may be stored;
  // those stored follow one another to the end.
  size_t offset = view.firstRecordOffset();
  RecordView record;
  for (size_t i = 0; i < view.propCount() && offset < view.end(); ++i) {
    Check(view.RecordAt(offset, record));
    offset += record.recordSize;
  }
  Check(offset == view.sizeBytes());
}

void SetRandomValue(Input& in, QuilletTest::GridHost& host, uint32_t id) {
  const std::string text = in.Text(40);
  const std::u16string wide(text.begin(), text.end());
  Host::PropValue* ours = nullptr;
  switch (in.Byte() % 10) {
    case 0:
      ours = Prop_SInt::New(static_cast<int32_t>(in.Word()));
      break;
    case 1:
      ours = Prop_UInt::New(in.Word() % 6);
      break;
    case 2:
      ours = Prop_Float::New(static_cast<float>(in.Word()) / 7.0f);
      break;
    case 3:
      ours = Prop_Size::New(static_cast<int32_t>(in.Word()), static_cast<int32_t>(in.Word()));
      break;
    case 4:
      ours = Prop_WStr::New(wide.data(), wide.size());
      break;
    case 5: {
      // Raw bytes: an odd-sized text without terminator, or an image list value.
      std::vector<uint8_t> bytes(in.Byte() % 24);
      for (uint8_t& b : bytes) b = in.Byte() % 4;
      ours = Prop_Buff::New(bytes.data(), static_cast<uint32_t>(bytes.size()));
      break;
    }
    case 6: {
      std::string ansi = text;
      if (!ansi.empty()) ansi[0] = static_cast<char>(0xE9);
      Host::PropAStrLayout value{QuilletTest::HostOnlyRoutines<Host::kClassAStr>(), &ansi[0]};
      SetPropValue(host.mV(), host.edPtr(), id, reinterpret_cast<Host::PropValue*>(&value));
      return;
    }
    case 7:
    case 8: {
      Host::PropWideLayout value{QuilletTest::HostOnlyRoutines<Host::kClassInt64>(), {}};
      const uint64_t bits = in.Word() | (uint64_t{in.Word()} << 32);
      std::memcpy(value.value, &bits, 8);
      SetPropValue(host.mV(), host.edPtr(), id, reinterpret_cast<Host::PropValue*>(&value));
      return;
    }
    default: {
      Host::PropValue value{QuilletTest::HostOnlyRoutines<Host::ClassCode("ODD ")>()};
      SetPropValue(host.mV(), host.edPtr(), id, &value);
      return;
    }
  }
  if (ours == nullptr) return;
  SetPropValue(host.mV(), host.edPtr(), id, ours);
  ours->routines->release(ours);
}

Input* enumInput = nullptr;
int KESTRUNE_HOSTCALL Enumerate(uint16_t* identifier, int, Host::HostWord, Host::HostWord) {
  uint16_t value;
  std::memcpy(&value, identifier, 2);
  value = static_cast<uint16_t>(value + 1);
  std::memcpy(identifier, &value, 2);
  return enumInput->Byte() % 5 == 0 ? 3 : 0;
}
int KESTRUNE_HOSTCALL Undo(uint16_t* identifier, int, Host::HostWord, Host::HostWord) {
  uint16_t value;
  std::memcpy(&value, identifier, 2);
  return value == 0 ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    QuilletTest::Recorder::Instance().Install();
    return true;
  }();
  (void)started;
  Input in(data, size);
  QuilletTest::Recorder& recorder = QuilletTest::Recorder::Instance();
  recorder.Reset();
  if (QuilletTest::UseDescriptor(Descriptor(in)) == nullptr) return 0;
  const size_t count = (*SDK->language)["Properties"].length();
  {
    QuilletTest::GridHost host;
    host.NewObject();
    host.onEditImage = [&](Host::SingleImageRequest& request) {
      request.image = static_cast<uint16_t>(in.Word());
      return in.Byte() % 3 == 0 ? 0 : 1;
    };
    host.onEditImageList = [&](Host::ImageListRequest& request) {
      const uint32_t wanted = in.Byte() % 8;
      // A well-behaved editor fills at most the slots it was given; the count it answers may lie.
      for (uint32_t i = 0; i < wanted && i < request.maximum; ++i) request.images[i] = static_cast<uint16_t>(in.Word());
      request.count = in.Byte() % 7 == 0 ? request.maximum + 1 : std::min(wanted, request.maximum);
      return in.Byte() % 3 == 0 ? 0 : 1;
    };
    host.OfferImageEditors();
    enumInput = &in;
    CheckWholeBlock(host);

    for (int step = 0; step < 64 && !in.Done(); ++step) {
      recorder.Reset();
      const uint8_t op = in.Byte();
      const uint8_t pick = in.Byte();
      // Mostly ids of the descriptor, sometimes the host's or ones past the end.
      const uint32_t id = pick < 240 ? 0x80000u + pick % (count + 1) : (pick < 248 ? pick : in.Word());
      recorder.yesNoAnswer = (op & 0x80) ? Platform::AnswerYes : Platform::AnswerNo;
      host.refuseResize = (op & 0x40) != 0 && (op & 0x20) != 0;
      switch (op % 12) {
        case 0:
        case 1:
        case 2:
          SetRandomValue(in, host, id);
          break;
        case 3: {
          Host::PropValue* value = GetPropValue(host.mV(), host.edPtr(), id);
          if (value != nullptr) value->routines->release(value);
          break;
        }
        case 4:
          SetPropCheck(host.mV(), host.edPtr(), id, in.Byte() % 2);
          break;
        case 5:
          GetPropCheck(host.mV(), host.edPtr(), id);
          IsPropEnabled(host.mV(), host.edPtr(), id);
          break;
        case 6:
        case 7:
          EditProp(host.mV(), host.edPtr(), id);
          break;
        case 8:
          if (void* param = GetPropCreateParam(host.mV(), host.edPtr(), id))
            ReleasePropCreateParam(host.mV(), host.edPtr(), id, param);
          break;
        case 9:
          GetProperties(host.mV(), host.edPtr(), 1);
          break;
        case 10:
          EnumElts(host.mV(), host.edPtr(), Enumerate, Undo, 0, 0);
          break;
        default:
          DuplicateObject(host.mV(), nullptr, host.edPtr());
          break;
      }
      Check(!recorder.processEnded);
      CheckWholeBlock(host);
    }
    UnloadObject(host.mV(), host.edPtr(), 0);
  }
  return 0;
}
