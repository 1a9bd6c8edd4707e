// The editor's play. One EditorPlay exists per running script; it installs itself as the
// answerer of the editor's requests and, because the image editors and the enumeration
// routines receive no host descriptor, as the process's one active editor.
#include "hostsim/editor_play.h"

#include "host/host_requests.h"
#include "hostsim/host_files.h"
#include "hostsim/host_value_objects.h"
#include "host/image_editor_requests.h"
#include "hostsim/output_format.h"
#include "hostsim/stored_block_printer.h"
#include "hostsim/text_encoding.h"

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

namespace {

// The one editor that the static callbacks forward to. The constructor sets it, and the destructor
// clears it only while it still points at that instance.
EditorPlay* activeEditor = nullptr;

// Opaque values of the open projects (the descriptor's edit-time application): one per project
// name, shared by the scripts of one run, and a fresh one for each script until it names a
// project. Only compared, never read through.
void* NextProjectValue() {
  // Values start at 0x1000 and step by 0x10, so the first call gives 0x1010 and the second 0x1020.
  // They are never null and are distinct from one another.
  static uintptr_t next = 0x1000;
  next += 0x10;
  return reinterpret_cast<void*>(next);
}
void* ProjectValue(const std::string& name) {
  // Naming the same project twice returns the same value, so scripts of one run that name one
  // project share an editApplication.
  static std::map<std::string, void*> projects;
  auto it = projects.find(name);
  if (it == projects.end()) it = projects.emplace(name, NextProjectValue()).first;
  return it->second;
}

// Bits tested in a grid entry's options. kCheckboxOption decides whether GetPropCheck is asked,
// and kCreateParamOption decides whether the entry's own createParam holds the combo items.
constexpr uint32_t kCheckboxOption = 0x1;
constexpr uint32_t kCreateParamOption = 0x4;
// Bounds for walking memory the library owns. A table without its null end within kMaxItems
// entries, or a text without a terminator within kMaxTextUnits units, is treated as unreadable.
constexpr size_t kMaxItems = 4096;
constexpr size_t kMaxTextUnits = 65536;
constexpr size_t kVisibilitySlotOffset = 20 + 20;  // smart header at 20, its visibility slot at 20

// Only entries with one of these type codes get their item table read and an unsigned value
// annotated with the item's text.
bool IsComboTypeCode(uint32_t typeCode) {
  return typeCode == 1007 || typeCode == 1020 || typeCode == 1024;
}

// A terminated UTF-16 text the library handed over, read within kMaxTextUnits.
bool ReadLibraryText(const char16_t* text, std::string& out) {
  out.clear();
  // A null pointer reads as an empty text and succeeds. Callers that must tell an absent text from
  // an empty one test the pointer themselves.
  if (!text) return true;
  for (size_t n = 0; n < kMaxTextUnits; ++n)
    if (text[n] == 0) {
      out = Utf16ToUtf8(std::u16string(text, text + n));
      return true;
    }
  return false;
}

// A combo box's items: a table of text pointers starting and ending with a null entry.
bool ReadItems(const void* param, std::vector<std::string>& items) {
  items.clear();
  // Entry 0 is the leading null and is skipped, and reading stops at the next null. For example
  // {null, "A", "B", null} gives the items A and B.
  const auto* table = static_cast<const char16_t* const*>(param);
  if (!table) return false;
  for (size_t i = 1; i < kMaxItems; ++i) {
    if (!table[i]) return true;
    std::string item;
    if (!ReadLibraryText(table[i], item)) return false;
    items.push_back(std::move(item));
  }
  return false;
}

std::string Quote(const std::string& text) {
  return FormatQuoted(Value::Text(text));
}

// Takes over a block the library allocated as fixed global memory, using the answer as the
// block's address as the host does; false when it is unusable (a movable handle is: its
// first bytes are not the block).
bool TakeGlobalBlock(void* handle, std::vector<uint8_t>& bytes) {
#if defined(_WIN32)
  // On Windows a fixed block's handle is its own address, so GlobalHandle gives the handle back. A
  // movable handle does not, its size is taken as 0, and the take fails.
  const bool fixed = GlobalHandle(handle) == static_cast<HGLOBAL>(handle);
  const SIZE_T size = fixed ? GlobalSize(static_cast<HGLOBAL>(handle)) : 0;
  uint32_t sizeWord = 0;
  if (size >= 4) std::memcpy(&sizeWord, handle, 4);
  // The size word must cover itself and fit the allocation. A 100-byte allocation with a word of
  // 60 yields 60 bytes, while a word of 120 fails. The memory is freed either way.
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
  activeEditor = this;
  // The image-editor entry points are installed only in Editor mode; the destructor clears them in
  // every mode.
  if (process_.mode() == HostMode::Editor) {
    process_.descriptor()->editImage = &EditorPlay::EditImage;
    process_.descriptor()->editImageList = &EditorPlay::EditImageList;
  }
}

EditorPlay::~EditorPlay() {
  // Closing the grid first lets ReleaseProperties run while this instance still answers the
  // requests the library may send.
  CloseGrid();
  process_.SetEditorRequests(nullptr);
  process_.descriptor()->editApplication = nullptr;
  process_.descriptor()->editImage = nullptr;
  process_.descriptor()->editImageList = nullptr;
  if (activeEditor == this) activeEditor = nullptr;
}

EDITDATA* EditorPlay::block() const {
  return reinterpret_cast<EDITDATA*>(process_.editData());
}

void EditorPlay::Fault(const std::string& message) {
  // Only the first fault is kept until TakeFault, so the error reported for a step is the earliest
  // one.
  if (fault_.empty()) fault_ = message;
}

bool EditorPlay::TakeFault(std::string& error) {
  // True means no fault occurred. A stored fault is handed over once and then cleared.
  if (fault_.empty()) return true;
  error = fault_;
  fault_.clear();
  return false;
}

void EditorPlay::CloseGrid() {
  if (!gridOpen_) return;
  // The flag is cleared before ReleaseProperties, so grid requests sent during the release find no
  // open grid. The release is skipped when the process has no block.
  gridOpen_ = false;
  if (api_.releaseProperties && block()) api_.releaseProperties(process_.descriptor(), block(), 1);
  grid_.Clear();
}

// ---------------------------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------------------------

bool EditorPlay::Answer(int number, void* editData, HostWord a, HostWord b, HostWord c, HostWord& answer) {
  // The library calls in here: nothing may be thrown back through it.
  try {
    // Any exception, for example an allocation failure while building a string, becomes a fault
    // and an answer of 0. The request is still counted as handled.
    return AnswerRequest(number, editData, a, b, c, answer);
  } catch (...) {
    Fault("the host ran out of memory while it answered request " + std::to_string(number));
    answer = 0;
    return true;
  }
}

void EditorPlay::UnknownRequest(int number) {
  Fault("the extension sent request " + std::to_string(number) + ", which the host does not define");
}

bool EditorPlay::AnswerRequest(int number, void* editData, HostWord a, HostWord b, HostWord, HostWord& answer) {
  answer = 0;
  // Grid requests are the numbers from InsertProperties through RefreshProperty. They must name
  // the object's own block, and one that does not is faulted without being answered.
  const bool gridRequest = number >= Host::kRequestInsertProperties && number <= Host::kRequestRefreshProperty;
  if (gridRequest && editData != process_.editData()) {
    Fault("the extension sent grid request " + std::to_string(number) + " about a block that is not the object's");
    return true;
  }
  switch (number) {
    case Host::kRequestInsertProperties:
      // An Insert arriving with no open grid is accepted and ignored.
      if (!gridOpen_) return true;  // no grid shows the object: nothing to insert into
      if (!grid_.Insert(reinterpret_cast<const PropertyEntry*>(a), static_cast<uint32_t>(b)))
        Fault("the extension asked the grid to insert a list without its all-zero end");
      return true;
    case Host::kRequestRemoveProperty:
      if (gridOpen_ && !grid_.Remove(static_cast<uint32_t>(a)))
        Fault("the extension asked the grid to remove property id " + std::to_string(a) + ", which it does not show");
      return true;
    case Host::kRequestRemoveProperties:
      if (gridOpen_ && grid_.RemoveRun(reinterpret_cast<const PropertyEntry*>(a)) < 0)
        Fault("the extension asked the grid to remove a run without its all-zero end");
      return true;
    case Host::kRequestRefreshProperty:
      // Hidden properties may be refreshed too; the grid then has nothing to do.
      if (gridOpen_) grid_.MarkStale(static_cast<uint32_t>(a));
      return true;
    case Host::kRequestPropertyValue:
      // Only the object-name property is answered, and only after a `name` statement; any other
      // request leaves the answer at 0.
      if (a == Host::kPropertyObjectName && hasObjectName_)
        answer = reinterpret_cast<HostWord>(MakeWideTextValue(objectName_));
      return true;
    default:
      // False tells the caller the number is not handled here.
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// The grid
// ---------------------------------------------------------------------------------------------

bool EditorPlay::OpenGrid(std::string& error) {
  if (gridOpen_) return true;
  if (!api_.getProperties) {
    error = "the library has no GetProperties";
    return false;
  }
  grid_.Clear();
  // gridOpen_ is set before GetProperties so the Insert requests it sends are taken into the grid.
  gridOpen_ = true;
  api_.getProperties(process_.descriptor(), block(), 1);
  if (!TakeFault(error)) return false;
  // Every entry still marked stale after the library filled the grid is read now. Faults from that
  // reading are reported by the second TakeFault.
  RefreshStaleEntries();
  return TakeFault(error);
}

void EditorPlay::RefreshStaleEntries() {
  for (GridEntry& entry : grid_.entries())
    if (entry.stale) ReadEntry(entry);
}

void EditorPlay::ReadEntry(GridEntry& entry) {
  // Folder ends and ids below kFirstPropertyId have no value to read, so they are only marked
  // fresh.
  entry.stale = false;
  if (entry.id < kFirstPropertyId || IsFolderEnd(entry.typeCode)) return;
  mV* host = process_.descriptor();
  // A library without IsPropEnabled shows every property as enabled. A library without
  // GetPropCheck, or an entry without the checkbox option, shows the box unchecked.
  entry.enabled = !api_.isPropEnabled || api_.isPropEnabled(host, block(), entry.id) != 0;
  entry.checked =
      (entry.options & kCheckboxOption) && api_.getPropCheck && api_.getPropCheck(host, block(), entry.id) != 0;
  // Items read from the entry's own createParam stay known. Items from GetPropCreateParam are
  // marked unknown again, so they are re-read on every refresh.
  if (IsComboTypeCode(entry.typeCode) && !entry.itemsKnown) {
    // The list's own parameter, or else the one the library makes when asked (a set's names).
    const PropertyEntry* listed = entry.address;
    if ((entry.options & kCreateParamOption) && listed->createParam) {
      entry.itemsKnown = ReadItems(listed->createParam, entry.items);
    } else if (api_.getPropCreateParam) {
      void* param = api_.getPropCreateParam(host, block(), entry.id);
      if (param) {
        entry.itemsKnown = ReadItems(param, entry.items);
        if (api_.releasePropCreateParam) api_.releasePropCreateParam(host, block(), entry.id, param);
        entry.itemsKnown = false;  // a set's names change with it: ask again next time
      }
    }
  }
  entry.hasValue = false;
  if (!api_.getPropValue) return;
  PropValue* value = api_.getPropValue(host, block(), entry.id);
  // A null answer from GetPropValue leaves the entry without a value and raises no fault.
  if (!value) return;
  const ShownValue shown = ShowValue(value);
  if (!shown.ok) {
    Fault("the extension answered GetPropValue for \"" + entry.title + "\" with " + shown.text);
  } else {
    entry.hasValue = true;
    entry.value = shown.text;
    const uint32_t code = value->routines->classCode(value);
    // A combo whose value is an unsigned index gets the item's quoted text appended. Index 1 of
    // the items A and B adds "B", and an index past the list adds nothing.
    if (IsComboTypeCode(entry.typeCode) && code == Host::kClassUInt) {
      const uint32_t index = reinterpret_cast<const Host::PropUIntLayout*>(value)->value;
      if (index < entry.items.size()) entry.value += " " + Quote(entry.items[index]);
    }
  }
  // The value is released whether or not it could be shown.
  ReleaseValue(value);
}

bool EditorPlay::FindProperty(const EditorArgument& which, GridEntry*& entry, std::string& error) {
  if (which.kind == EditorArgument::Kind::Number) {
    // #N counts from kFirstPropertyId, so #0 names the first property id. A negative N finds
    // nothing.
    entry = which.integer >= 0 ? grid_.FindById(kFirstPropertyId + static_cast<uint32_t>(which.integer)) : nullptr;
    if (!entry) error = "the grid shows no property #" + std::to_string(which.integer);
    return entry != nullptr;
  }
  const std::vector<GridEntry*> found = grid_.FindByTitle(which.text);
  // A title must match exactly one entry; when several share it, the script has to use #N.
  if (found.size() == 1) {
    entry = found[0];
    return true;
  }
  error = found.empty() ? "the grid shows no property titled " + Quote(which.text)
                        : "the grid shows several properties titled " + Quote(which.text) + "; use #N";
  return false;
}

// ---------------------------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------------------------

bool EditorPlay::Execute(const Statement& s, bool objectExists, const std::function<bool()>& ensureBlock,
                         std::string& error) {
  // Statements up to `upgrade` need no block. From ensureBlock on a block is required, and
  // `properties` and `save` work at any time. Later statements only run before the object exists,
  // and those after `enum` open the grid on first use.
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
    // digit maps '0' to '9', and through the lowercase bit both a-f and A-F. Single spaces between
    // pairs are skipped, so "0A ff" writes the bytes 0x0A and 0xFF.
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
  // A false from ensureBlock ends the statement without adding a message here.
  if (!ensureBlock()) return false;
  if (k == "properties") {
    WriteOut(PrintStoredBlock(process_.editData(), process_.editDataSize()));
    return true;
  }
  if (k == "save") {
    const std::string bytes(reinterpret_cast<const char*>(process_.editData()), process_.editDataSize());
    if (!WriteWholeFile(s.arguments[0].text, bytes)) error = "cannot write the file " + Quote(s.arguments[0].text);
    return error.empty();
  }
  // Duplicating, enumerating and grid statements are refused once the object exists.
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
  // SetValue looks the property up again from the same argument, so it acts on the entry found
  // here.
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
  // A fault raised by the library call is reported before the grid is refreshed.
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
  // Counts the value arguments that follow the property argument.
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
  // `number` serves FLOT and DBLE from either numeric kind, so an integer 2 becomes 2.0.
  const double number = v.kind == EditorArgument::Kind::Float ? static_cast<double>(v.real) : v.integer;
  const bool integral = v.kind == EditorArgument::Kind::Integer;
  PropValue* value = nullptr;
  // Each class takes exactly one value of a fitting kind, except SIZE, which needs two integers.
  // Any other combination, such as FLOT with a text, is refused.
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
    // "hi" becomes 6 bytes: two UTF-16 units and a terminating zero unit, which the zero fill
    // leaves in place.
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
  // A 40-byte file whose first four bytes say 40 passes. A 40-byte file saying 36 is refused, as
  // is any file under 20 bytes.
  if (bytes.size() >= 4) std::memcpy(&sizeWord, bytes.data(), 4);
  if (bytes.size() < 20 || sizeWord != bytes.size()) {
    error = "the file " + Quote(path) + " is not a stored block: it has " + std::to_string(bytes.size()) +
            " bytes and its size word says " + std::to_string(sizeWord);
    return false;
  }
  // The grid is released before the block is replaced, so the library releases its properties on
  // the block it built them from.
  CloseGrid();
  if (!process_.ReplaceEditData(std::vector<uint8_t>(bytes.begin(), bytes.end()))) {
    error = "out of memory for the edit-time block";
    return false;
  }
  void* handle = api_.updateEditStructure(process_.descriptor(), process_.editData());
  // A null handle means the library keeps the old block, which already holds the file's bytes.
  if (!handle) {
    WriteOut("upgrade: the old block stays\n");
    return true;
  }
  std::vector<uint8_t> upgraded;
  // TakeGlobalBlock frees the handle in both outcomes. On failure the process keeps the file's
  // bytes as its block.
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
  // The bytes are copied before NewEditData makes a new current block, so the copy does not read
  // from the block being replaced.
  const std::vector<uint8_t> original(process_.editData(), process_.editData() + process_.editDataSize());
  // The copy gets a block of its own; the script goes on with the copy.
  if (!process_.NewEditData(original.size()) || !process_.ReplaceEditData(original)) {
    error = "out of memory for the edit-time block";
    return false;
  }
  // The record is zeroed and only passed to DuplicateObject; nothing in it is read afterwards.
  uint64_t objectInfo[32] = {};
  api_.duplicateObject(process_.descriptor(), reinterpret_cast<ObjectInfo*>(objectInfo), block());
  std::string line = "duplicate: ";
  // Reading the 4-byte slot at offset 40 needs a block of at least 44 bytes.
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
  // enumCalls_ is incremented before it is compared, so the default of 0 makes no call fail.
  // Arguments 3 and 7 make the third enumeration call answer 7, and the failing answer defaults to
  // 1.
  enumFailAt_ = s.arguments.size() >= 2 ? s.arguments[1].integer : 0;
  enumFailAnswer_ = s.arguments.size() >= 3 ? s.arguments[2].integer : 1;
  // This instance and 0x5EED are the two values every enumeration call must hand back; Enumerated
  // checks both.
  const int answer = api_.enumElts(process_.descriptor(), block(), &EditorPlay::EnumRoutine, &EditorPlay::UndoRoutine,
                                   reinterpret_cast<HostWord>(this), 0x5EED);
  WriteOut("enum: EnumElts answered " + std::to_string(answer) + "\n");
  return TakeFault(error);
}

// ---------------------------------------------------------------------------------------------
// Routines the library calls back
// ---------------------------------------------------------------------------------------------

int KESTRUNE_HOSTCALL EditorPlay::EnumRoutine(uint16_t* identifier, int kind, HostWord lp1, HostWord lp2) {
  try {
    // With no active editor a callback answers 0.
    return activeEditor ? activeEditor->Enumerated(identifier, kind, lp1, lp2, false) : 0;
  } catch (...) {
    return 0;  // nothing is thrown back through the library
  }
}
int KESTRUNE_HOSTCALL EditorPlay::UndoRoutine(uint16_t* identifier, int kind, HostWord lp1, HostWord lp2) {
  try {
    return activeEditor ? activeEditor->Enumerated(identifier, kind, lp1, lp2, true) : 0;
  } catch (...) {
    return 0;
  }
}

int EditorPlay::Enumerated(uint16_t* identifier, int kind, HostWord lp1, HostWord lp2, bool undo) {
  const auto* at = reinterpret_cast<const uint8_t*>(identifier);
  const uint8_t* start = process_.editData();
  if (lp1 != reinterpret_cast<HostWord>(this) || lp2 != 0x5EED) {
    Fault("the extension called the enumeration routine without the host's two values");
    return 0;
  }
  // The identifier's two bytes must lie wholly inside the current block; its offset is what gets
  // printed.
  if (!start || at < start || at + 2 > start + process_.editDataSize()) {
    Fault("the extension handed the enumeration routine an identifier outside its block");
    return 0;
  }
  // Kind 1 is printed as a font and kind 0 as an image; any other kind is a fault answered with 0.
  if (kind != 0 && kind != 1) {
    Fault("the extension handed the enumeration routine the kind " + std::to_string(kind));
    return 0;
  }
  uint16_t value;
  std::memcpy(&value, at, 2);
  const std::string what =
      (kind == 1 ? "font " : "image ") + std::to_string(value) + " at offset " + std::to_string(at - start);
  // Undo calls are printed but not counted, and they answer 0, so they do not shift which call
  // fails.
  if (undo) {
    WriteOut("enum: undo " + what + "\n");
    return 0;
  }
  ++enumCalls_;
  const int answer = enumCalls_ == enumFailAt_ ? enumFailAnswer_ : 0;
  WriteOut("enum: " + what + (answer ? ", answered " + std::to_string(answer) : "") + "\n");
  return answer;
}

int KESTRUNE_HOSTCALL EditorPlay::EditImage(void* editData, void* request, void* window) {
  try {
    return activeEditor ? activeEditor->AnswerImageEditor(editData, request, window) : 0;
  } catch (...) {
    return 0;  // nothing is thrown back through the library
  }
}

int EditorPlay::AnswerImageEditor(void* editData, void* request, void* window) {
  EditorPlay* self = this;
  if (!request) return 0;
  // A null request answers 0 without a fault. Otherwise both the block and the window must be the
  // object's own.
  if (editData != self->process_.editData() || window != self->process_.descriptor()->window) {
    self->Fault("the extension opened the image editor without the object's block and the editor window");
    return 0;
  }
  auto* r = static_cast<Host::SingleImageRequest*>(request);
  // The size field must equal the structure's size before any other field of the request is
  // trusted.
  if (r->size != sizeof(Host::SingleImageRequest)) {
    self->Fault("the extension handed the image editor a request of " + std::to_string(r->size) + " bytes");
    return 0;
  }
  std::string caption;
  if (!ReadLibraryText(r->caption, caption)) {
    self->Fault("the extension handed the image editor a caption without its end");
    return 0;
  }
  char options[16];
  std::snprintf(options, sizeof options, "0x%X", static_cast<unsigned>(r->options));
  WriteOut("image editor: caption " + (r->caption ? Quote(caption) : std::string("none")) + ", image " +
           std::to_string(r->image) + ", options " + options + ", " + std::to_string(r->width) + " x " +
           std::to_string(r->height) + "\n");
  // Without an `images` statement the answer is 0 and the request is left as it was. Otherwise the
  // first number is the answer, and with an answer of 1 the second number replaces the image.
  const int answer = self->hasImageAnswer_ ? self->imageAnswer_[0] : 0;
  if (answer == 1 && self->imageAnswer_.size() >= 2) r->image = static_cast<uint16_t>(self->imageAnswer_[1]);
  self->hasImageAnswer_ = false;
  return answer;
}

int KESTRUNE_HOSTCALL EditorPlay::EditImageList(void* editData, void* request, void* window) {
  try {
    return activeEditor ? activeEditor->AnswerImageListEditor(editData, request, window) : 0;
  } catch (...) {
    return 0;
  }
}

int EditorPlay::AnswerImageListEditor(void* editData, void* request, void* window) {
  EditorPlay* self = this;
  if (!request) return 0;
  if (editData != self->process_.editData() || window != self->process_.descriptor()->window) {
    self->Fault("the extension opened the image-list editor without the object's block and the editor window");
    return 0;
  }
  auto* r = static_cast<Host::ImageListRequest*>(request);
  if (r->size != sizeof(Host::ImageListRequest)) {
    self->Fault("the extension handed the image-list editor a request of " + std::to_string(r->size) + " bytes");
    return 0;
  }
  std::string caption;
  if (!ReadLibraryText(r->caption, caption) || !r->images) {
    self->Fault("the extension handed the image-list editor a caption without its end or no identifiers");
    return 0;
  }
  std::string line = "image list editor: caption " + (r->caption ? Quote(caption) : std::string("none")) + ", " +
                     std::to_string(r->count) + " of at most " + std::to_string(r->maximum) + ":";
  // At most `maximum` identifiers are printed, even when count says more.
  for (uint32_t i = 0; i < r->count && i < r->maximum; ++i) line += " " + std::to_string(r->images[i]);
  if (r->titles) {
    line += ", titles";
    // Titles are read until a null entry, or until kMaxItems entries have been read.
    for (size_t i = 0; i < kMaxItems && r->titles[i]; ++i) {
      std::string title;
      if (!ReadLibraryText(r->titles[i], title)) {
        self->Fault("the extension handed the image-list editor a title without its end");
        return 0;
      }
      line += " " + Quote(title);
    }
  }
  char options[16];
  std::snprintf(options, sizeof options, "0x%X", static_cast<unsigned>(r->options));
  line += std::string(", options ") + options + ", " + std::to_string(r->width) + " x " + std::to_string(r->height);
  WriteOut(line + "\n");
  const int answer = self->hasImageAnswer_ ? self->imageAnswer_[0] : 0;
  if (answer == 1) {
    // The scripted count is handed back as given, even above the maximum; only `maximum`
    // identifiers fit the library's array.
    const size_t count = self->imageAnswer_.size() - 1;
    r->count = static_cast<uint32_t>(count);
    for (size_t i = 0; i < count && i < r->maximum; ++i)
      r->images[i] = static_cast<uint16_t>(self->imageAnswer_[i + 1]);
  }
  // The scripted answer serves one editor call; later calls answer 0 until another `images`
  // statement comes.
  self->hasImageAnswer_ = false;
  return answer;
}

}  // namespace HostSim
