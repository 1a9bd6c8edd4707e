// The editor's play. One EditorPlay exists per running script; it installs itself as the
// answerer of the editor's requests and, because the image editors and the enumeration
// routines receive no host descriptor, as the process's one active editor. This file holds its
// life and the script's statements; the grid it shows (editor_grid_view.cpp), its answers to the
// library's requests (editor_requests.cpp) and the routines the library calls back
// (editor_callbacks.cpp) are beside it.
#include "hostsim/editor/editor_play.h"

#include "hostsim/editor/editor_shared.h"
#include "hostsim/editor/host_value_objects.h"
#include "hostsim/runtime/host_files.h"
#include "hostsim/script/output_format.h"
#include "hostsim/script/text_encoding.h"
#include "properties/descriptor/stored_block_printer.h"

#include <cstdlib>
#include <cstring>
#include <map>

#if defined(_WIN32)
#include <windows.h>
#else
#include <malloc.h>
#endif

namespace HostSim {

namespace Host = Kestrune::Host;

namespace EditorShared {

EditorPlay*& ActiveEditor() {
  static EditorPlay* active = nullptr;
  return active;
}

bool ReadLibraryText(const char16_t* text, std::string& out) {
  out.clear();
  if (!text) return true;
  for (size_t n = 0; n < kMaxTextUnits; ++n)
    if (text[n] == 0) {
      out = Utf16ToUtf8(std::u16string(text, text + n));
      return true;
    }
  return false;
}

std::string Quote(const std::string& text) {
  return FormatQuoted(Value::Text(text));
}

}  // namespace EditorShared

namespace {

using EditorShared::Quote;

// Opaque values of the open projects (the descriptor's edit-time application): one per project
// name, shared by the scripts of one run, and a fresh one for each script until it names a
// project. Only compared, never read through.
void* NextProjectValue() {
  static uintptr_t next = 0x1000;
  next += 0x10;
  return reinterpret_cast<void*>(next);
}
void* ProjectValue(const std::string& name) {
  static std::map<std::string, void*> projects;
  auto it = projects.find(name);
  if (it == projects.end()) it = projects.emplace(name, NextProjectValue()).first;
  return it->second;
}

constexpr size_t kVisibilitySlotOffset = 20 + 20;  // smart header at 20, its visibility slot at 20

// Takes over a block the library allocated as fixed global memory, using the answer as the
// block's address as the host does; false when it is unusable (a movable handle is: its
// first bytes are not the block).
bool TakeGlobalBlock(void* handle, std::vector<uint8_t>& bytes) {
#if defined(_WIN32)
  const bool fixed = GlobalHandle(handle) == static_cast<HGLOBAL>(handle);
  const SIZE_T size = fixed ? GlobalSize(static_cast<HGLOBAL>(handle)) : 0;
  uint32_t sizeWord = 0;
  if (size >= 4) std::memcpy(&sizeWord, handle, 4);
  const bool ok = sizeWord >= 4 && sizeWord <= size;
  if (ok) bytes.assign(static_cast<const uint8_t*>(handle), static_cast<const uint8_t*>(handle) + sizeWord);
  GlobalFree(static_cast<HGLOBAL>(handle));
  return ok;
#else
  // The library's global memory is the C heap here: the size word must lie within the
  // allocation the library made.
  const size_t size = malloc_usable_size(handle);
  uint32_t sizeWord = 0;
  if (size >= 4) std::memcpy(&sizeWord, handle, 4);
  const bool ok = sizeWord >= 4 && sizeWord <= size;
  if (ok) bytes.assign(static_cast<const uint8_t*>(handle), static_cast<const uint8_t*>(handle) + sizeWord);
  std::free(handle);
  return ok;
#endif
}

}  // namespace

EditorPlay::EditorPlay(const ExtensionApi& api, HostProcess& process)
    : api_(api), process_(process), project_(NextProjectValue()) {
  process_.SetEditorRequests(this);
  process_.descriptor()->editApplication = project_;
  EditorShared::ActiveEditor() = this;
  if (process_.mode() == HostMode::Editor) {
    process_.descriptor()->editImage = &EditorPlay::EditImage;
    process_.descriptor()->editImageList = &EditorPlay::EditImageList;
  }
}

EditorPlay::~EditorPlay() {
  CloseGrid();
  process_.SetEditorRequests(nullptr);
  process_.descriptor()->editApplication = nullptr;
  process_.descriptor()->editImage = nullptr;
  process_.descriptor()->editImageList = nullptr;
  if (EditorShared::ActiveEditor() == this) EditorShared::ActiveEditor() = nullptr;
}

EDITDATA* EditorPlay::block() const {
  return reinterpret_cast<EDITDATA*>(process_.editData());
}

void EditorPlay::Fault(const std::string& message) {
  if (fault_.empty()) fault_ = message;
}

bool EditorPlay::TakeFault(std::string& error) {
  if (fault_.empty()) return true;
  error = fault_;
  fault_.clear();
  return false;
}

void EditorPlay::CloseGrid() {
  if (!gridOpen_) return;
  gridOpen_ = false;
  if (api_.releaseProperties && block()) api_.releaseProperties(process_.descriptor(), block(), 1);
  grid_.Clear();
}

// ---------------------------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------------------------

bool EditorPlay::Execute(const Statement& s, bool objectExists, const std::function<bool()>& ensureBlock,
                         std::string& error) {
  const std::string& k = s.keyword;
  if (k == "name") {
    objectName_ = Utf8ToUtf16(s.arguments[0].text);
    hasObjectName_ = true;
    return true;
  }
  if (k == "project") {
    project_ = ProjectValue(s.arguments[0].text);
    process_.descriptor()->editApplication = project_;
    return true;
  }
  if (k == "images") {
    hasImageAnswer_ = true;
    imageAnswer_.clear();
    for (const EditorArgument& a : s.arguments) imageAnswer_.push_back(a.integer);
    return true;
  }
  if (k == "bytes") {
    std::string bytes;
    const std::string& hex = s.arguments[1].text;
    const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i < hex.size(); ++i) {
      if (hex[i] == ' ') continue;
      bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
      ++i;
    }
    if (!WriteWholeFile(s.arguments[0].text, bytes)) error = "cannot write the file " + Quote(s.arguments[0].text);
    return error.empty();
  }
  if (k == "upgrade") {
    if (objectExists) {
      error = "'upgrade' must come before the object is created";
      return false;
    }
    return Upgrade(s.arguments[0].text, error);
  }
  if (!ensureBlock()) return false;
  if (k == "properties") {
    WriteOut(Kestrune::Properties::PrintStoredBlock(process_.editData(), process_.editDataSize()).text);
    return true;
  }
  if (k == "save") {
    const std::string bytes(reinterpret_cast<const char*>(process_.editData()), process_.editDataSize());
    if (!WriteWholeFile(s.arguments[0].text, bytes)) error = "cannot write the file " + Quote(s.arguments[0].text);
    return error.empty();
  }
  if (objectExists) {
    error = "'" + k + "' must come before the object is created";
    return false;
  }
  if (k == "duplicate") return Duplicate(error);
  if (k == "enum") return Enumerate(s, error);
  if (!OpenGrid(error)) return false;
  if (k == "grid") {
    WriteOut(grid_.Print());
    return true;
  }
  GridEntry* entry = nullptr;
  if (!FindProperty(s.arguments[0], entry, error)) return false;
  const uint32_t id = entry->id;
  mV* host = process_.descriptor();
  if (k == "set" || k == "select") {
    if (!SetValue(s, error)) return false;
  } else if (k == "tick") {
    if (!api_.setPropCheck) {
      error = "the library has no SetPropCheck";
      return false;
    }
    api_.setPropCheck(host, block(), id, s.arguments[1].integer);
  } else if (k == "press") {
    if (!api_.editProp) {
      error = "the library has no EditProp";
      return false;
    }
    api_.editProp(host, block(), id);
  }
  // The grid reads again what it changed, and what the library asked it to refresh.
  grid_.MarkStale(id);
  if (!TakeFault(error)) return false;
  RefreshStaleEntries();
  return TakeFault(error);
}

