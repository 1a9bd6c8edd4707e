// The host side of one run-time object. See object_host.h for what it owns and checks.
#include "hostsim/runtime/object_host.h"

#include "hostsim/script/text_encoding.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

namespace HostSim {

using namespace Kestrune::Host;

namespace {

// Values the host keeps in the run-header words that the library must restore around an
// event, and what the host puts there while it runs the event's blocks.
constexpr uint32_t kSavedWordValues[] = {0x0E0E0E0Eu, 0x14014014u, 0x14414414u, 0x53053053u};
// RaiseEvent XORs each saved word with this before running the event's blocks and does not undo
// it. Guarded faults the call unless the library has put the original words back by the time its
// routine returns.
constexpr uint32_t kEventScramble = 0x5A5A5A5Au;
// The flag byte is set while the host runs actions; the library clears it before it raises an
// event and sets it again afterwards.
constexpr uint8_t kFlagWhileRunning = 1;
// Text space requests above this are refused as faults.
constexpr HostWord kMaxTextSpaceBytes = 64 * 1024 * 1024;
// Scratch areas that stand for the host's object list, object-info list (one 146-byte entry),
// object table and creation parameters.
constexpr size_t kScratchSlot = 256;
// Slot i starts i * kScratchSlot bytes into scratch_; the constructor and Create use slots 0 to 3.
constexpr size_t kScratchSlots = 4;

// `kind` indexes the names in FrameKind order (Action, Condition, Expression, Other), so Other is
// labelled "call".
std::string EntryLabel(int kind, int number) {
  static const char* const names[] = {"action", "condition", "expression", "call"};
  return std::string(names[kind]) + " #" + std::to_string(number);
}

}  // namespace

// One frame is pushed by Guarded for each call into the library. Host routines reach the innermost
// frame through currentFrame, so a call made from within an event's blocks reports on its own
// frame. `fault` keeps only the first fault.
struct ObjectHost::CallFrame {
  FrameKind kind = FrameKind::Other;
  int number = -1;
  std::vector<HostArgument> arguments;
  ParameterRecords records;
  size_t expressionCursor = 0;
  std::string fault;
};

// The RunHeader comes first so that the header pointer handed to the library can be cast back to
// this container in Owner to reach `owner`.
struct ObjectHost::SimulatedRunHeader {
  RunHeader header;
  ObjectHost* owner;
  RunRoutine routines[RoutineCount];
  ApplicationHeader application;
};

ObjectHost::ObjectHost(const ExtensionApi& api, HostProcess& process, const RunObjectInfos& infos,
                       const Catalog& catalog, EventRunner& events)
    : api_(api), process_(process), infos_(infos), catalog_(catalog), events_(events) {
  static_assert(std::is_standard_layout_v<SimulatedRunHeader>, "the run header must lead its container");
  // The header is heap-held so its address stays fixed while the library keeps pointers to it and
  // its routine table.
  runHeader_ = std::make_unique<SimulatedRunHeader>();
  SimulatedRunHeader& rh = *runHeader_;
  std::memset(&rh.header, 0, sizeof rh.header);
  rh.owner = this;
  rh.routines[RoutineNextParameter] = &ObjectHost::NextParameter;
  rh.routines[RoutineParameterValue] = &ObjectHost::ParameterValue;
  rh.routines[RoutineExpressionFirst] = &ObjectHost::ExpressionFirst;
  rh.routines[RoutineExpressionNext] = &ObjectHost::ExpressionNext;
  rh.routines[RoutineTextSpace] = &ObjectHost::TextSpace;
  rh.routines[RoutineGenerateEvent] = &ObjectHost::GenerateEvent;
  rh.routines[RoutineDebuggerRefresh] = &ObjectHost::DebuggerPassThrough;
  rh.routines[RoutineDebuggerEdit] = &ObjectHost::DebuggerPassThrough;
  rh.application = ApplicationHeader{0, 0};
  // 4 slots of 256 bytes make 1024 zeroed bytes, held as 128 uint64_t words so that every slot is
  // 8-byte aligned.
  scratch_.assign(kScratchSlot * kScratchSlots / sizeof(uint64_t), 0);
  auto* scratch = reinterpret_cast<uint8_t*>(scratch_.data());
  rh.header.routines = rh.routines;
  rh.header.application = &rh.application;
  rh.header.objectList = scratch;
  rh.header.objectInfoList = scratch + kScratchSlot;
  rh.header.objectInfoCount = 1;
  rh.header.objectTable = scratch + 2 * kScratchSlot;
  rh.header.descriptor = process_.descriptor();
  // These are the values SnapshotSavedWords reads back at the same offsets, so they are what each
  // call's before-and-after comparison starts from.
  for (size_t i = 0; i < 4; ++i) WriteHostWord32(&rh.header, kSavedWordOffsets[i], kSavedWordValues[i]);
  rh.header.hostWords[kSavedFlagOffset] = kFlagWhileRunning;
}

ObjectHost::~ObjectHost() = default;

ObjectHeader* ObjectHost::header() {
  return &runData_->rHo;
}

ObjectHost::CallFrame* ObjectHost::currentFrame() {
  return frames_.empty() ? nullptr : frames_.back().get();
}

// A fault raised outside any call is dropped. A later fault in the same frame never replaces the
// first.
void ObjectHost::Fault(const std::string& message) {
  CallFrame* frame = currentFrame();
  if (frame && frame->fault.empty()) frame->fault = message;
}

// Finds the host from the object header alone, through rhPtr and the container's owner. A header
// that names a host but is not that host's own object is faulted on that host and rejected.
ObjectHost* ObjectHost::Owner(ObjectHeader* object) {
  if (!object || !object->rhPtr) return nullptr;
  ObjectHost* host = reinterpret_cast<SimulatedRunHeader*>(object->rhPtr)->owner;
  if (!host || !host->runData_) return nullptr;
  if (object != host->header()) {
    host->Fault("the extension called a host routine with an object header that is not its own");
    return nullptr;
  }
  return host;
}

// Slots 0 to 3 hold the four 32-bit saved words, and slot 4 holds the flag byte.
void ObjectHost::SnapshotSavedWords(uint32_t words[5]) {
  for (size_t i = 0; i < 4; ++i) words[i] = ReadHostWord32(&runHeader_->header, kSavedWordOffsets[i]);
  words[4] = runHeader_->header.hostWords[kSavedFlagOffset];
}

// Order matters. The snapshot is taken before the frame is pushed, and the frame is popped before
// the second snapshot. A fault the library caused takes precedence, and the word check only
// reports when there was none.
template <typename Function>
std::string ObjectHost::Guarded(std::unique_ptr<CallFrame> frame, Function call) {
  uint32_t before[5];
  SnapshotSavedWords(before);
  frames_.push_back(std::move(frame));
  call(*frames_.back());
  std::string fault = std::move(frames_.back()->fault);
  frames_.pop_back();
  uint32_t after[5];
  SnapshotSavedWords(after);
  if (fault.empty() && std::memcmp(before, after, sizeof before) != 0)
    fault = "the extension did not restore the run header's words around an event";
  return fault;
}

// ---------------------------------------------------------------------------------------------
// Creation, destruction, frames
// ---------------------------------------------------------------------------------------------

bool ObjectHost::Create(std::string& error) {
  // A second Create would overwrite the live block.
  if (runData_) {
    error = "the object already exists";
    return false;
  }
  if (!infos_.actions || !infos_.conditions || !infos_.expressions) {
    error = "the extension gave no routine tables";
    return false;
  }
  auto* editData = reinterpret_cast<EDITDATA*>(process_.editData());
  const short size = api_.getRunObjectDataSize(&runHeader_->header, editData);
  // The block must at least hold the object header that the host fills in through header().
  if (size < static_cast<short>(sizeof(ObjectHeader))) {
    error = "the extension asked for a run-time block of " + std::to_string(size) + " bytes, less than the " +
            std::to_string(sizeof(ObjectHeader)) + "-byte object header";
    return false;
  }
  // Rounds up to whole 8-byte words, so 100 bytes become 13 words (104 bytes). RUNDATA is then
  // constructed in that zeroed, aligned storage.
  runDataStorage_.assign((static_cast<size_t>(size) + 7) / 8, 0);
  runData_ = new (runDataStorage_.data()) RUNDATA{};
  // rhPtr is set before CreateRunObject so that host routines called during creation can find this
  // host through Owner.
  header()->rhPtr = &runHeader_->header;
  header()->oeFlags = infos_.oeFlags;
  auto* createInfo =
      reinterpret_cast<CreateObjectInfo*>(reinterpret_cast<uint8_t*>(scratch_.data()) + 3 * kScratchSlot);
  short answer = 0;
  auto frame = std::make_unique<CallFrame>();
  std::string fault =
      Guarded(std::move(frame), [&](CallFrame&) { answer = api_.createRunObject(runData_, editData, createInfo); });
  if (!fault.empty() || answer != 0) {
    error = fault.empty() ? "CreateRunObject answered " + std::to_string(answer) : fault;
    // On failure the block is dropped without DestroyRunObject, and exists() answers false
    // afterwards.
    runData_ = nullptr;
    runDataStorage_.clear();
    return false;
  }
  return true;
}

void ObjectHost::Destroy() {
  if (!runData_) return;
  // Faults during DestroyRunObject are discarded; the object is gone either way.
  Guarded(std::make_unique<CallFrame>(), [&](CallFrame&) { api_.destroyRunObject(runData_, 0); });
  runData_ = nullptr;
  runDataStorage_.clear();
  textSpace_.clear();
}

CallOutcome ObjectHost::HandleFrame() {
  CallOutcome out;
  short answer = 0;
  out.error = Guarded(std::make_unique<CallFrame>(), [&](CallFrame&) { answer = api_.handleRunObject(runData_); });
  out.ok = out.error.empty();
  out.value = Value::Integer(answer);
  // Text buffers stay while an outer call is still running, because it may yet read a result from
  // them; the outermost call frees them all.
  if (frames_.empty()) textSpace_.clear();
  return out;
}

// ---------------------------------------------------------------------------------------------
// Calls of actions, conditions and expressions
// ---------------------------------------------------------------------------------------------

CallOutcome ObjectHost::CallAction(int number, const std::vector<HostArgument>& arguments) {
  return Call(FrameKind::Action, number, arguments);
}
CallOutcome ObjectHost::CallCondition(int number, const std::vector<HostArgument>& arguments) {
  return Call(FrameKind::Condition, number, arguments);
}
CallOutcome ObjectHost::CallExpression(int number, const std::vector<HostArgument>& arguments) {
  return Call(FrameKind::Expression, number, arguments);
}

CallOutcome ObjectHost::Call(FrameKind kind, int number, const std::vector<HostArgument>& arguments) {
  CallOutcome out;
  const std::string label = EntryLabel(static_cast<int>(kind), number);
  const EntryKind entryKind = kind == FrameKind::Action      ? EntryKind::Action
                              : kind == FrameKind::Condition ? EntryKind::Condition
                                                             : EntryKind::Expression;
  const CatalogEntry* entry = catalog_.At(entryKind, number);
  uint16_t count = 0;
  bool hasRoutine = false;
  switch (kind) {
    case FrameKind::Action:
      count = infos_.numActions;
      // A routine counts only if the number lies below the table's count and its slot is not null.
      hasRoutine = number >= 0 && number < count && infos_.actions[number];
      break;
    case FrameKind::Condition:
      count = infos_.numConditions;
      hasRoutine = number >= 0 && number < count && infos_.conditions[number];
      break;
    default:
      count = infos_.numExpressions;
      hasRoutine = number >= 0 && number < count && infos_.expressions[number];
      break;
  }
  if (!runData_ || !entry || !hasRoutine) {
    out.ok = false;
    // A missing catalog entry, an out-of-range number and a null slot all give the same message.
    out.error = !runData_ ? "there is no object" : "the extension's routine table has no slot for " + label;
    return out;
  }

  auto frame = std::make_unique<CallFrame>();
  frame->kind = kind;
  frame->number = number;
  frame->arguments = arguments;
  // Expressions get no records, since they read their arguments through ExpressionFirst and
  // ExpressionNext. Build fails only on an overlong text.
  if (kind != FrameKind::Expression && !frame->records.Build(arguments, entry->parameterCodes)) {
    out.ok = false;
    out.error = "a text parameter is longer than " + std::to_string(kMaxTextParameterUnits) + " UTF-16 units";
    return out;
  }

  ObjectHeader* h = header();
  // resultFlags is reset so that the flags read after the call are the ones this call set.
  h->eventNumber = static_cast<int16_t>(number);
  h->resultFlags = 0;
  HostWord result = 0;
  uint16_t flags = 0;
  out.error = Guarded(std::move(frame), [&](CallFrame& f) {
    // Points at the first record; ReadNextParameter moves it forward one record per read.
    h->currentParam = f.records.begin();
    HostWord first = 0, second = 0;
    // Actions and conditions get their first two parameters as the routine's arguments too.
    const size_t direct = kind == FrameKind::Expression ? 0 : 2;
    for (size_t i = 0; i < f.arguments.size() && i < direct; ++i) {
      const HostArgument& a = f.arguments[i];
      // A text argument is passed as a pointer to its text inside the records. A number is passed
      // as an integer, so a float argument arrives truncated.
      const HostWord word = a.type == ValueType::Text
                                ? reinterpret_cast<HostWord>(f.records.TextAt(static_cast<int>(i)))
                                : static_cast<HostWord>(ArgumentAsInteger(a));
      (i == 0 ? first : second) = word;
    }
    switch (kind) {
      case FrameKind::Action:
        CallLibrary("action routine", infos_.actions[number], runData_, first, second);
        break;
      case FrameKind::Condition:
        result = CallLibrary("condition routine", infos_.conditions[number], runData_, first, second);
        break;
      default:
        // The expression routine gets 0 as its only extra argument.
        result = CallLibrary("expression routine", infos_.expressions[number], runData_, 0);
        break;
    }
    flags = h->resultFlags;
    if (kind == FrameKind::Expression) {
      // Read the result while the text space is still held.
      const uint16_t declared = entry->flags;
      const bool text = (flags & ResultText) != 0;
      const bool real = (flags & ResultFloat) != 0;
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(flags));
      // Example: an entry declared ResultCodeText whose flags are 0 gives the fault "... returns
      // text but the result flags are 0x0000".
      if (declared == ResultCodeText && !text) {
        Fault(label + " returns text but the result flags are " + hex);
      } else if (declared == ResultCodeFloat && (!real || text)) {
        Fault(label + " returns a float but the result flags are " + hex);
      } else if (declared != ResultCodeText && declared != ResultCodeFloat && (text || real)) {
        Fault(label + " returns an integer but the result flags are " + hex);
      } else if (text) {
        std::string utf8;
        if (!ReadResultText(reinterpret_cast<const char16_t*>(result), utf8))
          Fault(label + " returned text that is not a terminated text in the host's text space");
        out.value = Value::Text(std::move(utf8));
      } else if (real) {
        // Only the low 32 bits of the answer are taken, as float bits.
        const auto bits = static_cast<uint32_t>(result);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        out.value = Value::Float(v);
      } else {
        out.value = Value::Integer(static_cast<int32_t>(static_cast<uint32_t>(result)));
      }
    }
  });
  // A condition's value is normalized to 1 or 0 even when the call faulted.
  if (kind == FrameKind::Condition) out.value = Value::Integer(result != 0 ? 1 : 0);
  if (frames_.empty()) textSpace_.clear();
  out.ok = out.error.empty();
  return out;
}

