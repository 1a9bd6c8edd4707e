// Building the action, condition and expression tables from a descriptor.
#include "core/ace_tables.h"
#include "core/framework_state.h"
#include "services/process_facts.h"
#include "exports/exports.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "support/fresh_process_test.h"
#include "xml_object/extension.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kestrune;
using QuilletTest::Recorder;
using QuilletTest::U16;

namespace {

class AceTablesTest : public QuilletTest::FreshProcessTest {
 protected:
  void SetUp() override { FreshProcessTest::SetUp(); }
  // Builds the framework state from a descriptor whose language block is `block`.
  void Start(const std::string& block) {
    QuilletTest::ResetProcessState();
    RunMode = RunModeApplication;
    // Start is a void helper, so a failed ASSERT_NE here only returns from Start and the calling
    // test keeps running. The block is spliced in after the About object inside "L", so it must be
    // bare members such as "Actions":[...], with no braces of its own.
    ASSERT_NE(QuilletTest::UseDescriptor(R"({"Identifier":"TEST","L":{"About":{"Name":"T"},)" + block + "}}"), nullptr);
  }
};

// Names match whatever their case, and a Custom name takes its number onto 1000: "Custom5" gives
// 1005, "CUSTOM12" gives 1012, and a bare "custom" gives 1000.
TEST(AceTypeNames, ParamsCodesIgnoreCaseAndMatchWholeNames) {
  Recorder::Instance().Install();
  struct Case {
    const char* name;
    uint16_t code;
    bool isFloat;
  } cases[] = {{"Text", 45, false},
               {"string", 45, false},
               {"FILENAME", 40, false},
               {"Filename2", 63, false},
               {"Float", 22, true},
               {"float", 22, true},
               {"Integer", 22, false},
               {"Unsigned Integer", 22, false},
               {"Object", 1, false},
               {"Comparison", 23, false},
               {"StringComparison", 46, false},
               {"Colour", 24, false},
               {"NewDirection", 29, false},
               {"Effect", 64, false},
               {"Runtime", 65, false},
               {"Custom5", 1005, false},
               {"custom", 1000, false},
               {"CUSTOM12", 1012, false}};
  for (const Case& c : cases) {
    // The flag starts as the opposite of the expected value, so the check below proves that
    // ParamsCode wrote it.
    bool isFloat = !c.isFloat;
    EXPECT_EQ(ParamsCode(c.name, std::strlen(c.name), isFloat), c.code) << c.name;
    EXPECT_EQ(isFloat, c.isFloat) << c.name;
  }
  EXPECT_TRUE(Recorder::Instance().boxes.empty());
  bool isFloat;
  // ExpParamsCode has its own codes: "float" gives 1 here, against 22 from ParamsCode.
  EXPECT_EQ(ExpParamsCode("float", 5, isFloat), 1);
  EXPECT_TRUE(isFloat);
  EXPECT_EQ(ExpParamsCode("String", 6, isFloat), 3);
  EXPECT_EQ(ExpReturnTypeCode("Float", 5), 2);
  EXPECT_EQ(ExpReturnTypeCode("short", 5), 0);
  EXPECT_EQ(ExpReturnTypeCode("Text", 4), 1);
}

TEST(AceTypeNames, UnknownNamesShowTheirBoxAndGiveZero) {
  Recorder& rec = Recorder::Instance();
  rec.Install();
  // Reset clears any boxes left by earlier tests, so the count below holds only this test's three.
  rec.Reset();
  bool isFloat;
  EXPECT_EQ(ParamsCode("Texts", 5, isFloat), 0);
  EXPECT_EQ(ExpParamsCode("Object", 6, isFloat), 0);
  // An empty name is unknown too and gives the third box.
  EXPECT_EQ(ExpReturnTypeCode("", 0), 0);
  ASSERT_EQ(rec.boxes.size(), 3u);
  EXPECT_EQ(rec.boxes[0].caption, "Kestrune Params error - Quillet");
  EXPECT_EQ(rec.boxes[0].text, "Error reading parameter type \"Texts\", couldn't match it to a Params value.");
  EXPECT_EQ(rec.boxes[1].text,
            "Error reading expression parameter type \"Object\", couldn't match it to a ExpParams value.");
  EXPECT_EQ(rec.boxes[2].caption, "Kestrune ExpReturnType error - Quillet");
}

TEST_F(AceTablesTest, RecordsCarryCountTypesFlagsAndTheRoutineTablesEndInNull) {
  Start(R"("Actions":[{"Title":"a","Parameters":[["Text","t"]]},{"Title":"b","RuntimeOnly":true,"Parameters":[]}],
           "Conditions":[{"Title":"c"},{"Title":"d","Triggered":true},{"Title":"e","Triggered":false}],
           "Expressions":[{"Title":"f(","Returns":"Float","Parameters":[["float","x"],["Text","y"]]}])");
  ASSERT_EQ(SDK->actions.infos.size(), 2u);
  const ACEInfo& a = *SDK->actions.infos[0];
  // IDs follow array order, starting at 0.
  EXPECT_EQ(a.ID, 0);
  EXPECT_EQ(a.numOfParams, 1);
  EXPECT_EQ(a.Parameters()[0], 45);
  EXPECT_EQ(a.Parameters()[1], 0) << "parameter names are all zero";
  EXPECT_EQ(a.floatFlags, 0);
  EXPECT_EQ(SDK->actions.infos[1]->flags, 8);
  // Leaving Triggered out and setting it to false give the same flags, 0x220; only true gives 0.
  EXPECT_EQ(SDK->conditions.infos[0]->flags, 0x220);
  EXPECT_EQ(SDK->conditions.infos[1]->flags, 0);
  EXPECT_EQ(SDK->conditions.infos[2]->flags, 0x220);
  const ACEInfo& f = *SDK->expressions.infos[0];
  // Returns "Float" gives the expression flags of 2.
  EXPECT_EQ(f.flags, 2);
  EXPECT_EQ(f.Parameters()[0], 1);
  EXPECT_EQ(f.Parameters()[1], 3);
  // The value 1 comes from the first parameter being "float"; the "Text" parameter at index 1 adds
  // nothing.
  EXPECT_EQ(f.floatFlags, 1);
  // The routine tables hold one slot per entry plus a null at the end: two actions give three
  // slots, and three conditions give four. The expression function table has no extra slot.
  ASSERT_EQ(SDK->actions.routines.size(), 3u);
  EXPECT_NE(SDK->actions.routines[0], nullptr);
  EXPECT_EQ(SDK->actions.routines[2], nullptr);
  EXPECT_EQ(SDK->conditions.routines.size(), 4u);
  EXPECT_EQ(SDK->expressions.functions.size(), 1u);
  EXPECT_FALSE(SDK->expressions.functions[0]) << "member slots start empty";
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(AceTablesTest, SixteenParametersAreAcceptedSeventeenRefused) {
  std::string sixteen, seventeen;
  for (int i = 0; i < 16; ++i) sixteen += std::string(i ? "," : "") + R"(["Integer","p"])";
  seventeen = sixteen + R"(,["Integer","p"])";
  // The first action has 16 parameters and the second has 17. Only the first is built, and the box
  // names the refused entry by its array index, 1.
  Start(R"("Actions":[{"Parameters":[)" + sixteen + R"(]},{"Parameters":[)" + seventeen + "]}]");
  ASSERT_EQ(SDK->actions.infos.size(), 1u);
  EXPECT_EQ(SDK->actions.infos[0]->numOfParams, 16);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "Error reading action JSON - Quillet");
  EXPECT_EQ(rec.boxes[0].text, "Too many parameters in action ID 1.");
}

TEST_F(AceTablesTest, AFaultyEntryStopsTheRecordsOfItsKindAndRepeatsItsId) {
  // The bare 7 at index 1 is not an object, and nothing after it in Conditions is built.
  Start(R"("Conditions":[{"Title":"ok"},7,{"Title":"never built"},{"Title":"nor this"}],
           "Expressions":[{"Title":"x(","Parameters":[[1,"bad"]]}])");
  EXPECT_EQ(SDK->conditions.infos.size(), 1u);
  // The slot count is 5: four entries plus the closing null, even though only one record was
  // built.
  EXPECT_EQ(SDK->conditions.routines.size(), 5u) << "the routine table still has a slot per entry";
  ASSERT_EQ(rec.boxes.size(), 5u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.boxes[i].caption, "Error reading condition JSON - Quillet");
    EXPECT_EQ(rec.boxes[i].text, "Invalid JSON reference for condition ID 1, expected a JSON object.");
  }
  // An expression without Returns and a parameter whose type is not a string.
  EXPECT_EQ(rec.boxes[3].caption, "Kestrune ExpReturnType error - Quillet");
  // A parameter type that is not a string is read as the empty name, so the box quotes "".
  EXPECT_EQ(rec.boxes[4].text, "Error reading expression parameter type \"\", couldn't match it to a ExpParams value.");
  // The expression record is still built despite both boxes.
  EXPECT_EQ(SDK->expressions.infos.size(), 1u);
}

}  // namespace

