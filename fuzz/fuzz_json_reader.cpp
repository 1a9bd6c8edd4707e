// libFuzzer target for the descriptor JSON reader. Each input is parsed from a heap block of
// exactly its size (so a read past the end is caught), through counting allocation functions;
// odd first bytes also set a tight memory limit. A tree that comes back is walked without
// recursion and checked (parent links, string terminators, key look-ups finding the first
// entry of a name); afterwards every block must have been returned.
#include "core/json_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Kestrune::Json::Parse;
using Kestrune::Json::Release;
using Kestrune::Json::Settings;
using Kestrune::Json::Type;
using Kestrune::Json::Value;

struct Ledger {
  size_t live = 0;
};

void* LedgerAllocate(size_t size, int zeroFill, void* userData) {
  void* block = zeroFill != 0 ? std::calloc(1, size) : std::malloc(size);
  if (block != nullptr) ++static_cast<Ledger*>(userData)->live;
  return block;
}

void LedgerRelease(void* block, void* userData) {
  --static_cast<Ledger*>(userData)->live;
  std::free(block);
}

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckTree(const Value& root) {
  Require(root.parent() == nullptr);
  std::vector<const Value*> pending{&root};
  while (!pending.empty()) {
    const Value& value = *pending.back();
    pending.pop_back();
    switch (value.type()) {
      case Type::String:
        Require(value.asString()[value.stringLength()] == '\0');
        break;
      case Type::Array:
        for (size_t i = 0; i < value.length(); ++i) {
          Require(value[i].parent() == &value);
          pending.push_back(&value[i]);
        }
        Require(value[value.length()].isNone());
        break;
      case Type::Object:
        for (size_t i = 0; i < value.length(); ++i) {
          const char* name = value.entryName(i);
          Require(name != nullptr && name[value.entryNameLength(i)] == '\0');
          const Value& member = value.entryValue(i);
          Require(member.parent() == &value);
          // The look-up answers the first entry of that name: this one or an earlier one.
          if (std::strlen(name) == value.entryNameLength(i)) {
            const Value& found = value[name];
            bool atOrBefore = false;
            for (size_t j = 0; j <= i && !atOrBefore; ++j) atOrBefore = &value.entryValue(j) == &found;
            Require(atOrBefore);
          }
          pending.push_back(&member);
        }
        break;
      case Type::None:
        __builtin_trap();  // a parsed tree never holds the none value
      default:
        Require(value.length() == 0);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(text.get(), data, size);

  Ledger ledger;
  const size_t limit = (size != 0 && (data[0] & 1u) != 0) ? size * 3 : 0;
  const Settings settings{limit, LedgerAllocate, LedgerRelease, &ledger};
  char error[128];
  std::memset(error, 0x55, sizeof error);
  const Value* root = Parse(&settings, text.get(), size, error, sizeof error);
  if (root != nullptr) {
    CheckTree(*root);
    Release(root);
  } else {
    Require(std::memchr(error, '\0', sizeof error) != nullptr);
    Require(error[0] != '\0');
  }
  Require(ledger.live == 0);
  return 0;
}
