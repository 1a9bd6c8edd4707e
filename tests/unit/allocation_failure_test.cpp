// No exception reaches the host, whichever allocation fails. This program replaces the global
// operator new with an injector that fails the N-th allocation, and runs a game-like sequence of
// host calls (creation, actions, conditions, expressions, frames, triggered events) once for
// every N up to the number of allocations the whole sequence makes. Every run must end without a
// crash and without a leak (AddressSanitizer in the native build), and the object must work
// afterwards. The routines the host calls are noexcept, so an exception that escaped one would
// end the program here.
#include "support/test_support.h"
#include "support/fake_host.h"

#include "core/dispatch.h"
#include "core/update_checker.h"
#include "platform/popup_menu.h"
#include "properties/block/stored_block_builder.h"
#include "support/stored_block_edits.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// The injector: counts allocations while armed and throws std::bad_alloc at the chosen one.
struct Injector {
  bool armed = false;
  long failAt = 0;  // 1-based allocation to fail
  long count = 0;
  bool failed = false;
};
Injector injector;

void* Allocate(std::size_t size) {
  if (injector.armed && ++injector.count == injector.failAt) {
    injector.failed = true;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}

#if defined(__SANITIZE_ADDRESS__)
// TinyXML (a system library) loses the node it was parsing when an allocation inside its parser
// throws: TiXmlNode::Identify made the node, and it is not linked into the document yet. Those
// nodes and their children are the library's loss and are not counted; a node or document that
// our code allocates and loses is still reported, because its allocation has no frame inside the
// library.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libtinyxml\n";
}
#endif

namespace {

using Kestrune::Host::HostWord;
using Kestrune::Host::RUNDATA;
using QuilletTest::FakeHost;

HostWord Text(const char16_t* text) {
  return reinterpret_cast<HostWord>(text);
}

// The argument the host hands an expression that takes one.
HostWord expressionArgument = 0;
HostWord KESTRUNE_HOSTCALL ExpressionArgument(Kestrune::Host::ObjectHeader*, HostWord, HostWord) {
  return expressionArgument;
}

// The editor's version query (2.5, build 295), in the host's calling convention: a lambda
// cannot carry it.
std::uint32_t KESTRUNE_HOSTCALL EditorVersion(Kestrune::Host::mV*) {
  return 0x02050000u | 295;
}

// An edit-time block whose "XML" property holds `xml`, as the editor stores it.
std::vector<std::uint8_t> EditDataWith(const std::string& xml) {
  RunObjectInfos infos{};
  GetRunObjectInfos(nullptr, &infos);
  std::vector<std::uint8_t> block(infos.editDataSize, 0);
  const std::uint32_t size = infos.editDataSize;
  std::memcpy(block.data(), &size, sizeof size);
  static Kestrune::Host::mV host{EditorVersion, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  if (CreateObject(&host, nullptr, reinterpret_cast<EDITDATA*>(block.data())) != 0) return {};
  return QuilletTest::WithValueOf(block.data(), block.size(), "XML", std::vector<std::uint8_t>(xml.begin(), xml.end()))
      .bytes;
}

class AllocationFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuilletTest::Recorder::Instance().Install();
    dir = QuilletTest::MakeTempDir("allocation-failure");
    // A UTF-16 file to load, made before anything is armed.
    const std::u16string text = u"\uFEFF<list><item n=\"1\">\u00e9t\u00e9</item></list>";
    std::string bytes;
    for (char16_t unit : text) bytes += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    QuilletTest::WriteFile(dir + "/unicode.xml", bytes);
    save = QuilletTest::U16(dir + "/save.xml");
    encrypted = QuilletTest::U16(dir + "/save.dat");
    unicode = QuilletTest::U16(dir + "/unicode.xml");
  }

