// Descriptor JSON reader: the byte-order mark, the two-pass parse, and the comment removal
// that defines the positions of messages.
//
// Layout of a parsed tree, one block from the settings' allocate function:
//   TreeHeader | root and array-element Values | ObjectEntries | string bytes
// Each container's children sit in one contiguous run reserved when the container opens, so
// index look-ups are direct and no per-value allocation happens.
//
// The first pass checks the whole grammar, writes every message and measures: how many
// values, entries and string bytes the tree needs and how many children each container has
// (a temporary table, in document order). It also leaves a mark for every value it meets
// (where a string or number starts, and a string's length when it has no escape). The second
// pass replays the marks into the block: containers and literals straight from the marks,
// strings copied or decoded, numbers read again at their marks; it never reads the grammar
// again, so it cannot meet an error the first pass did not. Both passes keep their nesting
// state on the heap (the table, then the parent links of the tree), so nothing recurses.
//
// Comments are skipped by the scanner wherever white space may stand, in the caller's text.
// The positions in messages, though, count in the text with its comments removed (a line
// comment becomes "\r\n", a block comment its line feeds), and a comment inside a number or
// word joins its halves there. So a text that fails and holds a slash is read once more from a
// comment-free copy, and that reading's result and message stand.
//
// Sections: messages; allocation through the settings; temporary arrays and marks; first-pass
// sink (MeasureSink); second-pass sink (TreeWriter); the scanner shared by both passes;
// comment removal; tree block (BuildTree, ParseText); public interface and Value accessors.
#include "json_reader.h"

#include "core/short_copy.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kestrune {
namespace Json {
namespace detail {

// Entry of an object: its name (zero-terminated, inside the block) and its value.
struct ObjectEntry {
  const char* name;
  uint32_t nameLength;
  Value value;
};

// What a sink answers for each event of the scanner.
enum class Outcome { Ok, TooLong, NoMemory, Internal };
// Kind of the innermost open container.
enum class Container { None, Object, Array };

// First-pass record of one container, in document order.
struct PendingContainer {
  size_t parent;   // index in the table; kNoContainer for a root container
  uint32_t count;  // elements or entries
  bool isObject;
};

// What the first pass met, in document order, for the second pass to write without reading
// the grammar again.
enum class MarkKind : unsigned char { Object, Array, Close, Name, String, Number, True, False, Null };
struct Mark {
  static constexpr uint32_t kNotPlain = 0xFFFFFFFFu;
  size_t at;  // Name, String: its opening quotation mark; Number: its first byte; else unused
  // Name, String: the byte count when the string has no escape (its bytes are copied as they
  // stand), else kNotPlain (it is decoded again).
  uint32_t plainLength;
  MarkKind kind;
};

}  // namespace detail

namespace {

using detail::Container;
using detail::Mark;
using detail::MarkKind;
using detail::ObjectEntry;
using detail::Outcome;
using detail::PendingContainer;

const Value noneValue;

// Lengths of strings and containers are held in 32 bits; anything longer fails the parse.
constexpr uint64_t kCountLimit = 0xFFFFFFFFu;
// The fraction stops taking digits once it reaches 17 significant ones; later digits cannot
// change a double.
constexpr uint64_t kFractionDigitCap = 100000000000000000u;  // 1e17
// Exponents saturate here; 10 to this power is already infinite or zero.
constexpr uint64_t kExponentCap = 100000u;
constexpr size_t kNoContainer = static_cast<size_t>(-1);

bool FitsSize(uint64_t value) {
  return value <= static_cast<uint64_t>(static_cast<size_t>(-1));
}

// a * b + c in size_t, false on overflow.
bool MultiplyAdd(size_t a, size_t b, size_t c, size_t& result) {
  if (b != 0 && a > (static_cast<size_t>(-1) - c) / b) return false;
  result = a * b + c;
  return true;
}

bool AlignUp(size_t value, size_t alignment, size_t& result) {
  const size_t rest = value % alignment;
  if (rest == 0) {
    result = value;
    return true;
  }
  if (value > static_cast<size_t>(-1) - (alignment - rest)) return false;
  result = value + (alignment - rest);
  return true;
}

// ---------------------------------------------------------------------------------------
// Messages: formatted into 128 bytes, longer texts are cut.

struct FormatArg {
  bool isByte;
  uint64_t value;
};
FormatArg NumberArg(uint64_t value) {
  return FormatArg{false, value};
}
// A byte for "%c"; -1 (end of text) and 0 both print as the two characters \0.
FormatArg ByteArg(int value) {
  return FormatArg{true, value < 0 ? 0u : static_cast<uint64_t>(value)};
}

class Message {
 public:
  static constexpr size_t kCapacity = 128;

  bool empty() const { return used_ == 0; }
  const char* text() const { return text_; }

  // Formats format with "%d" taking the next number and "%c" the next byte, in order.
  void Format(const char* format, std::initializer_list<FormatArg> args) {
    used_ = 0;
    text_[0] = '\0';
    const FormatArg* next = args.begin();
    for (const char* f = format; *f != '\0'; ++f) {
      if (f[0] == '%' && (f[1] == 'd' || f[1] == 'c') && next != args.end()) {
        const FormatArg arg = *next++;
        ++f;
        if (!arg.isByte) {
          PutNumber(arg.value);
        } else if (arg.value == 0) {
          Put('\\');
          Put('0');
        } else {
          Put(static_cast<char>(arg.value));
        }
      } else {
        Put(*f);
      }
    }
  }

 private:
  void Put(char c) {
    if (used_ + 1 < kCapacity) {
      text_[used_++] = c;
      text_[used_] = '\0';
    }
  }
  void PutNumber(uint64_t value) {
    char digits[20];
    size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10u);
      value /= 10u;
    } while (value != 0);
    while (count > 0) Put(digits[--count]);
  }

  char text_[kCapacity] = {};
  size_t used_ = 0;
};

struct TextPosition {
  uint64_t line;    // 1-based
  uint64_t column;  // bytes from the last line feed; on line 1, from the start of the text
};