namespace {

// Linking checks each member against its descriptor entry; a mismatch is a box naming the entry
// and leaves the slot empty.
TEST_F(AceTablesTest, LinkingChecksEachMemberAgainstItsEntry) {
  Start(R"("Actions":[{"Title":"one text","Parameters":[["Text","t"]]},
                      {"Title":"text and integer","Parameters":[["Text","a"],["Integer","b"]]}],
           "Expressions":[{"Title":"count(","Returns":"Integer"},
                          {"Title":"name(","Returns":"Text","Parameters":[["Integer","i"]]}])");
  struct Case {
    OperationLink link;
    const char* box;  // empty: linked without a box
  } cases[] = {
      {{AceKind::Action, 0, MemberCall::Of(&Extension::Parse)}, ""},
      {{AceKind::Action, 1, MemberCall::Of(&Extension::SetAttributeValue)}, ""},
      {{AceKind::Expression, 0, MemberCall::Of(&Extension::GetTotalNodes)}, ""},
      {{AceKind::Expression, 1, MemberCall::Of(&Extension::XmlAttribName)}, ""},
      {{AceKind::Action, 5, MemberCall::Of(&Extension::Parse)}, ""},  // no such entry: never called
      {{AceKind::Action, 1, MemberCall::Of(&Extension::Parse)},
       "The member linked to action \"text and integer\" (ID 1) does not match its descriptor entry: the member "
       "takes 1 parameters, the descriptor gives 2."},
      {{AceKind::Action, 0, MemberCall::Of(&Extension::NodeFromIndex)},
       "The member linked to action \"one text\" (ID 0) does not match its descriptor entry: parameter index 0 is "
       "text in the descriptor but an integer in the member."},
      {{AceKind::Expression, 0, MemberCall::Of(&Extension::XmlElemName)},
       "The member linked to expression \"count(\" (ID 0) does not match its descriptor entry: the descriptor "
       "returns an integer, the member text."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    rec.Reset();
    // Entries picks the table for the kind being linked, so one loop covers both actions and
    // expressions.
    AceEntries& entries = SDK->Entries(c.link.kind);
    // The slot is cleared before each case, so a member linked by an earlier case cannot satisfy
    // the non-null check below.
    if (static_cast<size_t>(c.link.id) < entries.functions.size())
      entries.functions[static_cast<size_t>(c.link.id)] = MemberCall();
    // LinkOperations returns the number of links that failed: 1 when a box is expected, 0
    // otherwise.
    EXPECT_EQ(LinkOperations(*SDK, &c.link, 1), *c.box ? 1 : 0);
    if (*c.box) {
      ASSERT_EQ(rec.boxes.size(), 1u);
      EXPECT_EQ(rec.boxes[0].caption, "Kestrune linking error - Quillet");
      EXPECT_EQ(rec.boxes[0].text, c.box);
      EXPECT_EQ(entries.Function(c.link.id), nullptr);
    } else {
      EXPECT_TRUE(rec.boxes.empty());
      // Action ID 5 lies past EntryCount, so that case only checks that no box appears.
      if (static_cast<size_t>(c.link.id) < entries.EntryCount()) {
        EXPECT_NE(entries.Function(c.link.id), nullptr);
      }
    }
  }
}

}  // namespace