  // Each host call; when the injected failure struck inside it, notes whether the object then
  // holds error 3 (the failures it absorbs itself leave other outcomes, such as a compact save).
  template <typename Call>
  HostWord HostCall(RUNDATA* rd, Call call) {
    const bool failedBefore = injector.failed;
    const HostWord answer = call();
    if (!failedBefore && injector.failed) {
      auto* object = static_cast<Extension*>(Kestrune::Host::ReadExtensionPointer(
          rd, Kestrune::Host::ExtensionPointerOffset(Kestrune::Host::kObjectOeFlags)));
      outOfMemoryRecorded += object && object->GetErrorID() == 3;
    }
    return answer;
  }
  HostWord Action(RUNDATA* rd, int id, HostWord first = 0, HostWord second = 0) {
    rd->rHo.eventNumber = static_cast<int16_t>(id);
    return HostCall(rd, [&] { return static_cast<HostWord>(Tavi::Action(rd, first, second)); });
  }
  HostWord Condition(RUNDATA* rd, int id) {
    rd->rHo.eventNumber = static_cast<int16_t>(id);
    return HostCall(rd, [&] { return Tavi::Condition(rd, 0, 0); });
  }
  HostWord Expression(RUNDATA* rd, int id, HostWord argument = 0) {
    rd->rHo.eventNumber = static_cast<int16_t>(id);
    rd->rHo.resultFlags = 0;
    expressionArgument = argument;
    return HostCall(rd, [&] { return Tavi::Expression(rd, 0); });
  }

  // A game's use of the object: load, edit, walk with triggered events, save, read back.
  void PlayGame(FakeHost& host, RUNDATA* rd) {
    Action(rd, 2,
           Text(u"<?xml version=\"1.0\"?><save level=\"3\"><hero name=\"Ann\" hp=\"30\">"
                u"<item>sword</item><!--note--></hero></save>"));       // Parse
    Action(rd, 3, Text(u"a key longer than the string's own buffer"));  // Set Key
    Action(rd, 1, Text(save.c_str()));                                  // Save File
    Action(rd, 5, Text(encrypted.c_str()));                             // Save Encrypted File
    Action(rd, 0, Text(save.c_str()));                                  // Load File
    Condition(rd, 0);                                                   // Load Successful?
    Action(rd, 4, Text(encrypted.c_str()));                             // Load Encrypted File
    Action(rd, 28, 2);                                                  // Node from index
    Expression(rd, 5, Text(u"name"));                                   // XmlElemAttribStr(
    Action(rd, 19, Text(u"gem"));                                       // Add Element
    Action(rd, 21, Text(u"colour"), Text(u"red"));                      // Set Attribute string
    Action(rd, 22, Text(u"carat"), 5);                                  // Set Attribute value
    Action(rd, 25, Text(u"shiny \U0001F600"));                          // Add Text
    Action(rd, 16);                                                     // Parent Node
    Action(rd, 23, Text(u"a comment"));                                 // Add Comment
    Action(rd, 20, Text(u"warrior"));                                   // Set Name
    Action(rd, 6);                                                      // Start Parsing
    Expression(rd, 17);                                                 // GetDocText(
    Expression(rd, 21);                                                 // GetTotalNodes(
    Expression(rd, 22);                                                 // XmlNodeIndex(
    Condition(rd, 5);                                                   // Node Has Children?
    Expression(rd, 30, Text(u"//item"));                                // XPathCount( (compiled, kept)
    Expression(rd, 30, Text(u"//item"));                                // XPathCount( (the kept query)
    Action(rd, 32);                                                     // Delete Node
    Action(rd, 0, Text(unicode.c_str()));                               // Load File (UTF-16)
    Expression(rd, 11);                                                 // GetTextVal(
    Action(rd, 2, Text(u"<broken"));                                    // Parse (a fault)
    host.Frame();                                                       // On Error fires
    Expression(rd, 13);                                                 // GetErrorStr(
    Action(rd, 27);                                                     // Clear Error
  }

  std::string dir;
  std::u16string save, encrypted, unicode;
  long outOfMemoryRecorded = 0;
};