// Accepts a pointer only if it lies inside a text-space buffer on a unit boundary, and only if a
// zero unit follows before that buffer's end. Example: a buffer at S holding 'h', 'i', 0 read from
// S + 2 gives "i".
bool ObjectHost::ReadResultText(const char16_t* text, std::string& out) {
  if (!text) return false;
  const auto p = reinterpret_cast<uintptr_t>(text);
  for (const TextBuffer& buffer : textSpace_) {
    const auto start = reinterpret_cast<uintptr_t>(buffer.data.get());
    const uintptr_t end = start + buffer.units * sizeof(char16_t);
    if (p < start || p >= end || (p - start) % sizeof(char16_t) != 0) continue;
    const size_t first = (p - start) / sizeof(char16_t);
    for (size_t i = first; i < buffer.units; ++i) {
      if (buffer.data[i] == 0) {
        out = Utf16ToUtf8(std::u16string(buffer.data.get() + first, buffer.data.get() + i));
        return true;
      }
    }
    // The first buffer that contains the pointer decides; a text that runs to its end unterminated
    // is refused.
    return false;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Host routines
// ---------------------------------------------------------------------------------------------

HostWord HOSTSIM_STDCALL ObjectHost::NextParameter(ObjectHeader* object, HostWord kind, HostWord) {
  // Each of these entry points answers 0 when Owner rejects the header.
  ObjectHost* host = Owner(object);
  return host ? host->ReadNextParameter(kind) : 0;
}
HostWord HOSTSIM_STDCALL ObjectHost::ParameterValue(ObjectHeader* object, HostWord index, HostWord) {
  ObjectHost* host = Owner(object);
  return host ? host->ReadParameterValue(index) : 0;
}
HostWord HOSTSIM_STDCALL ObjectHost::ExpressionFirst(ObjectHeader* object, HostWord kind, HostWord) {
  ObjectHost* host = Owner(object);
  return host ? host->ReadExpressionParameter(kind, true) : 0;
}
HostWord HOSTSIM_STDCALL ObjectHost::ExpressionNext(ObjectHeader* object, HostWord kind, HostWord) {
  ObjectHost* host = Owner(object);
  return host ? host->ReadExpressionParameter(kind, false) : 0;
}
HostWord HOSTSIM_STDCALL ObjectHost::TextSpace(ObjectHeader* object, HostWord, HostWord bytes) {
  ObjectHost* host = Owner(object);
  return host ? host->AllocateTextSpace(bytes) : 0;
}
HostWord HOSTSIM_STDCALL ObjectHost::GenerateEvent(ObjectHeader* object, HostWord condition, HostWord) {
  ObjectHost* host = Owner(object);
  if (host) host->RaiseEvent(condition);
  return 0;
}
// Both debugger routines do nothing and answer 0.
HostWord HOSTSIM_STDCALL ObjectHost::DebuggerPassThrough(ObjectHeader*, HostWord, HostWord) {
  return 0;
}

HostWord ObjectHost::ReadNextParameter(HostWord kind) {
  CallFrame* frame = currentFrame();
  if (!frame || (frame->kind != FrameKind::Action && frame->kind != FrameKind::Condition)) {
    Fault("the extension read an action or condition parameter outside an action or condition call");
    return 0;
  }
  const std::string label = EntryLabel(static_cast<int>(frame->kind), frame->number);
  ObjectHeader* h = header();
  // currentParam must point exactly at a record start. A pointer past the last record, or one the
  // library moved elsewhere, gives -1.
  const int index = frame->records.RecordAt(h->currentParam);
  if (index < 0) {
    Fault("the extension read a parameter of " + label + " where there is none (it has " +
          std::to_string(frame->arguments.size()) + ")");
    return 0;
  }
  // The pointer advances before the kind check, so the next read finds the next record even if
  // this read faults.
  h->currentParam += frame->records.RecordSize(index);
  const HostArgument& a = frame->arguments[static_cast<size_t>(index)];
  const bool text = a.type == ValueType::Text;
  switch (kind) {
    case KindInteger:
      if (text) break;
      return static_cast<HostWord>(ArgumentAsInteger(a));
    case KindFloat:
      if (text) break;
      return static_cast<HostWord>(ArgumentFloatBits(a));
    case KindPointer:
      if (text) return reinterpret_cast<HostWord>(frame->records.TextAt(index));
      // A number parameter read as a pointer gives the start of its record, recomputed because
      // currentParam has already moved on.
      return reinterpret_cast<HostWord>(h->currentParam - frame->records.RecordSize(index));
    default:
      Fault("the extension asked for parameter kind " + std::to_string(kind) + " of " + label);
      return 0;
  }
  Fault("the extension read text parameter " + std::to_string(index + 1) + " of " + label + " as a number");
  return 0;
}

// Always answers float bits, converting integers, and leaves currentParam where it is.
HostWord ObjectHost::ReadParameterValue(HostWord index) {
  CallFrame* frame = currentFrame();
  if (!frame || (frame->kind != FrameKind::Action && frame->kind != FrameKind::Condition) || index < 0 ||
      static_cast<size_t>(index) >= frame->arguments.size() ||
      frame->arguments[static_cast<size_t>(index)].type == ValueType::Text) {
    Fault("the extension asked for the value of parameter " + std::to_string(index) +
          ", which is not a number parameter of the current call");
    return 0;
  }
  return static_cast<HostWord>(ArgumentFloatBits(frame->arguments[static_cast<size_t>(index)]));
}

HostWord ObjectHost::ReadExpressionParameter(HostWord kind, bool first) {
  CallFrame* frame = currentFrame();
  if (!frame || frame->kind != FrameKind::Expression) {
    Fault("the extension read an expression parameter outside an expression call");
    return 0;
  }
  const std::string label = EntryLabel(static_cast<int>(frame->kind), frame->number);
  // ExpressionFirst restarts at parameter 0, and ExpressionNext continues from the cursor.
  if (first) frame->expressionCursor = 0;
  if (frame->expressionCursor >= frame->arguments.size()) {
    Fault("the extension read more parameters of " + label + " than it has (" +
          std::to_string(frame->arguments.size()) + ")");
    return 0;
  }
  const size_t index = frame->expressionCursor++;
  const HostArgument& a = frame->arguments[index];
  const bool text = a.type == ValueType::Text;
  switch (kind) {
    case ExpressionInteger:
      if (!text) return static_cast<HostWord>(ArgumentAsInteger(a));
      break;
    case ExpressionFloat:
      if (!text) return static_cast<HostWord>(ArgumentFloatBits(a));
      break;
    case ExpressionText:
      // The pointer is into the frame's own copy of the arguments, which lives until Guarded pops
      // the frame.
      if (text) return reinterpret_cast<HostWord>(a.text.c_str());
      break;
    default:
      Fault("the extension asked for parameter kind " + std::to_string(kind) + " of " + label);
      return 0;
  }
  Fault("the extension read parameter " + std::to_string(index + 1) + " of " + label + " as " +
        (text ? "a number" : "text") + ", but it is " + (text ? "text" : "a number"));
  return 0;
}

HostWord ObjectHost::AllocateTextSpace(HostWord bytes) {
  // The check on bytes <= 0 also refuses negative requests, and the limit is 64 MiB.
  if (bytes <= 0 || bytes > kMaxTextSpaceBytes) {
    Fault("the extension asked for " + std::to_string(bytes) + " bytes of text space");
    return 0;
  }
  TextBuffer buffer;
  // An odd byte count rounds up, so 5 bytes become 3 units.
  buffer.units = static_cast<size_t>(bytes + 1) / 2;
  buffer.data = std::make_unique<char16_t[]>(buffer.units);
  // Not zero: a text copied without its terminator must not find one here by chance.
  for (size_t i = 0; i < buffer.units; ++i) buffer.data[i] = u'\xFFFF';
  const auto address = reinterpret_cast<HostWord>(buffer.data.get());
  textSpace_.push_back(std::move(buffer));
  return address;
}

void ObjectHost::RaiseEvent(HostWord condition) {
  if (condition < 0 || condition >= infos_.numConditions) {
    Fault("the extension raised condition #" + std::to_string(condition) + ", which it does not have");
    return;
  }
  RunHeader& rh = runHeader_->header;
  // The library must clear the flag byte before raising an event; if it has not, the event is
  // refused and no blocks run.
  if (rh.hostWords[kSavedFlagOffset] != 0) {
    Fault("the extension raised an event without clearing the run header's flag byte");
    return;
  }
  ObjectHeader* h = header();
  // The event's blocks may call the object's routines, which overwrite these header fields; they
  // are put back once RunEvents returns.
  uint8_t* const savedParam = h->currentParam;
  const int16_t savedNumber = h->eventNumber;
  const uint16_t savedFlags = h->resultFlags;
  // While the host runs events it uses these words for itself; the library restores them.
  for (size_t offset : kSavedWordOffsets) WriteHostWord32(&rh, offset, ReadHostWord32(&rh, offset) ^ kEventScramble);
  rh.hostWords[kSavedFlagOffset] = kFlagWhileRunning;
  // RunEvents may re-enter Call, which pushes new frames above the current one.
  events_.RunEvents(static_cast<int>(condition));
  h->currentParam = savedParam;
  h->eventNumber = savedNumber;
  h->resultFlags = savedFlags;
}

}  // namespace HostSim