bool EditorPlay::SetValue(const Statement& s, std::string& error) {
  if (!api_.setPropValue) {
    error = "the library has no SetPropValue";
    return false;
  }
  GridEntry* entry = nullptr;
  if (!FindProperty(s.arguments[0], entry, error)) return false;
  const std::vector<EditorArgument>& a = s.arguments;
  size_t values = a.size() - 1;
  std::string code;
  if (s.keyword == "select") {
    code = "DWRD";
  } else if (a.size() >= 4 && a[a.size() - 2].kind == EditorArgument::Kind::Word) {
    code = a.back().text;
    values -= 2;
  } else if (values == 2) {
    code = "SIZE";
  } else {
    code = a[1].kind == EditorArgument::Kind::Text    ? "STRW"
           : a[1].kind == EditorArgument::Kind::Float ? "FLOT"
                                                      : "INT ";
  }
  const EditorArgument& v = a[1];
  const bool text = v.kind == EditorArgument::Kind::Text;
  const double number = v.kind == EditorArgument::Kind::Float ? static_cast<double>(v.real) : v.integer;
  const bool integral = v.kind == EditorArgument::Kind::Integer;
  PropValue* value = nullptr;
  const bool one = values == 1;
  if (code == "STRW" && one && text) {
    value = MakeWideTextValue(Utf8ToUtf16(v.text));
  } else if (code == "STRA" && one && text) {
    value = MakeNarrowTextValue(v.text);
  } else if (code == "INT " && one && integral) {
    value = MakeSignedValue(v.integer);
  } else if (code == "DWRD" && one && integral) {
    value = MakeUnsignedValue(static_cast<uint32_t>(v.integer));
  } else if (code == "FLOT" && one && !text) {
    value = MakeFloatValue(static_cast<float>(number));
  } else if (code == "DBLE" && one && !text) {
    value = MakeDoubleValue(number);
  } else if (code == "INT2" && one && integral) {
    value = MakeInt64Value(v.integer);
  } else if (code == "SIZE" && values == 2 && integral && a[2].kind == EditorArgument::Kind::Integer) {
    value = MakeSizeValue(v.integer, a[2].integer);
  } else if (code == "DATA" && one && text) {
    // A text buffer as the grid's text editors hand it over: UTF-16 with its terminator.
    const std::u16string wide = Utf8ToUtf16(v.text);
    std::vector<uint8_t> bytes((wide.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), wide.data(), wide.size() * 2);
    value = MakeBufferValue(bytes);
  } else {
    error = "a value of class " + Quote(code) + " cannot be made from these values";
    return false;
  }
  if (!value) {
    error = "out of memory for a value object";
    return false;
  }
  api_.setPropValue(process_.descriptor(), block(), entry->id, value);
  ReleaseValue(value);  // the value stays the host's
  return true;
}