TextPosition Locate(const char* text, size_t offset) {
  TextPosition position{1, offset};
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++position.line;
      position.column = offset - i;
    }
  }
  return position;
}

// ---------------------------------------------------------------------------------------
// Allocation through the settings, with the memory limit.

void* DefaultAllocate(size_t size, int zeroFill, void*) {
  return zeroFill != 0 ? std::calloc(1, size) : std::malloc(size);
}
void DefaultRelease(void* block, void*) {
  std::free(block);
}

using ReleaseFunction = void (*)(void*, void*);

class Allocator {
 public:
  explicit Allocator(const Settings* settings) {
    if (settings != nullptr) {
      limit_ = settings->memoryLimit;
      if (settings->allocate != nullptr) allocate_ = settings->allocate;
      if (settings->release != nullptr) release_ = settings->release;
      userData_ = settings->userData;
    }
  }

  // Answers size bytes, or null when the limit would be passed or the function fails.
  void* Allocate(size_t size, bool zeroFill) {
    refused_ = true;  // until a block is answered
    if (size > static_cast<size_t>(-1) - used_) return nullptr;
    if (limit_ != 0 && used_ + size > limit_) return nullptr;
    used_ += size;
    void* block = allocate_(size, zeroFill ? 1 : 0, userData_);
    refused_ = block == nullptr;
    return block;
  }
  void Release(void* block) {
    if (block != nullptr) release_(block, userData_);
  }

  ReleaseFunction releaseFunction() const { return release_; }
  void* userData() const { return userData_; }
  // True when the latest request was refused.
  bool refused() const { return refused_; }

 private:
  size_t limit_ = 0;
  size_t used_ = 0;
  void* (*allocate_)(size_t, int, void*) = DefaultAllocate;
  ReleaseFunction release_ = DefaultRelease;
  void* userData_ = nullptr;
  bool refused_ = false;
};

// ---------------------------------------------------------------------------------------
// A growing array of the first pass, from the allocator; released with the pass.

template <class T>
class TempArray {
 public:
  explicit TempArray(Allocator& allocator) : allocator_(allocator) {}
  ~TempArray() { allocator_.Release(items_); }
  TempArray(const TempArray&) = delete;
  TempArray& operator=(const TempArray&) = delete;

  // False when a larger block cannot be had.
  bool Push(const T& item) {
    if (size_ == capacity_ && !Grow()) return false;
    new (&items_[size_++]) T(item);
    return true;
  }
  T& operator[](size_t index) { return items_[index]; }
  const T* data() const { return items_; }
  size_t size() const { return size_; }

 private:
  bool Grow() {
    const size_t newCapacity = capacity_ == 0 ? 64 : capacity_ * 2;
    size_t bytes = 0;
    if (newCapacity < capacity_ || !MultiplyAdd(newCapacity, sizeof(T), 0, bytes)) return false;
    void* block = allocator_.Allocate(bytes, false);
    if (block == nullptr) return false;
    T* grown = static_cast<T*>(block);
    if (size_ != 0) std::memcpy(static_cast<void*>(grown), items_, size_ * sizeof(T));
    allocator_.Release(items_);
    items_ = grown;
    capacity_ = newCapacity;
    return true;
  }

  Allocator& allocator_;
  T* items_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// ---------------------------------------------------------------------------------------
// The marks of the first pass, in blocks of a fixed size that are never moved or copied (and
// small enough that the C run-time's heap keeps reusing them across parses).

class MarkList {
 public:
  static constexpr size_t kPerBlock = 4000;
  struct Block {
    Block* next;
    size_t count;
    Mark marks[kPerBlock];
  };

  explicit MarkList(Allocator& allocator) : allocator_(allocator) {}
  ~MarkList() {
    while (first_ != nullptr) {
      Block* next = first_->next;
      allocator_.Release(first_);
      first_ = next;
    }
  }
  MarkList(const MarkList&) = delete;
  MarkList& operator=(const MarkList&) = delete;

  // False when a new block cannot be had.
  bool Push(MarkKind kind, size_t at) {
    if (last_ == nullptr || last_->count == kPerBlock) {
      Block* block = static_cast<Block*>(allocator_.Allocate(sizeof(Block), false));
      if (block == nullptr) return false;
      block->next = nullptr;
      block->count = 0;
      (last_ == nullptr ? first_ : last_->next) = block;
      last_ = block;
    }
    Mark& mark = last_->marks[last_->count++];
    mark.at = at;
    mark.plainLength = Mark::kNotPlain;
    mark.kind = kind;
    return true;
  }
  // The string of the latest mark has no escape and length bytes.
  void SetLatestPlainLength(uint32_t length) { last_->marks[last_->count - 1].plainLength = length; }
  const Block* first() const { return first_; }

 private:
  Allocator& allocator_;
  Block* first_ = nullptr;
  Block* last_ = nullptr;
};

// ---------------------------------------------------------------------------------------
// First pass sink: counts, records every container's child count in document order, and
// marks where each value starts.

class MeasureSink {
 public:
  static constexpr bool kWantsValues = false;  // numbers need not be computed

  explicit MeasureSink(Allocator& allocator) : table_(allocator), marks_(allocator) {}

  Container Innermost() const { return innermost_; }

  Outcome Note(MarkKind kind, size_t at) { return marks_.Push(kind, at) ? Outcome::Ok : Outcome::NoMemory; }
  // The string just ended had no escape.
  void NotePlainString() {
    if (stringLength_ < Mark::kNotPlain) marks_.SetLatestPlainLength(static_cast<uint32_t>(stringLength_));
  }

  Outcome OpenContainer(bool isObject) {
    const Outcome counted = CountValue();
    if (counted != Outcome::Ok) return counted;
    if (!table_.Push(PendingContainer{current_, 0, isObject})) return Outcome::NoMemory;
    current_ = table_.size() - 1;
    innermost_ = isObject ? Container::Object : Container::Array;
    return Outcome::Ok;
  }
  void CloseContainer() {
    current_ = table_[current_].parent;
    if (current_ == kNoContainer) {
      innermost_ = Container::None;
    } else {
      innermost_ = table_[current_].isObject ? Container::Object : Container::Array;
    }
  }

