/*
 * Gives each FakeHost a process-wide registration, so the static routines in the run header can
 * find their host by comparing the object header they receive with each host's rundata. The
 * constructor builds a zeroed run header and routine table. Create builds the edit data through
 * the library, sets the XML property in it, and creates the run object from that block. Action,
 * Condition and the expression calls first use PrepareCall to write parameter records, then call
 * the library's routine table by id. The parameters are then served through Answer. RunEvents sets
 * the in-progress call state aside while onEvent runs.
 */
#include "support/fake_host.h"

#include "core/framework_state.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/block/stored_block_builder.h"
#include "support/test_support.h"
#include "support/stored_block_edits.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

using namespace Kestrune;
using Host::HostWord;

namespace QuilletTest {
namespace {
// Every living host; a routine call goes to the host whose object header it names (several
// objects may live at once, for example one saving a file and one loading it).
std::vector<FakeHost*>& LivingHosts() {
  // The list is a function-local static, so it exists before the first host registers and no
  // matter which translation unit builds a host first.
  static std::vector<FakeHost*> hosts;
  return hosts;
}

uint32_t KESTRUNE_HOSTCALL Version(mV*) {
  return 0x02050000u | 295;
}
// Every grid request answers 0.
HostWord KESTRUNE_HOSTCALL Request(mV*, int, void*, HostWord, HostWord, HostWord) {
  return 0;
}
int KESTRUNE_HOSTCALL ImageInformation(void*, uint16_t, uint8_t* record) {
  record[17] = 0;
  return 1;
}
int KESTRUNE_HOSTCALL ImageBank(void*) {
  return 0;
}
const Host::HostLibrary kLibrary{ImageInformation, ImageBank, nullptr};
}  // namespace

Host::mV* FakeHostDescriptor() {
  // All hosts, and Initialize, share this one descriptor, so the library sees a single address for
  // the whole process.
  static Host::mV descriptor{Version, Request, nullptr, nullptr, &kLibrary, nullptr, nullptr, nullptr};
  return &descriptor;
}

FakeHost::FakeHost() {
  Recorder::Instance().Install();
  // The library is initialised only while SDK is null, so later hosts reuse the first host's
  // state. A failure throws before the host registers, so no pointer to the failed host stays in
  // the list.
  if (!SDK && Initialize(FakeHostDescriptor(), 0) != 0) throw std::runtime_error("Initialize failed");
  LivingHosts().push_back(this);
  runHeader_ = std::make_unique<Host::RunHeader>();
  // Zeroing leaves every field not set below reading as zero or null.
  std::memset(runHeader_.get(), 0, sizeof(Host::RunHeader));
  // The slot signature carries no routine number, so each slot gets its own instantiation that
  // forwards its index to Routine.
  routines_[0] = &RoutineN<0>;
  routines_[1] = &RoutineN<1>;
  routines_[2] = &RoutineN<2>;
  routines_[3] = &RoutineN<3>;
  routines_[4] = &RoutineN<4>;
  routines_[5] = &RoutineN<5>;
  routines_[6] = &RoutineN<6>;
  routines_[7] = &RoutineN<7>;
  // Events come straight to their runner: a walk raises one per node and attribute.
  routines_[Host::RoutineGenerateEvent] = &EventRoutine;
  runHeader_->routines = routines_;
  runHeader_->application = &application_;
  runHeader_->descriptor = FakeHostDescriptor();
  runHeader_->objectInfoList = objectInfoList_;
  // Matches the two 146-byte entries of objectInfoList_.
  runHeader_->objectInfoCount = 2;
  rundata_.assign(Host::kRunDataSize, 0);
  // rhPtr links the object header to the run header, which is how the library reaches the routine
  // table.
  rundata()->rHo.rhPtr = runHeader_.get();
  // extension() derives its read offset from this same constant, so the two must agree.
  rundata()->rHo.oeFlags = Host::kObjectOeFlags;
}

FakeHost::FakeHost(const std::string& xml) : FakeHost() {
  Create(xml);
}

FakeHost::~FakeHost() {
  // The run object is destroyed while this host is still registered, so routine calls made during
  // destruction still find it.
  if (HasObject()) Destroy();
  std::vector<FakeHost*>& hosts = LivingHosts();
  hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
}

::Extension* FakeHost::extension() const {
  auto* rd = reinterpret_cast<const Host::RUNDATA*>(rundata_.data());
  // Null until CreateRunObject stores the Extension's pointer.
  return static_cast<::Extension*>(Host::ReadExtensionPointer(rd, Host::ExtensionPointerOffset(Host::kObjectOeFlags)));
}

void FakeHost::Create(const std::string& xml) {
  RunObjectInfos infos{};
  GetRunObjectInfos(FakeHostDescriptor(), &infos);
  editData_.assign(infos.editDataSize, 0);
  uint32_t size = infos.editDataSize;
  // The block's first four bytes hold its own size, in native byte order.
  std::memcpy(editData_.data(), &size, 4);
  if (CreateObject(FakeHostDescriptor(), nullptr, reinterpret_cast<EDITDATA*>(editData_.data())) != 0)
    throw std::runtime_error("CreateObject failed");
  Properties::BuiltBlock block =
      QuilletTest::WithValueOf(editData_.data(), editData_.size(), "XML", std::vector<uint8_t>(xml.begin(), xml.end()));
  if (block.status != Properties::BuildStatus::Ok) throw std::runtime_error("cannot write the XML property");
  editData_ = block.bytes;
  // Text pointers handed out earlier become invalid here.
  texts_.clear();
  CreateRunObject(rundata(), reinterpret_cast<EDITDATA*>(editData_.data()), nullptr);
}

void FakeHost::Destroy() {
  DestroyRunObject(rundata(), 0);
}

HostWord FakeHost::ValueOf(const Param& p) {
  switch (p.kind) {
    case Param::Kind::Integer:
      return p.integer;
    case Param::Kind::Float: {
      uint32_t bits;
      // A float travels as its bit pattern in the word, so 1.0f is passed as 0x3F800000.
      std::memcpy(&bits, &p.number, 4);
      return static_cast<HostWord>(bits);
    }
    case Param::Kind::Text:
      texts_.push_back(p.text);
      // A deque keeps the addresses of its existing elements on push_back, so earlier text
      // pointers stay valid as more are added.
      return reinterpret_cast<HostWord>(texts_.back().c_str());
    case Param::Kind::NullText:
      return 0;
  }
  return 0;
}

void FakeHost::PrepareCall(int id, const std::vector<Param>& params) {
  callParams_ = params;
  nextParam_ = 0;
  // Parameter records: 16-bit size, 16-bit code, a 32-bit value (the code does not matter to
  // the object beyond object and direction parameters).
  records_.assign(params.size() * 8 + 8, 0);
  for (size_t i = 0; i < params.size(); ++i) {
    uint16_t size = 8;
    int16_t code = params[i].kind == Param::Kind::Integer ? 22 : 45;
    std::memcpy(&records_[i * 8], &size, 2);
    std::memcpy(&records_[i * 8 + 2], &code, 2);
  }
  // The pointer starts at record 0; the next-parameter answer moves it forward.
  rundata()->rHo.currentParam = records_.data();
  rundata()->rHo.eventNumber = static_cast<int16_t>(id);
}

void FakeHost::Action(int id, const std::vector<Param>& params) {
  PrepareCall(id, params);
  HostWord first = params.size() > 0 ? ValueOf(params[0]) : 0;
  HostWord second = params.size() > 1 ? ValueOf(params[1]) : 0;
  // at() throws std::out_of_range for an id past the end of the table.
  SDK->actions.routines.at(static_cast<size_t>(id))(rundata(), first, second);
}

long FakeHost::Condition(int id, const std::vector<Param>& params) {
  PrepareCall(id, params);
  HostWord first = params.size() > 0 ? ValueOf(params[0]) : 0;
  HostWord second = params.size() > 1 ? ValueOf(params[1]) : 0;
  return static_cast<long>(SDK->conditions.routines.at(static_cast<size_t>(id))(rundata(), first, second));
}

int32_t FakeHost::IntExpression(int id, const std::vector<Param>& args) {
  PrepareCall(id, args);
  // Cleared beforehand, so lastResultFlags shows only what this expression set. The arguments
  // reach the routine through the expression-parameter routines, not through its second argument.
  rundata()->rHo.resultFlags = 0;
  HostWord r = SDK->expressions.routines.at(static_cast<size_t>(id))(rundata(), 0);
  lastResultFlags = rundata()->rHo.resultFlags;
  return static_cast<int32_t>(r);
}

float FakeHost::FloatExpression(int id, const std::vector<Param>& args) {
  // The result word's low 32 bits are read back as a float.
  uint32_t bits = static_cast<uint32_t>(IntExpression(id, args));
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

std::u16string FakeHost::TextExpression(int id, const std::vector<Param>& args) {
  PrepareCall(id, args);
  rundata()->rHo.resultFlags = 0;
  HostWord r = SDK->expressions.routines.at(static_cast<size_t>(id))(rundata(), 0);
  lastResultFlags = rundata()->rHo.resultFlags;
  const auto* text = reinterpret_cast<const char16_t*>(r);
  // A null result becomes "<null>", so a test can compare it instead of crashing.
  return text ? std::u16string(text) : std::u16string(u"<null>");
}

std::string FakeHost::Text8Expression(int id, const std::vector<Param>& args) {
  return U8(TextExpression(id, args));
}

short FakeHost::Frame() {
  return HandleRunObject(rundata());
}

FakeHost* FakeHost::HostOf(const Host::ObjectHeader* object) {
  // Matches by the address of rHo inside each host's rundata, one host after another.
  for (FakeHost* host : LivingHosts())
    if (&host->rundata()->rHo == object) return host;
  return nullptr;
}

HostWord FakeHost::Routine(int number, Host::ObjectHeader* object, HostWord a, HostWord b) {
  FakeHost* host = HostOf(object);
  // A header that belongs to no living host gets 0.
  return host ? host->Answer(number, a, b) : 0;
}

HostWord FakeHost::EventRoutine(Host::ObjectHeader* object, HostWord condition, HostWord) {
  if (FakeHost* host = HostOf(object)) host->RunEvents(static_cast<int>(condition));
  return 0;
}

HostWord FakeHost::Answer(int number, HostWord a, HostWord b) {
  switch (number) {
    case Host::RoutineNextParameter: {
      // The count includes calls made after the parameters have run out.
      ++nextParameterCalls;
      if (nextParam_ >= callParams_.size()) return 0;
      // The pointer is computed before the increment: returning parameter 0 moves it to offset 8,
      // which is record 1. The last of n parameters moves it to offset 8n, the extra zeroed
      // record, which keeps it in bounds.
      rundata()->rHo.currentParam = records_.data() + 8 * (nextParam_ + 1);
      return ValueOf(callParams_[nextParam_++]);
    }
    case Host::RoutineParameterValue:
      // Reads by index, out of range gives 0, and the next-parameter position does not move.
      return static_cast<size_t>(a) < callParams_.size() ? ValueOf(callParams_[static_cast<size_t>(a)]) : 0;
    case Host::RoutineExpressionFirst:
    case Host::RoutineExpressionNext:
      // Like the host, the answer is the next parameter in the expression, not the one the
      // index names; only the first-parameter routine goes back to the start.
      if (number == Host::RoutineExpressionFirst) expressionReadPosition_ = 0;
      // The position starts at SIZE_MAX, so a Next call with no First before it answers 0.
      return expressionReadPosition_ < callParams_.size() ? ValueOf(callParams_[expressionReadPosition_++]) : 0;
    case Host::RoutineTextSpace: {
      // With 64 buffers, the 65th request reuses the first one. Buffers grow to the requested b
      // bytes and never shrink, so once they are warm no allocation happens.
      std::vector<uint8_t>& buffer = textSpace_[nextTextSpace_++ % textSpace_.size()];
      if (buffer.size() < static_cast<size_t>(b)) buffer.resize(static_cast<size_t>(b));
      return reinterpret_cast<HostWord>(buffer.data());
    }
    default:
      return 0;
  }
}

// Events may run further calls; the parameters of the call in progress wait aside meanwhile.
// They are moved, not copied: an event costs this host no allocation (a walk raises one per node,
// and its benchmark measures the walk), and the records that the object's current-parameter
// pointer points into keep their address. An operation called directly has none to set aside.
void FakeHost::RunEvents(int condition) {
  if (!onEvent) return;
  const size_t savedNext = nextParam_;
  const int16_t savedNumber = rundata()->rHo.eventNumber;
  if (callParams_.empty() && records_.empty()) {
    // The leftovers of calls the event made itself are cleared, so the host returns to having no
    // call in progress.
    onEvent(condition);
    callParams_.clear();
    records_.clear();
  } else {
    std::vector<Param> saved = std::move(callParams_);
    std::vector<uint8_t> savedRecords = std::move(records_);
    // A moved-from vector's contents are unspecified, so they are emptied explicitly before the
    // event runs.
    callParams_.clear();
    records_.clear();
    onEvent(condition);
    callParams_ = std::move(saved);
    records_ = std::move(savedRecords);
  }
  // The interrupted call continues at the parameter and entry number it had before the event.
  nextParam_ = savedNext;
  rundata()->rHo.eventNumber = savedNumber;
}

}  // namespace QuilletTest
