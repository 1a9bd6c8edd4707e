// Dispatch of host calls: parameter decoding for actions, conditions and expressions, result
// handling, fallbacks for unlinked entries and reported faults, and event generation.
#include "core/ace_tables.h"
#include "core/dispatch.h"
#include "core/framework_state.h"
#include "services/process_facts.h"
#include "exports/exports.h"
#include "platform/platform.h"
#include "support/fake_host.h"
#include "support/test_support.h"
#include "support/process_state.h"
#include "xml_object/extension.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kestrune;
using QuilletTest::FakeHost;
using QuilletTest::Param;
using QuilletTest::Recorder;

namespace {

// A descriptor with the entries these tests need: condition 0 with three integers, condition 1
// with a comparison, condition 2 with one text, condition 10 never linked by the object beyond
// its ten; action 0 with a text, action 1 with three directions, action 2 with two texts;
// expressions with text and integer results and a bad one.
const char* const kDescriptor = R"({"Identifier":"TEST","L":{"About":{"Name":"T"},
  "Actions":[{"Title":"Parse %0","Parameters":[["Text","Data"]]},
             {"Title":"Directions","Parameters":[["NewDirection","a"],["NewDirection","b"],["NewDirection","c"]]},
             {"Title":"Set %0 to %1","Parameters":[["Text","Name"],["Text","Value"]]}],
  "Conditions":[{"Title":"three","Parameters":[["Integer","a"],["Integer","b"],["Integer","c"]]},
                {"Title":"compare","Parameters":[["Comparison","c"]]},
                {"Title":"text","Parameters":[["Text","t"]]},
                {"Title":"plain"},{},{},{},{},{},{},{"Title":"eleventh"}],
  "Expressions":[{"Title":"text(","Returns":"Text","Parameters":[["Text","a"]]},
                 {"Title":"int(","Returns":"Integer"},
                 {"Title":"bad(","Returns":"Integer","Parameters":[["Object","o"]]}],
  "Properties":[{"Title":"XML","Type":"Editbox String Multiline","DefaultState":" "}]}})";

// Each test gets a fresh host holding "<a/>" and an empty recorder. The recorder, the process
// state and the descriptor are set up once for the whole suite.
class DispatchTest : public ::testing::Test {
 protected:
  // Runs once before the first test. The recorder is installed before the process state is reset
  // and the descriptor is loaded, so any box or log raised by those steps is captured. A null
  // descriptor fails the suite here.
  static void SetUpTestSuite() {
    Recorder::Instance().Install();
    QuilletTest::ResetProcessState();
    ASSERT_NE(QuilletTest::UseDescriptor(kDescriptor), nullptr);
  }
  // Per test, the object's operation links are copied into this descriptor's routine tables, then
  // the host and the recordings are renewed. Tests that bind further slots overwrite these
  // assignments themselves.
  void SetUp() override {
    // The object's members in this descriptor's slots by number, without the start-up's checks
    // (these entries do not match the object's), so the dispatch alone is under test.
    size_t count = 0;
    // Operations fills count through its reference and returns an array of that many links.
    const OperationLink* links = Extension::Operations(count);
    for (size_t i = 0; i < count; ++i) {
      // A link whose id is at or beyond its table's size is skipped. Object entries past this
      // descriptor's short tables therefore stay unbound, and so condition 10 is still NULL when
      // the linking test calls it.
      std::vector<MemberCall>& slots = SDK->Entries(links[i].kind).functions;
      if (static_cast<size_t>(links[i].id) < slots.size()) slots[static_cast<size_t>(links[i].id)] = links[i].call;
    }
    // This descriptor's action 0 is "Parse".
    SDK->actions.functions[0] = MemberCall::Of(&Extension::Parse);
    host = std::make_unique<FakeHost>();
    // "<a/>" is the starting text the null-parameter test checks, to see that Parse did not run.
    host->Create("<a/>");
    // Cleared after Create, so box and log counts only see what the test body itself causes.
    rec.Reset();
  }
  std::unique_ptr<FakeHost> host;
  Recorder& rec = Recorder::Instance();
};

// A single text parameter is read from the host's first value, with no call of the next-parameter
// routine.
TEST_F(DispatchTest, OneTextParameterComesFromTheFirstValue) {
  host->Action(0, {Param::Text(u"<root><child/></root>")});
  EXPECT_EQ(host->nextParameterCalls, 0);
  EXPECT_EQ(host->extension()->xmlText, "<root><child/></root>");
}

TEST_F(DispatchTest, TwoParametersComeFromTheFirstAndSecondValues) {
  SDK->actions.functions[2] = MemberCall::Of(&Extension::SetAttributeString);
  host->Action(2, {Param::Text(u"k"), Param::Text(u"v")});
  EXPECT_EQ(host->nextParameterCalls, 0);
  EXPECT_EQ(QuilletTest::U8(host->extension()->GetDocText()), "<a k=\"v\" />");
}