  Outcome AddInteger(int64_t) { return CountValue(); }
  Outcome AddDouble(double) { return CountValue(); }
  Outcome AddBoolean(bool) { return CountValue(); }
  Outcome AddNull() { return CountValue(); }

  void BeginString() { stringLength_ = 0; }
  Outcome AppendString(const char*, size_t count) {
    stringLength_ += count;
    return stringLength_ > kCountLimit ? Outcome::TooLong : Outcome::Ok;
  }
  Outcome EndString(bool isName) {
    stringBytes_ += stringLength_ + 1;
    if (!isName) return CountValue();
    PendingContainer& object = table_[current_];
    if (object.count == kCountLimit) return Outcome::TooLong;
    ++object.count;
    ++entrySlots_;
    return Outcome::Ok;
  }

  const PendingContainer* table() const { return table_.data(); }
  size_t tableSize() const { return table_.size(); }
  const MarkList& marks() const { return marks_; }
  uint64_t valueSlots() const { return valueSlots_; }
  uint64_t entrySlots() const { return entrySlots_; }
  uint64_t stringBytes() const { return stringBytes_; }

 private:
  // A new value: the root, an array element, or the value of an already counted entry.
  Outcome CountValue() {
    if (innermost_ != Container::Array) return Outcome::Ok;  // the root's slot is always there
    PendingContainer& container = table_[current_];
    if (container.count == kCountLimit) return Outcome::TooLong;
    ++container.count;
    ++valueSlots_;
    return Outcome::Ok;
  }

  TempArray<PendingContainer> table_;
  MarkList marks_;
  size_t current_ = kNoContainer;
  Container innermost_ = Container::None;  // the kind of table_[current_]
  uint64_t valueSlots_ = 1;  // the root
  uint64_t entrySlots_ = 0;
  uint64_t stringBytes_ = 0;
  uint64_t stringLength_ = 0;
};

}  // namespace

namespace detail {

// Second pass sink: writes the values into the block measured by the first pass.
class TreeWriter {
 public:
  static constexpr bool kWantsValues = true;

  TreeWriter(Value* root, Value* valuesEnd, ObjectEntry* entries, ObjectEntry* entriesEnd, char* chars, char* charsEnd,
             const PendingContainer* table, size_t tableSize)
      : root_(root),
        nextValue_(root + 1),
        valuesEnd_(valuesEnd),
        nextEntry_(entries),
        entriesEnd_(entriesEnd),
        nextChar_(chars),
        charsEnd_(charsEnd),
        table_(table),
        tableSize_(tableSize) {}

  Container Innermost() const {
    if (current_ == nullptr) return Container::None;
    return current_->type_ == Type::Object ? Container::Object : Container::Array;
  }

  Outcome OpenContainer(bool isObject) {
    if (nextOrdinal_ == tableSize_) return Outcome::Internal;
    const uint32_t count = table_[nextOrdinal_++].count;
    Value* value = Place(isObject ? Type::Object : Type::Array);
    // The children's slots are left unwritten here: each is written whole when its value
    // (and, for an entry, its name) is met.
    if (isObject) {
      if (count > static_cast<size_t>(entriesEnd_ - nextEntry_)) return Outcome::Internal;
      value->payload_.entries = nextEntry_;
      nextEntry_ += count;
    } else {
      if (count > static_cast<size_t>(valuesEnd_ - nextValue_)) return Outcome::Internal;
      value->payload_.items = nextValue_;
      nextValue_ += count;
    }
    current_ = value;
    return Outcome::Ok;
  }
  void CloseContainer() { current_ = const_cast<Value*>(current_->parent_); }

  Outcome AddInteger(int64_t number) {
    Place(Type::Integer)->payload_.integer = number;
    return Outcome::Ok;
  }
  Outcome AddDouble(double number) {
    Place(Type::Double)->payload_.number = number;
    return Outcome::Ok;
  }
  Outcome AddBoolean(bool flag) {
    Place(Type::Boolean)->payload_.flag = flag;
    return Outcome::Ok;
  }
  Outcome AddNull() {
    Place(Type::Null);
    return Outcome::Ok;
  }

  void BeginString() { stringStart_ = nextChar_; }
  Outcome AppendString(const char* bytes, size_t count) {
    if (count > static_cast<size_t>(charsEnd_ - nextChar_)) return Outcome::Internal;
    CopyShort(nextChar_, bytes, count);
    nextChar_ += count;
    return Outcome::Ok;
  }
  Outcome EndString(bool isName) {
    if (nextChar_ == charsEnd_) return Outcome::Internal;
    const uint32_t length = static_cast<uint32_t>(nextChar_ - stringStart_);
    *nextChar_++ = '\0';
    if (isName) {
      ObjectEntry& entry = current_->payload_.entries[current_->length_];
      entry.name = stringStart_;
      entry.nameLength = length;
    } else {
      Value* value = Place(Type::String);
      value->payload_.chars = stringStart_;
      value->length_ = length;
    }
    return Outcome::Ok;
  }

 private:
  // The slot of the next value: the root, the next array element or the value of the entry
  // whose name was just written. The first pass sized every container's run of slots.
  Value* Place(Type type) {
    Value* slot = nullptr;
    if (current_ == nullptr) {
      slot = root_;
    } else if (current_->type_ == Type::Array) {
      slot = &current_->payload_.items[current_->length_++];
    } else {
      slot = &current_->payload_.entries[current_->length_++].value;
    }
    Value* value = new (slot) Value();
    value->type_ = type;
    value->parent_ = current_;
    return value;
  }

  Value* root_;
  Value* nextValue_;
  Value* valuesEnd_;
  ObjectEntry* nextEntry_;
  ObjectEntry* entriesEnd_;
  char* nextChar_;
  char* charsEnd_;
  const PendingContainer* table_;
  size_t tableSize_;
  size_t nextOrdinal_ = 0;
  Value* current_ = nullptr;
  char* stringStart_ = nullptr;
};

}  // namespace detail