TEST_F(AllocationFailureTest, EveryFailedAllocationOfAGameIsStoppedAtTheBoundary) {
  FakeHost host("<start/>");
  RUNDATA* rd = host.object().rdPtr;
  host.object().rhPtr->routines[Kestrune::Host::RoutineExpressionFirst] = &ExpressionArgument;
  std::vector<std::uint8_t> editData = EditDataWith("<created level=\"1\"/>");
  ASSERT_FALSE(editData.empty());
  EDITDATA* ed = reinterpret_cast<EDITDATA*>(editData.data());

  // The events of triggered conditions, as a game would have them; set before anything is armed.
  host.onEvent = [&](int condition) {
    Condition(rd, condition);
    Expression(rd, 2);  // XmlNodeValue(
    Expression(rd, 1);  // XmlAutoNodeIndex(
  };

  long runs = 0, creationsRefused = 0;
  for (long failAt = 1;; ++failAt) {
    DestroyRunObject(rd, 0);
    injector = Injector{true, failAt, 0, false};
    const short created = CreateRunObject(rd, ed, nullptr);
    if (created == 0) PlayGame(host, rd);
    const Injector run = injector;
    injector.armed = false;
    ++runs;

    if (created != 0) {
      // No object was made: the host is told, and the block holds no pointer to a lost one.
      ++creationsRefused;
      EXPECT_EQ(Kestrune::Host::ReadExtensionPointer(
                    rd, Kestrune::Host::ExtensionPointerOffset(Kestrune::Host::kObjectOeFlags)),
                nullptr);
      ASSERT_EQ(CreateRunObject(rd, ed, nullptr), 0);
    }
    Extension& x = host.object();
    // The object works after the failure, wherever it struck.
    x.ClearError();
    x.Parse(u"<after><ok/></after>");
    EXPECT_EQ(QuilletTest::U8(x.GetDocText()), "<after><ok /></after>") << "failing allocation " << failAt;
    EXPECT_EQ(x.GetTotalNodes(), 2) << "failing allocation " << failAt;
    if (!run.failed) break;  // the whole sequence ran with fewer allocations than failAt
  }
  // Every allocation of the sequence (about a hundred) failed once.
  EXPECT_GT(runs, 50);
  EXPECT_GT(creationsRefused, 0);
  EXPECT_GT(outOfMemoryRecorded, 0);
  std::printf("%ld runs: %ld refused creations, %ld calls left error 3 recorded\n", runs, creationsRefused,
              outOfMemoryRecorded);
}

