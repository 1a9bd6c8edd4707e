// Building the action, condition and expression tables from a descriptor.
#include "core/ace_tables.h"
#include "core/framework_state.h"
#include "core/startup_facts.h"
#include "host/exports.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "support/fresh_process_test.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kestrune;
using QuilletTest::Recorder;
using QuilletTest::U16;

namespace {

uint32_t KESTRUNE_HOSTCALL Version25(mV*) {
  return 0x02050000u | 295;
}

class AceTablesTest : public QuilletTest::FreshProcessTest {
 protected:
  void SetUp() override {
    FreshProcessTest::SetUp();
    dir = QuilletTest::MakeTempDir("tables");
    Platform::OverrideLibraryPath(U16(dir + "/Quillet.mfx"));
  }
  void TearDown() override { Platform::OverrideLibraryPath(u""); }
  // Starts the library with a descriptor whose language block is `block`.
  void Start(const std::string& block) {
    QuilletTest::ResetProcessState();
    QuilletTest::WriteFile(dir + "/Quillet.json", R"({"Identifier":"TEST","L":{"About":{"Name":"T"},)" + block + "}}");
    ASSERT_EQ(Initialize(&descriptor, 0), 0);
  }
  std::string dir;
  mV descriptor{Version25, nullptr, nullptr, nullptr, nullptr};
};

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
    bool isFloat = !c.isFloat;
    EXPECT_EQ(ParamsCode(c.name, std::strlen(c.name), isFloat), c.code) << c.name;
    EXPECT_EQ(isFloat, c.isFloat) << c.name;
  }
  EXPECT_TRUE(Recorder::Instance().boxes.empty());
  bool isFloat;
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
  rec.Reset();
  bool isFloat;
  EXPECT_EQ(ParamsCode("Texts", 5, isFloat), 0);
  EXPECT_EQ(ExpParamsCode("Object", 6, isFloat), 0);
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
  ASSERT_EQ(SDK->actionInfos.size(), 2u);
  const ACEInfo& a = *SDK->actionInfos[0];
  EXPECT_EQ(a.ID, 0);
  EXPECT_EQ(a.numOfParams, 1);
  EXPECT_EQ(a.Parameters()[0], 45);
  EXPECT_EQ(a.Parameters()[1], 0) << "parameter names are all zero";
  EXPECT_EQ(a.floatFlags, 0);
  EXPECT_EQ(SDK->actionInfos[1]->flags, 8);
  EXPECT_EQ(SDK->conditionInfos[0]->flags, 0x220);
  EXPECT_EQ(SDK->conditionInfos[1]->flags, 0);
  EXPECT_EQ(SDK->conditionInfos[2]->flags, 0x220);
  const ACEInfo& f = *SDK->expressionInfos[0];
  EXPECT_EQ(f.flags, 2);
  EXPECT_EQ(f.Parameters()[0], 1);
  EXPECT_EQ(f.Parameters()[1], 3);
  EXPECT_EQ(f.floatFlags, 1);
  ASSERT_EQ(SDK->actionJumps.size(), 3u);
  EXPECT_NE(SDK->actionJumps[0], nullptr);
  EXPECT_EQ(SDK->actionJumps[2], nullptr);
  EXPECT_EQ(SDK->conditionJumps.size(), 4u);
  EXPECT_EQ(SDK->expressionFunctions.size(), 1u);
  EXPECT_FALSE(SDK->expressionFunctions[0]) << "member slots start empty";
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(AceTablesTest, SixteenParametersAreAcceptedSeventeenRefused) {
  std::string sixteen, seventeen;
  for (int i = 0; i < 16; ++i) sixteen += std::string(i ? "," : "") + R"(["Integer","p"])";
  seventeen = sixteen + R"(,["Integer","p"])";
  Start(R"("Actions":[{"Parameters":[)" + sixteen + R"(]},{"Parameters":[)" + seventeen + "]}]");
  ASSERT_EQ(SDK->actionInfos.size(), 1u);
  EXPECT_EQ(SDK->actionInfos[0]->numOfParams, 16);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "Error reading action JSON - Quillet");
  EXPECT_EQ(rec.boxes[0].text, "Too many parameters in action ID 1.");
}

TEST_F(AceTablesTest, AFaultyEntryStopsTheRecordsOfItsKindAndRepeatsItsId) {
  Start(R"("Conditions":[{"Title":"ok"},7,{"Title":"never built"},{"Title":"nor this"}],
           "Expressions":[{"Title":"x(","Parameters":[[1,"bad"]]}])");
  EXPECT_EQ(SDK->conditionInfos.size(), 1u);
  EXPECT_EQ(SDK->conditionJumps.size(), 5u) << "the routine table still has a slot per entry";
  ASSERT_EQ(rec.boxes.size(), 5u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.boxes[i].caption, "Error reading condition JSON - Quillet");
    EXPECT_EQ(rec.boxes[i].text, "Invalid JSON reference for condition ID 1, expected a JSON object.");
  }
  // An expression without Returns and a parameter whose type is not a string.
  EXPECT_EQ(rec.boxes[3].caption, "Kestrune ExpReturnType error - Quillet");
  EXPECT_EQ(rec.boxes[4].text, "Error reading expression parameter type \"\", couldn't match it to a ExpParams value.");
  EXPECT_EQ(SDK->expressionInfos.size(), 1u);
}

}  // namespace
