// Tests of quillet-host's side of the host interface without the real extension: a fake
// extension, written here as plain routine tables, calls the host's routines correctly or breaks
// the host contract on purpose, and the host must hand over parameters where the library looks
// for them, read results back, run events, and report every contract fault as the call's error.
// Also: the host descriptor's answers, the parameter records, the sink's lines and its exit
// status 3, and the command line.
#include "host/host_requests.h"
#include "hostsim/command_line.h"
#include "hostsim/runtime/host_process.h"
#include "hostsim/runtime/host_sink.h"
#include "hostsim/runtime/object_host.h"
#include "hostsim/runtime/parameter_records.h"
#include "tools/common/message_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace HostSim;
using namespace Kestrune::Host;

// ---------------------------------------------------------------------------------------------
// A fake extension
// ---------------------------------------------------------------------------------------------

struct FakeState {
  // Tests read these fields after the call. The fixture resets the whole struct before each test
  // because it is one global shared by every fake routine. runDataSize starts at kRunDataSize, and
  // the Create test lowers it to 10 to get a block smaller than the object header.
  short runDataSize = static_cast<short>(kRunDataSize);
  // What action 0 saw.
  std::u16string firstText;
  // The raw second argument word. For a number parameter the host passes the integer form, so
  // 2.75f arrives as 2.
  HostWord second = 0;
  // The size and catalog code of each of the two parameter records. Each is read while
  // currentParam still points at that record.
  uint16_t recordSizes[2] = {};
  int16_t recordCodes[2] = {};
  // The second parameter read again through the parameter-value routine as float bits. The test
  // expects 2.75f here, while the argument word is cut to 2.
  float secondAsFloat = 0;
  // What action 1 read.
  std::u16string readText;
  // The text record is read as a pointer, -7.9f as an integer (-7) and Integer(3) as a float
  // (3.0). This shows the host converting numbers in both directions when the kind asks for it.
  int32_t readInteger = 0;
  float readFloat = 0;
} fake;