// The edit-time exports whose empty answer is all the editor has ever been told of a failure
// (no text, no menu, no object): an allocation that fails inside one and reaches the host
// boundary is logged under the export's name and answered with that empty result, without the
// boundary's "Kestrune SDK error" box. (A failure the export absorbs itself keeps its own
// outcome, such as a copy of the menu without an entry.)
TEST_F(AllocationFailureTest, EditTimeExportsAnswerTheirEmptyResultWithoutABoxWhenAnAllocationFails) {
  FakeHost host("<start/>");
  static Kestrune::Host::mV editor{EditorVersion, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  RunObjectInfos infos{};
  GetRunObjectInfos(nullptr, &infos);
  char16_t buffer[260];
  std::vector<std::uint8_t> block;
  void* menu = nullptr;

  struct Case {
    const char* routine;
    std::function<void()> prepare;  // runs unarmed, before the call
    std::function<bool()> call;     // the export, armed; true when it gave its empty answer
    std::function<void()> cleanUp;  // runs unarmed, after the call
  };
  const Case cases[] = {
      {"GetActionString", [&] { buffer[0] = u'?'; },
       [&] {
         GetActionString(&editor, 0, buffer, 260);
         return buffer[0] == 0;
       },
       [] {}},
      {"GetExpressionTitle", [&] { buffer[0] = u'?'; },
       [&] {
         GetExpressionTitle(&editor, 0, buffer, 260);
         return buffer[0] == 0;
       },
       [] {}},
      {"GetActionMenu", [] {},
       [&] {
         menu = GetActionMenu(&editor, nullptr, nullptr);
         return menu == nullptr;
       },
       [&] { Kestrune::Platform::DestroyMenuHandle(menu); }},
      {"CreateObject",
       [&] {
         // A new object's block as the host hands it over: zeros and its size word.
         block.assign(infos.editDataSize, 0);
         const std::uint32_t size = infos.editDataSize;
         std::memcpy(block.data(), &size, sizeof size);
       },
       [&] { return CreateObject(&editor, nullptr, reinterpret_cast<EDITDATA*>(block.data())) == -1; }, [] {}},
  };
  QuilletTest::Recorder& recorder = QuilletTest::Recorder::Instance();
  for (const Case& c : cases) {
    long stoppedAtBoundary = 0;
    for (long failAt = 1;; ++failAt) {
      c.prepare();
      recorder.Reset();
      injector = Injector{true, failAt, 0, false};
      const bool empty = c.call();
      const Injector run = injector;
      injector.armed = false;
      c.cleanUp();
      if (!run.failed) {
        EXPECT_FALSE(empty) << c.routine << " answers with every allocation granted";
        break;
      }
      bool stopped = false;
      for (const QuilletTest::RecordedLog& line : recorder.logs)
        stopped = stopped || line.text.rfind(std::string(c.routine) + ": stopped by std::bad_alloc", 0) == 0;
      stoppedAtBoundary += stopped;
      if (stopped) {
        EXPECT_TRUE(empty) << c.routine << ", failing allocation " << failAt;
      }
      for (const QuilletTest::RecordedBox& box : recorder.boxes)
        EXPECT_NE(box.caption, "Kestrune SDK error - Quillet") << c.routine << ", failing allocation " << failAt;
      ASSERT_LT(failAt, 10000) << c.routine;
    }
    EXPECT_GT(stoppedAtBoundary, 0) << c.routine << ": no failure reached the boundary";
  }
}

// "For Each Selected Node" learns of the nodes an event deletes through an index it builds at the
// first deletion. Whichever allocation fails from there on, the walk never visits a freed node
// (AddressSanitizer would see it) and skips the deleted one exactly when it is gone.
TEST_F(AllocationFailureTest, AWalkSkipsTheNodesAnEventDeletesWhenItsIndexFindsNoMemory) {
  long runsWithAFailure = 0;
  for (long failAt = 1; failAt <= 4; ++failAt) {
    FakeHost host("<list><a/><b/><c/><d/></list>");
    Extension& x = host.object();
    x.SelectNodes(u"/list/*");
    ASSERT_EQ(x.XPathSelectionSize(), 4);
    TiXmlNode* c = x.document->FirstChildElement("list")->FirstChildElement("c");
    std::string visited;
    bool deleted = false;
    host.onEvent = [&](int) {
      visited += x.currentNode->Value();
      if (visited != "a") return;
      x.currentNode = c;
      injector = Injector{true, failAt, 0, false};
      x.DeleteNode();
      injector.armed = false;
      runsWithAFailure += injector.failed;
      deleted = !x.document->FirstChildElement("list")->FirstChildElement("c");
    };
    x.ForEachSelectedNode();
    EXPECT_EQ(visited, deleted ? "abd" : "abcd") << "failing allocation " << failAt;
  }
  EXPECT_GT(runsWithAFailure, 0);
}

// The checker's thread hands its outcome over by copying three texts; nothing above that thread
// would catch a failed copy. Whichever copy fails, the record still ends in a final state.
TEST(UpdateOutcomeHandOver, AFailedCopyOfTheTextsEndsTheCheckInsteadOfEscapingTheThread) {
  namespace Update = Kestrune::Update;
  Update::CheckOutcome outcome;
  outcome.state = Update::UpdateState::MinorUpdate;
  outcome.log = std::string(200, 'l');
  outcome.message = std::string(200, 'm');
  outcome.url = "https://example.org/" + std::string(200, 'u');
  long failures = 0;
  for (long failAt = 1;; ++failAt) {
    Update::ResetUpdateCheckerForTesting();
    injector = Injector{true, failAt, 0, false};
    Update::PublishUpdateOutcomeForTesting(outcome);
    const Injector run = injector;
    injector.armed = false;
    const Update::UpdateResult result = Update::ReadUpdateResult();
    if (!run.failed) {  // every copy went through
      EXPECT_EQ(result.state, Update::UpdateState::MinorUpdate);
      EXPECT_EQ(*result.url, outcome.url);
      break;
    }
    ++failures;
    EXPECT_EQ(result.state, Update::UpdateState::ExtDevError) << failAt;
    EXPECT_TRUE(result.message->empty() && result.url->empty()) << failAt;
    ASSERT_LT(failAt, 10);
  }
  EXPECT_GE(failures, 1);
  Update::ResetUpdateCheckerForTesting();
}

}  // namespace