namespace {

// ---------------------------------------------------------------------------------------
// The scanner: one grammar for both passes. Run() answers true when the text holds exactly
// one value and white space; otherwise the message is set (or left empty for a fault of
// the reader itself).

bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}
// Bytes the scanner's inner loops stop or skip on, looked up in one table.
struct ByteClasses {
  static constexpr unsigned char kWhiteSpace = 1;
  static constexpr unsigned char kStringStop = 2;  // the quotation mark and the backslash
  unsigned char of[256] = {};
  constexpr ByteClasses() {
    of[static_cast<unsigned char>(' ')] = kWhiteSpace;
    of[static_cast<unsigned char>('\t')] = kWhiteSpace;
    of[static_cast<unsigned char>('\r')] = kWhiteSpace;
    of[static_cast<unsigned char>('\n')] = kWhiteSpace;
    of[static_cast<unsigned char>('"')] = kStringStop;
    of[static_cast<unsigned char>('\\')] = kStringStop;
  }
};
constexpr ByteClasses kByteClasses;

bool IsWhiteSpace(int c) {
  return (kByteClasses.of[static_cast<unsigned char>(c)] & ByteClasses::kWhiteSpace) != 0;
}
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 10 to the power n; exact up to 10^22, std::pow beyond (infinite from 10^309 on).
double PowerOfTen(uint64_t n) {
  static const double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (n < sizeof exact / sizeof exact[0]) return exact[n];
  return std::pow(10.0, static_cast<double>(n));
}

// A word with 0x80 set in the lowest byte that is zero (bytes above it may also be marked,
// so only the lowest mark is exact).
constexpr uint64_t kLowBits = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;
uint64_t ZeroByteMarks(uint64_t word) {
  return (word - kLowBits) & ~word & kHighBits;
}

// Two's complement reading of 64 bits, without an implementation-defined conversion.
int64_t ToSigned(uint64_t bits) {
  if (bits <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(bits);
  return -static_cast<int64_t>(~bits) - 1;
}

size_t EncodeUtf8(uint32_t code, char* out) {
  if (code <= 0x7F) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code <= 0x7FF) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code <= 0xFFFF) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// Which comments the scanner meets in its text.
enum class Comments {
  Removed,  // a copy made by the pre-pass: a slash is never white space
  Skipped,  // the caller's text: comments are skipped where white space may stand
};

template <class Sink>
class Scanner {
 public:
  Scanner(const char* text, size_t length, Comments comments, Sink& sink, Message& message)
      : text_(text), length_(length), skipsComments_(comments == Comments::Skipped), sink_(sink), message_(message) {}

  // Writes the values the first pass marked, in order: containers and literals straight to the
  // sink, strings and numbers read again at their marks. The first pass checked the grammar,
  // so only a fault of the reader itself can fail here.
  bool Replay(const MarkList& list) {
    for (const MarkList::Block* block = list.first(); block != nullptr; block = block->next) {
      if (!Replay(block->marks, block->count)) return false;
    }
    return true;
  }
  bool Replay(const Mark* marks, size_t count) {
    for (const Mark* mark = marks; mark != marks + count; ++mark) {
      bool done = false;
      switch (mark->kind) {
        case MarkKind::Object:
        case MarkKind::Array:
          done = Check(sink_.OpenContainer(mark->kind == MarkKind::Object));
          break;
        case MarkKind::Close:
          sink_.CloseContainer();
          done = true;
          break;
        case MarkKind::Name:
        case MarkKind::String:
          if (mark->plainLength != Mark::kNotPlain) {
            sink_.BeginString();
            done = Check(sink_.AppendString(text_ + mark->at + 1, mark->plainLength)) &&
                   Check(sink_.EndString(mark->kind == MarkKind::Name));
          } else {
            pos_ = mark->at;
            done = ScanString(mark->kind == MarkKind::Name);
          }
          break;
        case MarkKind::Number:
          pos_ = mark->at;
          done = ScanNumber();
          break;
        case MarkKind::True:
        case MarkKind::False:
          done = Check(sink_.AddBoolean(mark->kind == MarkKind::True));
          break;
        case MarkKind::Null:
          done = Check(sink_.AddNull());
          break;
      }
      if (!done) return false;
    }
    return true;
  }

  bool Run() {
    Step step = Step::SeekValue;
    for (;;) {
      SkipSpace();
      const int c = Peek();
      switch (step) {
        case Step::SeekFirstElement:
          if (c == ']') {
            if (!Close()) return false;
            step = Step::AfterValue;
            break;
          }
          if (!ScanValue(c, step)) return false;
          break;
        case Step::SeekValue:
          if (!ScanValue(c, step)) return false;
          break;
        case Step::AfterValue:
          switch (sink_.Innermost()) {
            case Container::None:
              if (c < 0) return true;
              return Fail(pos_, "Line %d, char %d: Trailing garbage: `%c`", c);
            case Container::Array:
              if (c == ',') {
                ++pos_;
                step = Step::SeekValue;
              } else if (c == ']') {
                if (!Close()) return false;
              } else {
                return Fail(pos_, "Line %d, char %d: Expected , before %c", c);
              }
              break;
            case Container::Object:
              if (c == ',') {
                ++pos_;
                step = Step::SeekName;
              } else if (c == '}') {
                if (!Close()) return false;
              } else if (c == '"') {
                return Fail(pos_, "Line %d, char %d: Expected , before \"", c);
              } else {
                return Fail(pos_, "Line %d, char %d: Unexpected `%c` in object", c);
              }
              break;
          }
          break;
        case Step::SeekFirstName:
          if (c == '}') {
            if (!Close()) return false;
            step = Step::AfterValue;
            break;
          }
          if (!ScanName(c)) return false;
          step = Step::SeekColon;
          break;
        case Step::SeekName:
          if (!ScanName(c)) return false;
          step = Step::SeekColon;
          break;
        case Step::SeekColon:
          if (c == ':') {
            ++pos_;
            step = Step::SeekValue;
          } else if (c < 0) {
            return Fail(pos_, "Line %d, char %d: Unexpected `%c` in object", c);
          } else {
            return Fail(pos_, "Line %d, char %d: Expected : before %c", c);
          }
          break;
      }
    }
  }