// Calls the host as an extension would: through the routine table stored in the run header that
// the object's header points to. routine indexes the table, and a and b are the two argument
// words.
HostWord CallRoutine(RUNDATA* rd, int routine, HostWord a, HostWord b) {
  return rd->rHo.rhPtr->routines[routine](&rd->rHo, a, b);
}
// Host routines return floats as bit patterns in an integer word. memcpy copies the low 32 bits
// into a float without breaking aliasing rules.
float FloatFromBits(HostWord word) {
  const auto bits = static_cast<uint32_t>(word);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
// The inverse of FloatFromBits: puts a float's bit pattern in a word so an expression can return
// it.
HostWord BitsFromFloat(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return static_cast<HostWord>(bits);
}
// Asks the host for text space with room for the text plus one terminator unit, e.g. "open" gives
// (4 + 1) * 2 = 10 bytes. Returns 0 if the host gives none. With terminate false the last unit
// stays unwritten, which is how TextWithoutTerminator returns an open string.
HostWord CopyToTextSpace(RUNDATA* rd, const std::u16string& text, bool terminate) {
  auto* space = reinterpret_cast<char16_t*>(
      CallRoutine(rd, RoutineTextSpace, 0, static_cast<HostWord>((text.size() + 1) * sizeof(char16_t))));
  if (!space) return 0;
  std::memcpy(space, text.data(), text.size() * sizeof(char16_t));
  if (terminate) space[text.size()] = 0;
  return reinterpret_cast<HostWord>(space);
}
// Raises a condition the way the framework does: saves the host's words and flag, clears the
// flag, calls the host, restores them (unless told not to).
void Raise(RUNDATA* rd, HostWord condition, bool clearFlag, bool restore) {
  RunHeader* rh = rd->rHo.rhPtr;
  uint32_t words[4];
  // The four 32-bit words and the flag byte are saved before the call. The host checks them around
  // each event it runs.
  for (int i = 0; i < 4; ++i) words[i] = ReadHostWord32(rh, kSavedWordOffsets[i]);
  const uint8_t flag = rh->hostWords[kSavedFlagOffset];
  // Leaving the flag set is the fault action 4 commits. The host must report it as raising an
  // event without clearing the flag byte.
  if (clearFlag) rh->hostWords[kSavedFlagOffset] = 0;
  CallRoutine(rd, RoutineGenerateEvent, condition, 0);
  // Returning here leaves the flag cleared and the words as the call left them. The host must
  // report this as not restoring the words (action 5).
  if (!restore) return;
  rh->hostWords[kSavedFlagOffset] = flag;
  for (int i = 0; i < 4; ++i) WriteHostWord32(rh, kSavedWordOffsets[i], words[i]);
}

// Action 0 (text, number): reads both from its arguments, walks the records, asks the float.
short KESTRUNE_HOSTCALL TwoParameterAction(RUNDATA* rd, HostWord first, HostWord second) {
  // The first argument word is a pointer to a terminated UTF-16 text in the host's memory.
  fake.firstText = reinterpret_cast<const char16_t*>(first);
  fake.second = second;
  for (int i = 0; i < 2; ++i) {
    // Each record starts with its byte size, and the short at index 1 holds the catalog's
    // parameter code. Adding the size to currentParam reaches the next record, which is how the
    // library walks them.
    fake.recordSizes[i] = EventParamSize(rd->rHo.currentParam);
    fake.recordCodes[i] = EventParamShort(rd->rHo.currentParam, 1);
    // Only the second record is a number, so the parameter-value routine is asked while
    // currentParam points at it.
    if (i == 1) fake.secondAsFloat = FloatFromBits(CallRoutine(rd, RoutineParameterValue, 1, 0));
    // The pointer is advanced only after the record is read, so both reads at i == 1 see the
    // second record.
    rd->rHo.currentParam += fake.recordSizes[i];
  }
  return 0;
}
// Action 1 (text, number, number): reads all three through the next-parameter routine, then
// one more, which does not exist.
short KESTRUNE_HOSTCALL ThreeParameterAction(RUNDATA* rd, HostWord, HostWord) {
  // Each next-parameter call consumes one record in order, and its kind says how to read it. The
  // fourth call below finds no record. The host must fail the whole action for this even though
  // the action returns 0.
  fake.readText = reinterpret_cast<const char16_t*>(CallRoutine(rd, RoutineNextParameter, KindPointer, 0));
  fake.readInteger = static_cast<int32_t>(CallRoutine(rd, RoutineNextParameter, KindInteger, 0));
  fake.readFloat = FloatFromBits(CallRoutine(rd, RoutineNextParameter, KindFloat, 0));
  CallRoutine(rd, RoutineNextParameter, KindInteger, 0);
  return 0;
}
// Action 2 (text): reads its text parameter as an integer.
short KESTRUNE_HOSTCALL TextAsNumberAction(RUNDATA* rd, HostWord, HostWord) {
  // Action 2's only parameter is text, so reading it as KindInteger is the contract fault the test
  // expects to be named.
  CallRoutine(rd, RoutineNextParameter, KindInteger, 0);
  return 0;
}
// Raises condition 1 exactly as the framework does. Action 3 uses this to check that events run
// inside the call.
short KESTRUNE_HOSTCALL RaiseProperly(RUNDATA* rd, HostWord, HostWord) {
  Raise(rd, 1, true, true);
  return 0;
}
// Keeps the words but skips clearing the flag.
short KESTRUNE_HOSTCALL RaiseWithoutClearingFlag(RUNDATA* rd, HostWord, HostWord) {
  Raise(rd, 1, false, true);
  return 0;
}
// Clears the flag but never puts the saved state back.
short KESTRUNE_HOSTCALL RaiseWithoutRestoring(RUNDATA* rd, HostWord, HostWord) {
  Raise(rd, 1, true, false);
  return 0;
}
// Condition 9 does not exist: the fixture's catalog and tables have only conditions 0 and 1.
short KESTRUNE_HOSTCALL RaiseUnknownCondition(RUNDATA* rd, HostWord, HostWord) {
  Raise(rd, 9, true, true);
  return 0;
}

// Condition 0 always answers false.
HostWord KESTRUNE_HOSTCALL AnswerFalse(RUNDATA*, HostWord, HostWord) {
  return 0;
}
// Condition 1 answers its first argument, so the nested CallCondition(1, {Number(1)}) in EventLog
// yields 1.
HostWord KESTRUNE_HOSTCALL AnswerFirst(RUNDATA*, HostWord first, HostWord) {
  return first;
}

// Expression 0 (text) -> text: the parameter with "!" appended, in text space.
HostWord KESTRUNE_HOSTCALL Exclaim(RUNDATA* rd, HostWord) {
  // Reads the first expression parameter as text and sets ResultText so the host reads the
  // returned word as text. It returns a terminated copy in text space, the only place the host
  // accepts text results.
  std::u16string text = reinterpret_cast<const char16_t*>(CallRoutine(rd, RoutineExpressionFirst, ExpressionText, 0));
  rd->rHo.resultFlags |= ResultText;
  return CopyToTextSpace(rd, text + u"!", true);
}
// Expression 1 (number) -> float: the parameter read as a float, times 1.5.
HostWord KESTRUNE_HOSTCALL OneAndAHalfTimes(RUNDATA* rd, HostWord) {
  // The test passes Integer(3), so the host must hand over 3.0 and the result is 4.5.
  const float v = FloatFromBits(CallRoutine(rd, RoutineExpressionFirst, ExpressionFloat, 0));
  rd->rHo.resultFlags |= ResultFloat;
  return BitsFromFloat(v * 1.5f);
}
// Expression 2 (number, number) -> integer: the sum of both, read as integers.
HostWord KESTRUNE_HOSTCALL Sum(RUNDATA* rd, HostWord) {
  // The first parameter comes from the first-parameter routine and the second from the
  // next-parameter routine. With -40 and 2.9f the float is cut to 2, giving -38. No result flag is
  // set, and the host accepts that for an integer result.
  const HostWord a = CallRoutine(rd, RoutineExpressionFirst, ExpressionInteger, 0);
  const HostWord b = CallRoutine(rd, RoutineExpressionNext, ExpressionInteger, 1);
  return a + b;
}
// kStaticText is terminated but lives outside the host's text space. Expression 3 returns it, and
// the host must refuse it.
const char16_t kStaticText[] = u"static";
HostWord KESTRUNE_HOSTCALL TextOutsideTextSpace(RUNDATA* rd, HostWord) {
  rd->rHo.resultFlags |= ResultText;
  return reinterpret_cast<HostWord>(kStaticText);
}
// The text sits in text space but has no terminator, so the host must refuse it like expression 3.
HostWord KESTRUNE_HOSTCALL TextWithoutTerminator(RUNDATA* rd, HostWord) {
  rd->rHo.resultFlags |= ResultText;
  return CopyToTextSpace(rd, u"open", false);
}
// Returns valid text but never sets ResultText. The host must report the flags as 0x0000.
HostWord KESTRUNE_HOSTCALL TextWithoutFlag(RUNDATA* rd, HostWord) {
  return CopyToTextSpace(rd, u"x", true);
}
// Expression 6's only parameter is a number in the catalog, so reading it as text is the fault.
HostWord KESTRUNE_HOSTCALL NumberReadAsText(RUNDATA* rd, HostWord) {
  CallRoutine(rd, RoutineExpressionFirst, ExpressionText, 0);
  return 0;
}
// Expression 7 has one parameter, so the second read is one more than it has.
HostWord KESTRUNE_HOSTCALL ReadsTooMany(RUNDATA* rd, HostWord) {
  CallRoutine(rd, RoutineExpressionFirst, ExpressionInteger, 0);
  CallRoutine(rd, RoutineExpressionNext, ExpressionInteger, 1);
  return 0;
}

// Each table's index is the entry number the catalog and ObjectHost calls use. The trailing
// nullptr is excluded by the counts the fixture sets (7, 2, 8).
ActionRoutine fakeActions[] = {TwoParameterAction,       ThreeParameterAction,  TextAsNumberAction,    RaiseProperly,
                               RaiseWithoutClearingFlag, RaiseWithoutRestoring, RaiseUnknownCondition, nullptr};
ConditionRoutine fakeConditions[] = {AnswerFalse, AnswerFirst, nullptr};
ExpressionRoutine fakeExpressions[] = {
    Exclaim,          OneAndAHalfTimes, Sum,    TextOutsideTextSpace, TextWithoutTerminator, TextWithoutFlag,
    NumberReadAsText, ReadsTooMany,     nullptr};

// Reports fake.runDataSize as the size of the run-time block, so a test can change it before
// Create.
short KESTRUNE_HOSTCALL FakeDataSize(RunHeader*, EDITDATA*) {
  return fake.runDataSize;
}
// Creation and destruction do nothing and report success, so every failure the tests see comes
// from the host's own checks.
short KESTRUNE_HOSTCALL FakeCreate(RUNDATA*, EDITDATA*, CreateObjectInfo*) {
  return 0;
}
short KESTRUNE_HOSTCALL FakeDestroy(RUNDATA*, long) {
  return 0;
}
// Raises condition 1 whenever the host handles the object. This is how HandleFrame produces the
// second event in the event test.
short KESTRUNE_HOSTCALL FakeHandle(RUNDATA* rd) {
  Raise(rd, 1, true, true);
  return 0;
}

// Builds a catalog entry with information, codes and flags but no names. These tests address
// entries only by number.
CatalogEntry Entry(int number, std::vector<uint16_t> codes, uint16_t flags = 0) {
  CatalogEntry e;
  e.number = number;
  e.parameterCodes = std::move(codes);
  e.flags = flags;
  e.hasInfo = true;
  return e;
}

// Records the events the object raises; optionally asks condition 1 inside each.
struct EventLog : EventRunner {
  std::vector<int> raised;
  ObjectHost* host = nullptr;
  CallOutcome nested;
  // Logs the condition. When host is set, it calls condition 1 from inside the event to show the
  // host accepts a call back into the object while an action is still running. The outcome is kept
  // in nested.
  void RunEvents(int condition) override {
    raised.push_back(condition);
    if (host) nested = host->CallCondition(1, {Number(1)});
  }
  // Sets only integer and leaves type at HostArgument's default. Integer() relies on this too.
  static HostArgument Number(int32_t v) {
    HostArgument a;
    a.integer = v;
    return a;
  }
};

HostArgument Text(const std::u16string& text) {
  HostArgument a;
  a.type = ValueType::Text;
  a.text = text;
  return a;
}
HostArgument Integer(int32_t v) {
  return EventLog::Number(v);
}
HostArgument Float(float v) {
  HostArgument a;
  a.type = ValueType::Float;
  a.real = v;
  return a;
}

class HostsimObjectHost : public ::testing::Test {
 protected:
  // Wires the fake routines and tables into the structures ObjectHost reads. Clearing fake here
  // keeps one test's values from leaking into the next.
  HostsimObjectHost() : process(HostMode::App) {
    fake = FakeState{};
    api.getRunObjectDataSize = FakeDataSize;
    api.createRunObject = FakeCreate;
    api.destroyRunObject = FakeDestroy;
    api.handleRunObject = FakeHandle;
    infos.actions = fakeActions;
    infos.conditions = fakeConditions;
    infos.expressions = fakeExpressions;
    // Each count must match the non-null entries of its table above, or the host would index past
    // the routines.
    infos.numActions = 7;
    infos.numConditions = 2;
    infos.numExpressions = 8;
    infos.oeFlags = kObjectOeFlags;
    // Actions 0 to 2 carry the parameter codes their fake routines expect; actions 3 to 6 take
    // none. Condition 1 takes one number. Each expression's result code matches what its fake
    // routine returns.
    catalog.actions = {Entry(0, {45, 22}), Entry(1, {45, 22, 22}), Entry(2, {45}), Entry(3, {}),
                       Entry(4, {}),       Entry(5, {}),           Entry(6, {})};
    catalog.conditions = {Entry(0, {}, 0x220), Entry(1, {22}, 0)};
    catalog.expressions = {Entry(0, {3}, ResultCodeText),       Entry(1, {1}, ResultCodeFloat),
                           Entry(2, {1, 1}, ResultCodeInteger), Entry(3, {}, ResultCodeText),
                           Entry(4, {}, ResultCodeText),        Entry(5, {}, ResultCodeText),
                           Entry(6, {1}, ResultCodeInteger),    Entry(7, {1}, ResultCodeInteger)};
  }
  ExtensionApi api;
  HostProcess process;
  RunObjectInfos infos{};
  Catalog catalog;
  EventLog events;
};

TEST_F(HostsimObjectHost, AtMostTwoParametersComeAsArgumentsAndRecords) {
  ObjectHost host(api, process, infos, catalog, events);
  std::string error;
  ASSERT_TRUE(host.Create(error)) << error;
  // Both parameters come as the two argument words and also as records.
  const CallOutcome out = host.CallAction(0, {Text(u"h\u00e9llo \U0001F600"), Float(2.75f)});
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(fake.firstText, u"h\u00e9llo \U0001F600");
  EXPECT_EQ(fake.second, 2);  // the number as an integer, cut toward zero
  EXPECT_EQ(fake.secondAsFloat, 2.75f);
  EXPECT_EQ(fake.recordCodes[0], 45);
  EXPECT_EQ(fake.recordCodes[1], 22);
  EXPECT_EQ(fake.recordSizes[0] % 4, 0);
  EXPECT_GE(fake.recordSizes[0], 4 + 2 * (fake.firstText.size() + 1));
  host.Destroy();
}

TEST_F(HostsimObjectHost, MoreParametersComeThroughTheNextParameterRoutine) {
  ObjectHost host(api, process, infos, catalog, events);
  std::string error;
  ASSERT_TRUE(host.Create(error)) << error;
  // Action 1 has three parameters, more than the two argument words, so they are read only through
  // the next-parameter routine.
  const CallOutcome out = host.CallAction(1, {Text(u"name"), Float(-7.9f), Integer(3)});
  EXPECT_EQ(fake.readText, u"name");
  EXPECT_EQ(fake.readInteger, -7);
  EXPECT_EQ(fake.readFloat, 3.0f);
  // The fourth read finds no record.
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.error, "the extension read a parameter of action #1 where there is none (it has 3)");

  // The same host is called again after a failed call, so a fault must not leave it unusable.
  const CallOutcome wrongKind = host.CallAction(2, {Text(u"t")});
  EXPECT_FALSE(wrongKind.ok);
  EXPECT_EQ(wrongKind.error, "the extension read text parameter 1 of action #2 as a number");
  host.Destroy();
}