// Builds a reader over condition 0's three-integer info directly. The 5 and 6 are given first and
// second values, which three parameters must ignore. Each GetInteger call advances the host by one
// next-parameter call, so the counter ends at 3 and the values come back in order.
TEST_F(DispatchTest, ThreeParametersAreReadThroughTheNextParameterRoutineInOrder) {
  // The host passes first and second values as well; with three parameters they are not used.
  host->BeginCall(0, {Param::Int(11), Param::Int(22), Param::Int(33)});
  ConditionOrActionManager_Windows reader(true, host->rundata(), SDK->conditions.infos[0], 5, 6);
  EXPECT_EQ(reader.GetInteger(0, 2), 11);
  EXPECT_EQ(reader.GetInteger(1, 2), 22);
  EXPECT_EQ(reader.GetInteger(2, 2), 33);
  EXPECT_EQ(host->nextParameterCalls, 3);
}

// Root plus 256 children makes 257 nodes, 0x101. Condition 1 has a Comparison parameter, so the
// whole 257 comes back. Condition 3 has none, so only the low byte 0x01 survives, giving 1.
TEST_F(DispatchTest, ConditionResultsKeepTheLowByteUnlessTheCallIsAComparison) {
  // A document of 257 nodes makes "GetTotalNodes(" answer 0x101.
  std::string xml = "<r>";
  for (int i = 0; i < 256; ++i) xml += "<e/>";
  host->Action(0, {Param::Text(QuilletTest::U16(xml + "</r>"))});
  SDK->conditions.functions[1] = MemberCall::Of(&Extension::GetTotalNodes);
  SDK->conditions.functions[3] = MemberCall::Of(&Extension::GetTotalNodes);
  EXPECT_EQ(host->Condition(1, {Param::Int(0)}), 257);
  EXPECT_EQ(host->Condition(3), 1);
}

// A null text pointer raises one box naming the action and its parameter index, and the operation
// is skipped. The same check on condition 2 makes the condition answer 0.
TEST_F(DispatchTest, ANullTextParameterIsReportedAndTheOperationNotCalled) {
  host->Action(0, {Param::Null()});
  EXPECT_EQ(host->extension()->xmlText, "<a/>") << "Parse must not have run";
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "ActionOrCondition() error - Quillet");
  EXPECT_EQ(rec.boxes[0].text,
            "Error calling action \"Parse %0\" (ID 0); text parameter index 0 was given a null string pointer.\n"
            "Was the parameter type different when the action was created in the MFA?");
  rec.Reset();
  SDK->conditions.functions[2] = MemberCall::Of(&Extension::LoadSuccessful);
  EXPECT_EQ(host->Condition(2, {Param::Null()}), 0);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_NE(rec.boxes[0].text.find("Error calling condition \"text\" (ID 2)"), std::string::npos);
}

// Condition 10 exists in the table but its slot is NULL, so a linking box comes first and then the
// fallback's box. Number 20 lies past the table and gets its own linking box. That makes four
// boxes in all, of which only the first three are checked.
TEST_F(DispatchTest, UnlinkedConditionsShowTheLinkingBoxThenTheFallback) {
  EXPECT_EQ(host->Condition(10), 0);
  // BeginCall sets up rundata for number 20; the condition entry is then called directly,
  // bypassing the host's Condition helper.
  host->BeginCall(20, {});
  EXPECT_EQ(Tavi::Condition(host->rundata(), 0, 0), 0) << "a number beyond the routine table";
  ASSERT_EQ(rec.boxes.size(), 4u);
  EXPECT_EQ(rec.boxes[0].caption, "Condition linking error - Quillet");
  EXPECT_EQ(
      rec.boxes[0].text,
      "Missing condition ID 10 in extension Quillet. Condition existed in vector, but was NULL. Might not be linked.");
  EXPECT_EQ(rec.boxes[1].caption, "Extension::UnlinkedCondition() called - Quillet");
  EXPECT_EQ(rec.boxes[1].text, "Running a fallback for condition ID 10. Make sure you ran LinkCondition().");
  EXPECT_EQ(
      rec.boxes[2].text,
      "Missing condition ID 20 in extension Quillet. This ID was not linked in Extension ctor with LinkCondition().");
}

// The attribute value carries a non-ASCII character, which must come back unchanged through the
// UTF-16 copy into host memory. A text expression sets ResultText; an integer one leaves the flags
// at 0.
TEST_F(DispatchTest, ExpressionsSetTheResultFlagsAndCopyTextIntoHostMemory) {
  SDK->expressions.functions[0] = MemberCall::Of(&Extension::XmlElemAttribStr);
  SDK->expressions.functions[1] = MemberCall::Of(&Extension::XmlAttribTotal);
  host->Action(0, {Param::Text(u"<a k=\"v\u00e9\"/>")});
  EXPECT_EQ(host->TextExpression(0, {Param::Text(u"k")}), u"v\u00e9");
  EXPECT_EQ(host->lastResultFlags, Host::ResultText);
  EXPECT_EQ(host->IntExpression(1), 1);
  EXPECT_EQ(host->lastResultFlags, 0);
}