bool EditorPlay::Upgrade(const std::string& path, std::string& error) {
  if (!api_.updateEditStructure) {
    error = "the library has no UpdateEditStructure";
    return false;
  }
  std::string bytes;
  if (ReadWholeFile(path, bytes) != FileStatus::Ok) {
    error = "cannot read the file " + Quote(path);
    return false;
  }
  // A project file carries the block with its size word first; the host hands over exactly that
  // many bytes, so a file that disagrees is not a block the host could have stored.
  uint32_t sizeWord = 0;
  if (bytes.size() >= 4) std::memcpy(&sizeWord, bytes.data(), 4);
  if (bytes.size() < 20 || sizeWord != bytes.size()) {
    error = "the file " + Quote(path) + " is not a stored block: it has " + std::to_string(bytes.size()) +
            " bytes and its size word says " + std::to_string(sizeWord);
    return false;
  }
  CloseGrid();
  if (!process_.ReplaceEditData(std::vector<uint8_t>(bytes.begin(), bytes.end()))) {
    error = "out of memory for the edit-time block";
    return false;
  }
  void* handle = api_.updateEditStructure(process_.descriptor(), process_.editData());
  if (!handle) {
    WriteOut("upgrade: the old block stays\n");
    return true;
  }
  std::vector<uint8_t> upgraded;
  if (!TakeGlobalBlock(handle, upgraded)) {
    error = "the extension answered UpdateEditStructure with a block whose size word does not fit it";
    return false;
  }
  if (!process_.ReplaceEditData(upgraded)) {
    error = "out of memory for the edit-time block";
    return false;
  }
  WriteOut("upgrade: a new block of " + std::to_string(upgraded.size()) + " bytes\n");
  return true;
}

bool EditorPlay::Duplicate(std::string& error) {
  if (!api_.duplicateObject) {
    error = "the library has no DuplicateObject";
    return false;
  }
  CloseGrid();
  const std::vector<uint8_t> original(process_.editData(), process_.editData() + process_.editDataSize());
  // The copy gets a block of its own; the script goes on with the copy.
  if (!process_.NewEditData(original.size()) || !process_.ReplaceEditData(original)) {
    error = "out of memory for the edit-time block";
    return false;
  }
  uint64_t objectInfo[32] = {};
  api_.duplicateObject(process_.descriptor(), reinterpret_cast<ObjectInfo*>(objectInfo), block());
  std::string line = "duplicate: ";
  if (process_.editDataSize() >= kVisibilitySlotOffset + 4) {
    uint32_t slot;
    std::memcpy(&slot, process_.editData() + kVisibilitySlotOffset, 4);
    line += slot == 0 ? "the copy's visibility slot is 0" : "the copy's visibility slot is not 0";
  } else {
    line += "the copy has no visibility slot";
  }
  WriteOut(line + "\n");
  return TakeFault(error);
}

bool EditorPlay::Enumerate(const Statement& s, std::string& error) {
  if (!api_.enumElts) {
    error = "the library has no EnumElts";
    return false;
  }
  enumCalls_ = 0;
  enumFailAt_ = s.arguments.size() >= 2 ? s.arguments[1].integer : 0;
  enumFailAnswer_ = s.arguments.size() >= 3 ? s.arguments[2].integer : 1;
  const int answer = api_.enumElts(process_.descriptor(), block(), &EditorPlay::EnumRoutine, &EditorPlay::UndoRoutine,
                                   reinterpret_cast<HostWord>(this), 0x5EED);
  WriteOut("enum: EnumElts answered " + std::to_string(answer) + "\n");
  return TakeFault(error);
}

}  // namespace HostSim