 private:
  enum class Step { SeekValue, SeekFirstElement, AfterValue, SeekFirstName, SeekName, SeekColon };

  int At(size_t at) const { return static_cast<unsigned char>(text_[at]); }
  int Peek() const { return pos_ < length_ ? At(pos_) : -1; }

  // Moves past white space and, when comments are skipped, past every complete comment. A
  // comment that never ends leaves pos_ at its slash, where the grammar then fails.
  void SkipSpace() {
    for (;;) {
      SkipWhiteSpace();
      if (!skipsComments_ || pos_ >= length_ || text_[pos_] != '/') return;
      const size_t end = CommentEnd(pos_);
      if (end == pos_) return;
      pos_ = end;
    }
  }

  // Indented text has long runs of spaces: those are tested eight bytes at a time (the lowest
  // nonzero byte of a little-endian word is the first in the text). Every byte above the space
  // ends white space, so most calls stop at their first test.
  void SkipWhiteSpace() {
    const char* const text = text_;
    const size_t length = length_;
    size_t pos = pos_;
    while (pos < length) {
      const unsigned char c = static_cast<unsigned char>(text[pos]);
      if (c > ' ') break;
      // One space between a separator and the next token is the most common run of all.
      if (c == ' ' && length - pos >= 2 && static_cast<unsigned char>(text[pos + 1]) > ' ') {
        ++pos;
        break;
      }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      if (c == ' ' && length - pos >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, text + pos, sizeof word);
        const uint64_t notSpaces = word ^ (kLowBits * ' ');
        pos += notSpaces == 0 ? 8 : static_cast<size_t>(__builtin_ctzll(notSpaces)) / 8;
        continue;
      }
#endif
      if (!IsWhiteSpace(c)) break;
      ++pos;
    }
    pos_ = pos;
  }

  // Offset just past the comment opening at the slash at, or at itself when no complete
  // comment opens there. Same rules as the pre-pass: a line comment needs its line feed, and
  // the star of "/*" may also be the star of the closing "*/".
  size_t CommentEnd(size_t at) const {
    if (length_ - at < 2) return at;
    if (text_[at + 1] == '/') {
      const void* lineFeed = std::memchr(text_ + at + 2, '\n', length_ - at - 2);
      return lineFeed == nullptr ? at : static_cast<size_t>(static_cast<const char*>(lineFeed) - text_) + 1;
    }
    if (text_[at + 1] != '*') return at;
    for (size_t k = at + 1; k < length_;) {
      const void* star = std::memchr(text_ + k, '*', length_ - k);
      if (star == nullptr) return at;
      k = static_cast<size_t>(static_cast<const char*>(star) - text_) + 1;
      if (k < length_ && text_[k] == '/') return k + 1;
    }
    return at;
  }

  // Offset of the first quotation mark or backslash at or after from; length_ when none.
  // Sixteen bytes are tested at a time with SSE2, then eight (the lowest marked byte of a
  // little-endian word is the first in the text), then one, so no read passes length_.
  size_t PlainRunEnd(size_t from) const {
#if defined(__SSE2__)
    // Sixteen bytes at a time where the target has the vector unit; bit i of the mask is byte i.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (length_ - from >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_ + from));
      const int mask =
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
      if (mask != 0) return from + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      from += 16;
    }
#endif
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (length_ - from >= 8) {
      uint64_t word = 0;
      std::memcpy(&word, text_ + from, sizeof word);
      const uint64_t marks = ZeroByteMarks(word ^ (kLowBits * '"')) | ZeroByteMarks(word ^ (kLowBits * '\\'));
      if (marks != 0) return from + static_cast<size_t>(__builtin_ctzll(marks)) / 8;
      from += 8;
    }
