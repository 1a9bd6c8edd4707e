// Descriptor JSON reader: turns UTF-8 JSON text (optionally led by a byte-order mark and
// carrying // and /* */ comments) into a read-only tree of values that the framework
// queries by key and index.
//
// Owns: the parsed tree. One parse makes one heap block holding every value, object entry
// and string of the tree; the root owns that block and Release() frees it as a whole.
// Relies on: the allocation and release functions of Settings (the C run-time's by default);
// nothing else. The parser keeps its nesting state on the heap, never on the call stack, so
// nesting depth is bounded only by memory.
//
// Failures travel as values: Parse() answers null and writes the message into the caller's
// buffer. No function here throws.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestrune {
namespace Json {

// Type codes of a value; the numbers are part of the framework's vocabulary.
enum class Type : int {
  None = 0,     // the value answered for a missing key or index
  Object = 1,   // ordered (name, value) entries in document order; duplicate names remain
  Array = 2,    // ordered values
  Integer = 3,  // signed 64-bit
  Double = 4,   // 64-bit floating point
  String = 5,   // UTF-8 bytes, a length and a terminating zero byte
  Boolean = 6,
  Null = 7,
};

namespace detail {
struct ObjectEntry;
class TreeWriter;
}  // namespace detail

// One value of a parsed tree (or the static none value). Read-only for users of the reader.
class Value {
 public:
  constexpr Value() noexcept : type_(Type::None), length_(0), parent_(nullptr), payload_() {}

  // Type code of this value.
  Type type() const noexcept { return type_; }
  // True for the none value (a failed look-up).
  bool isNone() const noexcept { return type_ == Type::None; }
  // Containing object or array; null for a root and for the none value.
  const Value* parent() const noexcept { return parent_; }

  // Number of entries of an object or elements of an array; 0 for every other type.
  size_t length() const noexcept;
  // Value of the first entry whose name equals key byte for byte; the none value when there
  // is none, when key is null or when this is not an object.
  const Value& operator[](const char* key) const noexcept;
  // Element at index of an array; the none value when out of range or not an array.
  const Value& operator[](size_t index) const noexcept;
  // Same as the size_t form; a negative index answers the none value. (Lets v[0] compile.)
  const Value& operator[](int index) const noexcept;

  // Name of the object entry at position, zero-terminated; null when out of range or not an object.
  const char* entryName(size_t position) const noexcept;
  // Byte length of that name (a name may hold "\u0000"); 0 when there is no such entry.
  size_t entryNameLength(size_t position) const noexcept;
  // Value of the object entry at position; the none value when out of range or not an object.
  const Value& entryValue(size_t position) const noexcept;

  // The integer of an Integer value; 0 for every other type.
  int64_t asInteger() const noexcept;
  // The number of a Double value, or an Integer converted to double; 0.0 for other types.
  double asDouble() const noexcept;
  // The zero-terminated UTF-8 bytes of a String value; "" (never null) for other types.
  const char* asString() const noexcept;
  // Byte length of a String value without its terminator; 0 for other types.
  size_t stringLength() const noexcept;
  // The flag of a Boolean value; false for every other type.
  bool asBool() const noexcept;

 private:
  friend class detail::TreeWriter;

  union Payload {
    constexpr Payload() noexcept : integer(0) {}
    int64_t integer;
    double number;
    bool flag;
    const char* chars;             // String: length_ bytes and a zero byte
    Value* items;                  // Array: length_ values
    detail::ObjectEntry* entries;  // Object: length_ entries
  };

  Type type_;
  uint32_t length_;  // String bytes or container entries; wider lengths fail the parse
  const Value* parent_;
  Payload payload_;
};

// Parse settings. A zero-filled Settings (or a null pointer) means: no limit, C run-time heap.
struct Settings {
  // Most bytes one parse may request from allocate, counting temporary blocks; 0 = no limit.
  size_t memoryLimit;
  // Answers size bytes aligned like malloc (zero-filled when zeroFill != 0), or null.
  // Null here means calloc/malloc.
  void* (*allocate)(size_t size, int zeroFill, void* userData);
  // Frees a block answered by allocate. Null here means free.
  void (*release)(void* block, void* userData);
  // Handed unchanged to allocate and release.
  void* userData;
};

// Parses length bytes of text. Answers the root of a new tree, to be freed with Release(), or
// null on failure with the message (at most 127 bytes; "Unknown error" when the reader has no
// message) copied into errorBuffer, cut to errorBufferSize including its zero byte. The buffer
// is untouched on success and may be null. The text is only read: it stays the caller's, need
// not be zero-terminated, and its bytes from 0 to length are all that is looked at.
const Value* Parse(const Settings* settings, const char* text, size_t length, char* errorBuffer,
                   size_t errorBufferSize) noexcept;

// Frees the whole tree of a root answered by Parse(), with the release function of its
// settings. Null and the none value are ignored; any other non-root pointer is a caller error.
void Release(const Value* root) noexcept;

// The single static none value; never released or modified.
const Value& NoneValue() noexcept;

}  // namespace Json
}  // namespace Kestrune