// A null text parameter ends the expression with an empty text, still flagged as text. An Object
// parameter, a type the decoder does not recognise, ends it with 0. Each fault raises exactly one
// box.
TEST_F(DispatchTest, ExpressionParameterFaultsEndTheCallWithANeutralResult) {
  SDK->expressions.functions[0] = MemberCall::Of(&Extension::XmlElemAttribStr);
  SDK->expressions.functions[2] = MemberCall::Of(&Extension::GetTotalNodes);
  EXPECT_EQ(host->TextExpression(0, {Param::Null()}), u"");
  EXPECT_EQ(host->lastResultFlags, Host::ResultText);
  EXPECT_EQ(host->IntExpression(2, {Param::Int(1)}), 0);
  ASSERT_EQ(rec.boxes.size(), 2u);
  EXPECT_EQ(rec.boxes[0].caption, "Tavi::Expression() error - Quillet");
  EXPECT_EQ(rec.boxes[0].text,
            "Error calling expression \"text(\" (ID 0); parameter index 0 was given a null string pointer.\n"
            "Was the parameter type different when the expression was created in the MFA?");
  EXPECT_EQ(rec.boxes[1].text,
            "Error calling expression \"bad(\" (ID 2); parameter index 0 has unrecognised ExpParams 0.");
}

// Slots emptied to a default MemberCall count as unlinked. Here the action and the expression each
// raise a single fallback box, so only two boxes appear. The expression still answers an empty
// text with the text flag.
TEST_F(DispatchTest, UnlinkedActionsAndExpressionsRunTheirFallbacks) {
  SDK->actions.functions[1] = MemberCall();
  SDK->expressions.functions[0] = MemberCall();
  host->Action(1, {Param::Int(1), Param::Int(2), Param::Int(3)});
  EXPECT_EQ(host->TextExpression(0, {Param::Text(u"k")}), u"");
  EXPECT_EQ(host->lastResultFlags, Host::ResultText);
  ASSERT_EQ(rec.boxes.size(), 2u);
  EXPECT_EQ(rec.boxes[0].text, "Running a fallback for action ID 1. Make sure you ran LinkAction().");
  EXPECT_EQ(rec.boxes[1].caption, "Extension::UnlinkedExpression() called - Quillet");
}

// A value n from 0 to 31 becomes the mask 1 << n: 0 gives 1, 5 gives 32, 31 gives the top bit.
// Anything else gives 0. Only two log lines appear and the first is for 32, so -1 yields 0
// silently while 32 and -7 are logged at level 6.
TEST_F(DispatchTest, NewDirectionValuesBecomeBitMasks) {
  ConditionOrActionManager_Windows* reader = nullptr;
  struct Case {
    int32_t given;
    int32_t expected;
  } cases[] = {{0, 1}, {5, 32}, {31, static_cast<int32_t>(0x80000000u)}, {-1, 0}, {32, 0}, {-7, 0}};
  for (const Case& c : cases) {
    host->BeginCall(1, {Param::Int(c.given), Param::Int(0), Param::Int(0)});
    ConditionOrActionManager_Windows manager(false, host->rundata(), SDK->actions.infos[1], 0, 0);
    reader = &manager;
    EXPECT_EQ(reader->GetInteger(0, 29), c.expected) << c.given;
  }
  ASSERT_EQ(rec.logs.size(), 2u);
  EXPECT_EQ(rec.logs[0].text, "Invalid New Direction value 32 passed by user, going with none.\n");
  EXPECT_EQ(rec.logs[0].level, 6);
}

// Four saved words and a flag set to 7 are in place before the event. The handler sees the flag
// cleared to 0 and overwrites everything. Afterwards the words are back, and the flag is restored
// as 1 rather than 7.
TEST_F(DispatchTest, GenerateEventSavesAndRestoresTheRunHeaderAroundTheEvent) {
  Host::RunHeader& rh = host->runHeader();
  const uint32_t before[4] = {11, 22, 33, 44};
  for (int i = 0; i < 4; ++i) Host::WriteHostWord32(&rh, Host::kSavedWordOffsets[i], before[i]);
  rh.hostWords[Host::kSavedFlagOffset] = 7;
  int seenFlag = -1;
  host->onEvent = [&](int) {
    seenFlag = rh.hostWords[Host::kSavedFlagOffset];
    for (size_t offset : Host::kSavedWordOffsets) Host::WriteHostWord32(&rh, offset, 999);
    rh.hostWords[Host::kSavedFlagOffset] = 5;
  };
  host->extension()->Runtime.GenerateEvent(1);
  EXPECT_EQ(seenFlag, 0) << "the flag is cleared during the event";
  EXPECT_EQ(rh.hostWords[Host::kSavedFlagOffset], 1) << "restored as 0 or 1";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Host::ReadHostWord32(&rh, Host::kSavedWordOffsets[i]), before[i]);
}

}  // namespace