TEST_F(HostsimObjectHost, ExpressionsTakeParametersAndHandResultsBack) {
  ObjectHost host(api, process, infos, catalog, events);
  std::string error;
  ASSERT_TRUE(host.Create(error)) << error;
  // The host converts the UTF-16 result to UTF-8 in value.text, including the pair for the
  // character beyond the basic plane.
  CallOutcome text = host.CallExpression(0, {Text(u"caf\u00e9 \U0001F600")});
  ASSERT_TRUE(text.ok) << text.error;
  EXPECT_EQ(text.value.type, ValueType::Text);
  EXPECT_EQ(text.value.text, "caf\xC3\xA9 \xF0\x9F\x98\x80!");

  CallOutcome real = host.CallExpression(1, {Integer(3)});
  ASSERT_TRUE(real.ok) << real.error;
  EXPECT_EQ(real.value.type, ValueType::Float);
  EXPECT_EQ(real.value.real, 4.5f);

  // A float argument to an integer-read parameter is cut toward zero: -40 + 2 = -38.
  CallOutcome sum = host.CallExpression(2, {Integer(-40), Float(2.9f)});
  ASSERT_TRUE(sum.ok) << sum.error;
  EXPECT_EQ(sum.value.type, ValueType::Integer);
  EXPECT_EQ(sum.value.integer, -38);
  host.Destroy();
}