#endif
    while (from < length_ && (kByteClasses.of[At(from)] & ByteClasses::kStringStop) == 0) ++from;
    return from;
  }

  // Writes "Line %d, char %d: ..." for the byte at offset; byte fills a "%c" if present.
  bool Fail(size_t at, const char* format, int byte) {
    const TextPosition position = Locate(text_, at);
    message_.Format(format, {NumberArg(position.line), NumberArg(position.column), ByteArg(byte)});
    return false;
  }
  bool FailOutcome(Outcome outcome) {
    switch (outcome) {
      case Outcome::Ok:
        return true;
      case Outcome::TooLong:
        return Fail(pos_, "Line %d, char %d: Too long (caught overflow)", 0);
      case Outcome::NoMemory:
        message_.Format("Memory allocation failure", {});
        return false;
      case Outcome::Internal:
        return false;
    }
    return false;
  }
  bool Check(Outcome outcome) { return outcome == Outcome::Ok || FailOutcome(outcome); }

  // Moves past the closing bracket or brace at pos_.
  bool Close() {
    if (!Check(sink_.Note(MarkKind::Close, pos_))) return false;
    ++pos_;
    sink_.CloseContainer();
    return true;
  }

  // A byte that cannot start a value where one is expected.
  bool FailSeekingValue(int c) {
    if (c < 0 && sink_.Innermost() == Container::Object) {
      return Fail(pos_, "Line %d, char %d: Unexpected `%c` in object", c);
    }
    return Fail(pos_, "Line %d, char %d: Unexpected %c when seeking value", c);
  }

  bool ScanValue(int c, Step& step) {
    switch (c) {
      case '{':
        step = Step::SeekFirstName;
        if (!Check(sink_.Note(MarkKind::Object, pos_))) return false;
        ++pos_;
        return Check(sink_.OpenContainer(true));
      case '[':
        step = Step::SeekFirstElement;
        if (!Check(sink_.Note(MarkKind::Array, pos_))) return false;
        ++pos_;
        return Check(sink_.OpenContainer(false));
      case '"':
        step = Step::AfterValue;
        return Check(sink_.Note(MarkKind::String, pos_)) && ScanString(false);
      case 't':
        step = Step::AfterValue;
        return ScanWord("true", 4) && Check(sink_.Note(MarkKind::True, pos_)) && Check(sink_.AddBoolean(true));
      case 'f':
        step = Step::AfterValue;
        return ScanWord("false", 5) && Check(sink_.Note(MarkKind::False, pos_)) && Check(sink_.AddBoolean(false));
      case 'n':
        step = Step::AfterValue;
        return ScanWord("null", 4) && Check(sink_.Note(MarkKind::Null, pos_)) && Check(sink_.AddNull());
      case ']':
        if (sink_.Innermost() != Container::Array) return Fail(pos_, "Line %d, char %d: Unexpected ]", c);
        return FailSeekingValue(c);
      default:
        if (c == '-' || IsDigit(c)) {
          step = Step::AfterValue;
          return Check(sink_.Note(MarkKind::Number, pos_)) && ScanNumber();
        }
        return FailSeekingValue(c);
    }
  }

  bool ScanName(int c) {
    if (c != '"') return Fail(pos_, "Line %d, char %d: Unexpected `%c` in object", c);
    return Check(sink_.Note(MarkKind::Name, pos_)) && ScanString(true);
  }

  bool ScanWord(const char* word, size_t size) {
    if (length_ - pos_ < size || std::memcmp(text_ + pos_, word, size) != 0) {
      return Fail(pos_, "Line %d, char %d: Unknown value", 0);
    }
    pos_ += size;
    return true;
  }

  bool ScanNumber() {
    bool negative = false;
    if (Peek() == '-') {
      negative = true;
      ++pos_;
    }
    const size_t integerStart = pos_;
    uint64_t magnitude = 0;  // wraps modulo 2^64: overflow is not detected
    int c = Peek();
    if (c == '0') {
      ++pos_;
      c = Peek();
      if (IsDigit(c)) return Fail(pos_, "Line %d, char %d: Unexpected `0` before `%c`", c);
    } else if (IsDigit(c)) {
      while (IsDigit(c)) {
        magnitude = magnitude * 10u + static_cast<uint64_t>(c - '0');
        ++pos_;
        c = Peek();
      }
    } else if (c == '.') {
      return Fail(pos_, "Line %d, char %d: Expected digit before `.`", c);
    } else {
      return FailSeekingValue(c);
    }
    const size_t integerEnd = pos_;

    bool isDouble = false;
    uint64_t fraction = 0;
    uint64_t fractionDigits = 0;
    if (c == '.') {
      isDouble = true;
      ++pos_;
      c = Peek();
      if (!IsDigit(c)) return Fail(pos_, "Line %d, char %d: Expected digit after `.`", c);
      while (IsDigit(c)) {
        if (fraction < kFractionDigitCap) {
          fraction = fraction * 10u + static_cast<uint64_t>(c - '0');
          ++fractionDigits;
        }
        ++pos_;
        c = Peek();
      }
    }
    uint64_t exponent = 0;
    bool negativeExponent = false;
    if (c == 'e' || c == 'E') {
      isDouble = true;
      ++pos_;
      c = Peek();
      if (c == '+' || c == '-') {
        negativeExponent = c == '-';
        ++pos_;
        c = Peek();
      }
      if (!IsDigit(c)) return Fail(pos_, "Line %d, char %d: Expected digit after `e`", c);
      while (IsDigit(c)) {
        if (exponent < kExponentCap) exponent = exponent * 10u + static_cast<uint64_t>(c - '0');
        ++pos_;
        c = Peek();
      }
    }

    if (!isDouble) return Check(sink_.AddInteger(ToSigned(negative ? 0u - magnitude : magnitude)));
    if (!Sink::kWantsValues) return Check(sink_.AddDouble(0.0));

    // Integer part, plus the fraction digits over ten to their count, times ten to the exponent.
    // Up to 15 digits every step of the digit-by-digit sum is exact, so the integer read
    // above gives the same double; longer parts round at each step, as the sum does.
    double number = 0.0;
    if (integerEnd - integerStart <= 15) {
      number = static_cast<double>(magnitude);
    } else {
      for (size_t i = integerStart; i < integerEnd; ++i) number = number * 10.0 + (At(i) - '0');
    }
    if (fractionDigits != 0) number += static_cast<double>(fraction) / PowerOfTen(fractionDigits);
    if (exponent != 0 && number != 0.0) {
      number = negativeExponent ? number / PowerOfTen(exponent) : number * PowerOfTen(exponent);
    }
    return Check(sink_.AddDouble(negative ? -number : number));
  }

  // Reads four hexadecimal digits at pos_.
  bool ScanHex4(uint32_t& code) {
    code = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= length_) return FailEndOfString();
      const int digit = HexValue(At(pos_));
      if (digit < 0) {
        const TextPosition position = Locate(text_, pos_);
        message_.Format("Invalid character value `%c` (at line %d, char %d)",
                        {ByteArg(At(pos_)), NumberArg(position.line), NumberArg(position.column)});
        return false;
      }
      code = code * 16u + static_cast<uint32_t>(digit);
      ++pos_;
    }
    return true;
  }

  // A low surrogate escape right after a high one: answers it and moves past it.
  bool TakeLowSurrogate(uint32_t& low) {
    if (length_ - pos_ < 6 || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') return false;
    uint32_t code = 0;
    for (size_t i = 2; i < 6; ++i) {
      const int digit = HexValue(At(pos_ + i));
      if (digit < 0) return false;
      code = code * 16u + static_cast<uint32_t>(digit);
    }
    if (code < 0xDC00 || code > 0xDFFF) return false;
    low = code;
    pos_ += 6;
    return true;
  }

  bool FailEndOfString() {
    const TextPosition position = Locate(text_, pos_);
    message_.Format("Unexpected EOF in string (at line %d, char %d)",
                    {NumberArg(position.line), NumberArg(position.column)});
    return false;
  }

  // pos_ is at the opening quotation mark.
  bool ScanString(bool isName) {
    ++pos_;
    sink_.BeginString();
    for (bool plain = true;; plain = false) {
      const size_t runStart = pos_;
      pos_ = PlainRunEnd(pos_);
      if (pos_ > runStart && !Check(sink_.AppendString(text_ + runStart, pos_ - runStart))) return false;
      if (pos_ >= length_) return FailEndOfString();
      if (text_[pos_] == '"') {
        ++pos_;
        if constexpr (!Sink::kWantsValues) {
          if (plain) sink_.NotePlainString();
        }
        return Check(sink_.EndString(isName));
      }
      ++pos_;  // the backslash
      if (pos_ >= length_) return FailEndOfString();
      char bytes[4];
      size_t count = 1;
      const char escaped = text_[pos_++];
      switch (escaped) {
        case 'b':
          bytes[0] = '\b';
          break;
        case 'f':
          bytes[0] = '\f';
          break;
        case 'n':
          bytes[0] = '\n';
          break;
        case 'r':
          bytes[0] = '\r';
          break;
        case 't':
          bytes[0] = '\t';
          break;
        case 'u': {
          uint32_t code = 0;
          if (!ScanHex4(code)) return false;
          uint32_t low = 0;
          // A surrogate pair is one character: four bytes, not two three-byte halves.
          if (code >= 0xD800 && code <= 0xDBFF && TakeLowSurrogate(low)) {
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          count = EncodeUtf8(code, bytes);
          break;
        }
        default:
          bytes[0] = escaped;
          break;
      }
      if (!Check(sink_.AppendString(bytes, count))) return false;
    }
  }

  const char* text_;
  size_t length_;
  bool skipsComments_;
  Sink& sink_;
  Message& message_;
  size_t pos_ = 0;
};

// ---------------------------------------------------------------------------------------
// Comment removal into a copy (made only once a comment is met), for the second reading of a
// failed text.

struct CommentFreeText {
  const char* text;
  size_t length;
  char* copy;  // owned, from the allocator; null when the text had no comment
};

bool RemoveComments(const char* text, size_t length, Allocator& allocator, CommentFreeText& result, Message& message) {
  result = CommentFreeText{text, length, nullptr};
  char* out = nullptr;
  size_t used = 0;
  uint64_t lineEnds = 0;
  bool inString = false;
  // The copy is never longer than the text: every comment shrinks to at most its line feeds.
  auto startCopy = [&](size_t upTo) {
    if (out != nullptr) return true;
    out = static_cast<char*>(allocator.Allocate(length, false));
    if (out == nullptr) return false;
    std::memcpy(out, text, upTo);
    used = upTo;
    return true;
  };
  auto keep = [&](char c) {
    if (out != nullptr) out[used++] = c;
  };
  auto fail = [&](const char* format, uint64_t at) {
    message.Format(format, {NumberArg(lineEnds), NumberArg(at)});
    allocator.Release(out);
    return false;
  };

  size_t i = 0;
  while (i < length) {
    const char c = text[i];
    if (inString) {
      // A backslash escapes the next byte, so "\\" does not hide the closing mark.
      if (c == '\\' && i + 1 < length) {
        keep(c);
        ++i;
        if (text[i] == '\n') ++lineEnds;
        keep(text[i]);
        ++i;
        continue;
      }
      if (c == '"') inString = false;
      if (c == '\n') ++lineEnds;
      keep(c);
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < length && text[i + 1] == '/') {
      const void* lineFeed = std::memchr(text + i + 2, '\n', length - i - 2);
      if (lineFeed == nullptr) {
        return fail("Line %d, char %d: Opened // comment but no newline encountered.", i);
      }
      if (!startCopy(i)) return fail("Memory allocation failure", 0);
      keep('\r');
      keep('\n');
      ++lineEnds;
      i = static_cast<size_t>(static_cast<const char*>(lineFeed) - text) + 1;
      continue;
    }
    if (c == '/' && i + 1 < length && text[i + 1] == '*') {
      if (!startCopy(i)) return fail("Memory allocation failure", 0);
      const size_t opening = i;
      // The star of the opening may also be the star of the closing: "/*/" is complete.
      size_t k = i + 1;
      bool closed = false;
      for (; k < length; ++k) {
        if (text[k] == '*' && k + 1 < length && text[k + 1] == '/') {
          closed = true;
          break;
        }
        if (text[k] == '\n') {
          ++lineEnds;
          keep('\n');
        }
      }
      if (!closed) return fail("Line %d, char %d: Opened /* */ comment without closing it.", opening);
      i = k + 2;
      continue;
    }
    if (c == '"') inString = true;
    if (c == '\n') ++lineEnds;
    keep(c);
    ++i;
  }
  if (out != nullptr) result = CommentFreeText{out, used, out};
  return true;
}

// ---------------------------------------------------------------------------------------
// Tree block.

struct TreeHeader {
  ReleaseFunction release;
  void* userData;
};

size_t HeaderSize() {
  size_t size = 0;
  AlignUp(sizeof(TreeHeader), alignof(Value), size);
  return size;
}

const Value* BuildTree(const char* text, size_t length, Comments comments, Allocator& allocator, Message& message) {
  MeasureSink measure(allocator);
  Scanner<MeasureSink> firstPass(text, length, comments, measure, message);
  if (!firstPass.Run()) return nullptr;

  // Header, then values, then entries, then string bytes; every step checked for overflow.
  size_t valuesOffset = HeaderSize();
  size_t entriesOffset = 0;
  size_t charsOffset = 0;
  size_t total = 0;
  const bool sized =
      FitsSize(measure.valueSlots()) && FitsSize(measure.entrySlots()) && FitsSize(measure.stringBytes()) &&
      MultiplyAdd(static_cast<size_t>(measure.valueSlots()), sizeof(Value), valuesOffset, entriesOffset) &&
      AlignUp(entriesOffset, alignof(ObjectEntry), entriesOffset) &&
      MultiplyAdd(static_cast<size_t>(measure.entrySlots()), sizeof(ObjectEntry), entriesOffset, charsOffset) &&
      MultiplyAdd(static_cast<size_t>(measure.stringBytes()), 1, charsOffset, total);
  // Not zero-filled: every byte that is ever read is written by the second pass.
  char* block = sized ? static_cast<char*>(allocator.Allocate(total, false)) : nullptr;
  if (block == nullptr) {
    message.Format("Memory allocation failure", {});
    return nullptr;
  }
  new (block) TreeHeader{allocator.releaseFunction(), allocator.userData()};
  Value* root = new (block + valuesOffset) Value();
  Value* valuesEnd = root + static_cast<size_t>(measure.valueSlots());
  ObjectEntry* entries = reinterpret_cast<ObjectEntry*>(block + entriesOffset);
  ObjectEntry* entriesEnd = entries + static_cast<size_t>(measure.entrySlots());

  detail::TreeWriter writer(root, valuesEnd, entries, entriesEnd, block + charsOffset, block + total, measure.table(),
                            measure.tableSize());
  Scanner<detail::TreeWriter> secondPass(text, length, comments, writer, message);
  if (!secondPass.Replay(measure.marks())) {
    allocator.Release(block);
    return nullptr;
  }
  return root;
}

const Value* ParseText(const Settings* settings, const char* text, size_t length, Message& message) {
  if (text == nullptr) {
    if (length != 0) return nullptr;  // no text to read: no message of the reader fits
    text = "";
  }
  // The first byte must be "{", "/", white space or the start of a UTF-8 byte-order mark.
  const unsigned char first = length > 0 ? static_cast<unsigned char>(text[0]) : 0;
  size_t start = 0;
  if (first == '{' || first == '/' || IsWhiteSpace(first)) {
    start = 0;
  } else if (length >= 3 && first == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
             static_cast<unsigned char>(text[2]) == 0xBF) {
    start = 3;
  } else {
    message.Format(
        "Line 1, char 0: Unrecognised start; not a UTF-8 BOM or brace. "
        "Is the JSON not in UTF-8 encoding?",
        {});
    return nullptr;
  }

  const char* body = text + start;
  const size_t bodyLength = length - start;
  {
    // Fast path: the scanner skips comments in the caller's text, with no copy.
    Allocator allocator(settings);
    const Value* root = BuildTree(body, bodyLength, Comments::Skipped, allocator, message);
    // A refused allocation fails the parse as it stands. So does a grammar error in a text
    // without a slash: it has no comment, so its positions are already those of the text.
    if (root != nullptr || allocator.refused() || std::memchr(body, '/', bodyLength) == nullptr) return root;
  }
  // Messages count their positions in the text with its comments removed, and that text can
  // read differently ("1/**/2" is the number 12). A failed text with a slash is read again that
  // way, with fresh accounting, for the exact result and message.
  Allocator allocator(settings);
  CommentFreeText copy{body, bodyLength, nullptr};
  if (!RemoveComments(body, bodyLength, allocator, copy, message)) return nullptr;
  const Value* root = BuildTree(copy.text, copy.length, Comments::Removed, allocator, message);
  allocator.Release(copy.copy);
  return root;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Public interface.

const Value* Parse(const Settings* settings, const char* text, size_t length, char* errorBuffer,
                   size_t errorBufferSize) noexcept {
  Message message;
  const Value* root = ParseText(settings, text, length, message);
  if (root == nullptr && errorBuffer != nullptr && errorBufferSize != 0) {
    const char* reason = message.empty() ? "Unknown error" : message.text();
    size_t count = std::strlen(reason);
    if (count > errorBufferSize - 1) count = errorBufferSize - 1;
    std::memcpy(errorBuffer, reason, count);
    errorBuffer[count] = '\0';
  }
  return root;
}

void Release(const Value* root) noexcept {
  if (root == nullptr || root == &noneValue) return;
  char* block = const_cast<char*>(reinterpret_cast<const char*>(root)) - HeaderSize();
  const TreeHeader* header = reinterpret_cast<const TreeHeader*>(block);
  header->release(block, header->userData);
}

const Value& NoneValue() noexcept {
  return noneValue;
}

size_t Value::length() const noexcept {
  return (type_ == Type::Object || type_ == Type::Array) ? length_ : 0;
}

const Value& Value::operator[](const char* key) const noexcept {
  if (type_ != Type::Object || key == nullptr) return noneValue;
  const size_t keyLength = std::strlen(key);
  // Keys are short and those of one object mostly differ in their length or first byte, so
  // they are compared here byte by byte rather than through a call. Names and keys are
  // zero-terminated: name[0] is readable even for an empty name.
  for (uint32_t i = 0; i < length_; ++i) {
    const ObjectEntry& entry = payload_.entries[i];
    if (entry.nameLength != keyLength || entry.name[0] != key[0]) continue;
    size_t same = 1;
    while (same < keyLength && entry.name[same] == key[same]) ++same;
    if (same >= keyLength) return entry.value;
  }
  return noneValue;
}

const Value& Value::operator[](size_t index) const noexcept {
  if (type_ != Type::Array || index >= length_) return noneValue;
  return payload_.items[index];
}

const Value& Value::operator[](int index) const noexcept {
  if (index < 0) return noneValue;
  return (*this)[static_cast<size_t>(index)];
}

const char* Value::entryName(size_t position) const noexcept {
  if (type_ != Type::Object || position >= length_) return nullptr;
  return payload_.entries[position].name;
}

size_t Value::entryNameLength(size_t position) const noexcept {
  if (type_ != Type::Object || position >= length_) return 0;
  return payload_.entries[position].nameLength;
}

const Value& Value::entryValue(size_t position) const noexcept {
  if (type_ != Type::Object || position >= length_) return noneValue;
  return payload_.entries[position].value;
}

int64_t Value::asInteger() const noexcept {
  return type_ == Type::Integer ? payload_.integer : 0;
}

double Value::asDouble() const noexcept {
  if (type_ == Type::Double) return payload_.number;
  if (type_ == Type::Integer) return static_cast<double>(payload_.integer);
  return 0.0;
}

const char* Value::asString() const noexcept {
  return type_ == Type::String ? payload_.chars : "";
}

size_t Value::stringLength() const noexcept {
  return type_ == Type::String ? length_ : 0;
}

bool Value::asBool() const noexcept {
  return type_ == Type::Boolean && payload_.flag;
}

}  // namespace Json
}  // namespace Kestrune