TEST_F(HostsimObjectHost, ExpressionFaultsAreTheCallsError) {
  struct Case {
    int number;
    std::vector<HostArgument> arguments;
    const char* error;
  } cases[] = {
      {3, {}, "expression #3 returned text that is not a terminated text in the host's text space"},
      {4, {}, "expression #4 returned text that is not a terminated text in the host's text space"},
      {5, {}, "expression #5 returns text but the result flags are 0x0000"},
      {6, {Integer(1)}, "the extension read parameter 1 of expression #6 as text, but it is a number"},
      {7, {Integer(1)}, "the extension read more parameters of expression #7 than it has (1)"},
  };
  ObjectHost host(api, process, infos, catalog, events);
  std::string error;
  ASSERT_TRUE(host.Create(error)) << error;
  // One host serves all cases, so each fault must end only its own call.
  for (const Case& c : cases) {
    const CallOutcome out = host.CallExpression(c.number, c.arguments);
    EXPECT_FALSE(out.ok) << c.number;
    EXPECT_EQ(out.error, c.error);
  }
  host.Destroy();
}

TEST_F(HostsimObjectHost, EventsRunInsideTheCallAndMayCallTheObjectAgain) {
  ObjectHost host(api, process, infos, catalog, events);
  // Set before the action so that EventLog makes the nested condition call while action 3 is still
  // inside Raise.
  events.host = &host;
  std::string error;
  ASSERT_TRUE(host.Create(error)) << error;
  const CallOutcome out = host.CallAction(3, {});
  ASSERT_TRUE(out.ok) << out.error;
  ASSERT_EQ(events.raised, std::vector<int>{1});
  ASSERT_TRUE(events.nested.ok) << events.nested.error;
  EXPECT_EQ(events.nested.value.integer, 1);

  // HandleFrame runs FakeHandle, which raises condition 1 a second time.
  const CallOutcome frame = host.HandleFrame();
  EXPECT_TRUE(frame.ok) << frame.error;
  EXPECT_EQ(events.raised, (std::vector<int>{1, 1}));
  host.Destroy();
}

TEST_F(HostsimObjectHost, EventFaultsAreTheCallsError) {
  struct Case {
    int action;
    const char* error;
  } cases[] = {
      {4, "the extension raised an event without clearing the run header's flag byte"},
      {5, "the extension did not restore the run header's words around an event"},
      {6, "the extension raised condition #9, which it does not have"},
  };
  // A fresh host for each case keeps a broken flag or words from one fault from showing up in the
  // next.
  for (const Case& c : cases) {
    ObjectHost host(api, process, infos, catalog, events);
    std::string error;
    ASSERT_TRUE(host.Create(error)) << error;
    const CallOutcome out = host.CallAction(c.action, {});
    EXPECT_FALSE(out.ok) << c.action;
    EXPECT_EQ(out.error, c.error);
    host.Destroy();
  }
}

TEST_F(HostsimObjectHost, CreateRefusesABlockSmallerThanTheObjectHeader) {
  // Ten bytes is less than the object header, so Create must fail, leave no object and name the
  // size in its error.
  fake.runDataSize = 10;
  ObjectHost host(api, process, infos, catalog, events);
  std::string error;
  EXPECT_FALSE(host.Create(error));
  EXPECT_FALSE(host.exists());
  EXPECT_NE(error.find("run-time block of 10 bytes"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------------------------
// The host descriptor, the stored block and the parameter records
// ---------------------------------------------------------------------------------------------

TEST(HostsimProcess, DescriptorAnswersWhatTheLibraryAsks) {
  // App mode has no window and a quiet flag of 0. The test also checks the version word's upper
  // half and its low twelve bits.
  HostProcess app(HostMode::App);
  mV* mv = app.descriptor();
  EXPECT_EQ(mv->versionQuery(mv) >> 16, 0x0205u);
  EXPECT_GE(mv->versionQuery(mv) & 0xFFF, 254u);
  EXPECT_EQ(mv->window, nullptr);
  EXPECT_EQ(app.quietFlag(), 0);
  EXPECT_EQ(mv->request(mv, Kestrune::Host::kRequestUnicodeEditor, nullptr, 0, 0, 0), 1);
  EXPECT_EQ(mv->request(mv, Kestrune::Host::kRequestLargeObjectInfo, nullptr, 0, 0, 0), 0);
  // Filled with 0xAA so the test can tell that the host wrote byte 17. Image 1 gets an answer and
  // image 2 is refused.
  uint8_t record[32];
  std::memset(record, 0xAA, sizeof record);
  EXPECT_NE(mv->library->getImageInformation(nullptr, 1, record), 0);
  EXPECT_EQ(record[17], 0);
  EXPECT_EQ(mv->library->getImageInformation(nullptr, 2, record), 0);

  HostProcess editor(HostMode::Editor);
  EXPECT_NE(editor.descriptor()->window, nullptr);
  EXPECT_EQ(HostProcess(HostMode::Quiet).quietFlag(), 1);
}

TEST(HostsimProcess, ResizeRequestMovesOnlyTheCurrentBlockAndKeepsItsBytes) {
  HostProcess process(HostMode::App);
  mV* mv = process.descriptor();
  // The test expects the first byte of a new block to hold its size, 40 here and 100 after the
  // resize.
  uint8_t* block = process.NewEditData(40);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 40);
  block[30] = 0x5C;
  // The block is resized while being moved to a new size. Existing bytes are kept and new bytes
  // are zeroed, as block[30] and resized[99] show.
  auto* resized = reinterpret_cast<uint8_t*>(
      mv->request(mv, Kestrune::Host::kRequestResizeEditData, block, reinterpret_cast<HostWord>(block), 100, 0));
  ASSERT_NE(resized, nullptr);
  EXPECT_EQ(resized, process.editData());
  EXPECT_EQ(process.editDataSize(), 100u);
  EXPECT_EQ(resized[0], 100);
  EXPECT_EQ(resized[30], 0x5C);
  EXPECT_EQ(resized[99], 0);
  // A block the host did not hand out must be refused with 0 rather than resized.
  uint8_t foreign[64] = {};
  EXPECT_EQ(mv->request(mv, Kestrune::Host::kRequestResizeEditData, foreign, reinterpret_cast<HostWord>(foreign), 80, 0), 0);
}

// The host defines no request 20 (the open project is the `editApplication` field of mV): a
// library that sent it would get nothing from the real host, so the simulator ends the play.
TEST(HostsimProcessDeathTest, ARequestNumberTheHostDoesNotDefineEndsThePlay) {
  // Runs in a child process because the simulator ends the process with kExitFatal and this
  // message.
  EXPECT_EXIT(
      {
        HostProcess process(HostMode::App);
        mV* mv = process.descriptor();
        mv->request(mv, 20, nullptr, 0, 0, 0);
      },
      ::testing::ExitedWithCode(kExitFatal), "the extension sent request 20, which the host does not define");
}

TEST(HostsimParameterRecords, LayoutTheLibraryWalks) {
  ParameterRecords records;
  HostArgument text;
  text.type = ValueType::Text;
  text.text = u"abc";
  HostArgument number;
  number.integer = -5;
  // The two codes are stored in the records as given, and the text is held by ParameterRecords,
  // where TextAt reaches it.
  ASSERT_TRUE(records.Build({text, number}, {45, 22}));
  uint8_t* p = records.begin();
  EXPECT_EQ(EventParamSize(p), 12);  // 4 + 2 * 4, already a multiple of 4
  EXPECT_EQ(EventParamShort(p, 1), 45);
  EXPECT_EQ(std::u16string(records.TextAt(0)), u"abc");
  // RecordAt maps a pointer to its record index and gives -1 at the end, which is how the host
  // tells that a read found no record.
  EXPECT_EQ(records.RecordAt(p), 0);
  p += EventParamSize(p);
  EXPECT_EQ(records.RecordAt(p), 1);
  EXPECT_EQ(EventParamShort(p, 1), 22);
  EXPECT_EQ(EventParamInt(p), -5);
  p += EventParamSize(p);
  EXPECT_EQ(p, records.end());
  EXPECT_EQ(records.RecordAt(p), -1);

  // One unit over kMaxTextParameterUnits must be refused and exactly the limit accepted. At the
  // limit the record still fits a size of at most 0xFFFC.
  HostArgument huge;
  huge.type = ValueType::Text;
  huge.text.assign(kMaxTextParameterUnits + 1, u'x');
  EXPECT_FALSE(records.Build({huge}, {45}));
  huge.text.pop_back();
  EXPECT_TRUE(records.Build({huge}, {45}));
  EXPECT_LE(EventParamSize(records.begin()), 0xFFFC);
}

TEST(HostsimParameterRecords, NumbersConvertWithoutOverflow) {
  struct Case {
    float value;
    int32_t integer;
  } cases[] = {{2.9f, 2},
               {-2.9f, -2},
               {1e10f, std::numeric_limits<int32_t>::max()},
               {-1e10f, std::numeric_limits<int32_t>::min()},
               {std::nanf(""), 0}};
  for (const Case& c : cases) {
    HostArgument a;
    a.type = ValueType::Float;
    a.real = c.value;
    EXPECT_EQ(ArgumentAsInteger(a), c.integer) << c.value;
  }
}

// ---------------------------------------------------------------------------------------------
// The sink and the command line
// ---------------------------------------------------------------------------------------------

TEST(HostsimSink, BoxesAndLogLinesAreOneLineEachAndYesNoIsAnsweredAsTold) {
  // Each box and log message must become one stderr line, so newlines and carriage returns become
  // \n and \r and backslashes are doubled. A yes/no box answers 6 when answerYes is set and 7
  // otherwise; an error box answers 1.
  SinkState state;
  state.answerYes = true;
  const Kestrune::Platform::Sink sink = MakeSink(state);
  ::testing::internal::CaptureStderr();
  const int yes = sink.messageBox(sink.user, nullptr, u"Go\non?", u"Ask - Quillet", 0x34);
  const int ok = sink.messageBox(sink.user, nullptr, u"a\\b", u"Oops - Quillet", 0x10);
  sink.debugOutput(sink.user, 6, u"bad value 5\r\n");
  const std::string lines = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(yes, 6);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(lines,
            "[box:yesno] Ask - Quillet: Go\\non?\n[box:error] Oops - Quillet: a\\\\b\n[log:6] bad value 5\\r\\n\n");

  state.answerYes = false;
  ::testing::internal::CaptureStderr();
  // Reuses the same sink after changing state, so the sink must read answerYes at call time. The
  // captured text is discarded.
  EXPECT_EQ(sink.messageBox(sink.user, nullptr, u"?", u"Ask", 0x4), 7);
  ::testing::internal::GetCapturedStderr();

  struct Case {
    unsigned style;
    const char* kind;
  } kinds[] = {{0x10, "error"}, {0x30, "warning"}, {0x40, "info"}, {0x0, "info"}, {0x2034, "yesno"}};
  for (const Case& c : kinds) EXPECT_STREQ(QuilletCli::BoxKind(c.style), c.kind) << c.style;
}

TEST(HostsimSinkDeathTest, TheEndOfTheProcessExitsWithStatusThreeAfterTheFatalLine) {
  // A level-7 debug line is printed as [fatal], and processEnding then exits the process with
  // status 3.
  EXPECT_EXIT(
      {
        SinkState state;
        const Kestrune::Platform::Sink sink = MakeSink(state);
        sink.debugOutput(sink.user, 7, u"Use of LateInit outside of main thread is forbidden\n");
        sink.processEnding(sink.user, 1);
      },
      ::testing::ExitedWithCode(3), "\\[fatal\\] Use of LateInit outside of main thread is forbidden\n");
}

TEST(HostsimCommandLine, OptionsAndRefusals) {
  // An option's value may follow as the next word or after '='. After "--" every word is a script,
  // even "--b".
  const CommandLineResult full =
      ParseCommandLine({"--library", "x.so", "--mode=editor", "--answer", "yes", "a.qscript", "--", "--b"});
  ASSERT_TRUE(full.ok) << full.error;
  EXPECT_EQ(full.options.library, "x.so");
  EXPECT_EQ(full.options.mode, HostMode::Editor);
  EXPECT_TRUE(full.options.answerYes);
  EXPECT_EQ(full.options.scripts, (std::vector<std::string>{"a.qscript", "--b"}));

  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  } refused[] = {
      {{}, "no script given"},
      {{"--mode", "game", "a"}, "--mode takes app, editor, test or quiet, not game"},
      {{"--answer", "maybe", "a"}, "--answer takes yes or no, not maybe"},
      {{"a", "--library"}, "option '--library' needs a value"},
      {{"--verbose", "a"}, "unknown option '--verbose'"},
  };
  for (const Case& c : refused) {
    const CommandLineResult r = ParseCommandLine(c.arguments);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
  // --help succeeds on its own, without the script otherwise required.
  EXPECT_TRUE(ParseCommandLine({"--help"}).ok);
}

}  // namespace
