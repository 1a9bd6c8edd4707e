// The `quillet` tool, run in-process through QuilletTool::Run: its command lines (help, usage
// errors), encrypt/decrypt against the object's own "Save Encrypted File" files, print, and
// the descriptor check's report of the framework's start-up messages.
#include "platform/whole_file.h"
#include "support/test_support.h"
#include "support/fake_host.h"
#include "support/test_support.h"
#include "tools/quillet/quillet_tool.h"
#include "xml_object/base64_text.h"
#include "xml_object/encrypted_file_format.h"
#include "xml_object/sealed_file_format.h"
#include "xml_object/extension.h"
#include "xml_object/xml_deep_parse.h"

#include "core/settings_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using QuilletTest::FakeHost;
using QuilletTest::MakeTempDir;
using QuilletTest::ReadFile;
using QuilletTest::WriteFile;

// Result of one in-process run: the exit status plus everything the tool wrote to its output and
// error streams. Tests use 0 for success, 1 for a failed operation and 2 for a usage error.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Calls QuilletTool::Run with two string streams in place of the console, so each test can compare
// exact text without starting a process. The streams are read only after Run returns.
Outcome RunTool(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int status = QuilletTool::Run(arguments, out, err);
  return {status, out.str(), err.str()};
}

// Plain substring test, used because most expectations check only one message inside longer
// output.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// gtest builds a new fixture object for every TEST_F. So each test gets its own
// MakeTempDir("quillet-tool") folder, and file names reused across tests, such as "out" or
// "save.xml", stay separate.
class QuilletToolTest : public ::testing::Test {
 protected:
  QuilletToolTest() : dir_(MakeTempDir("quillet-tool")) {}
  // Joins a bare name onto the test's folder with '/'. Callers pass only file names, or a name
  // with a space like "no folder/out" to point into a folder that was never created.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// The overview must list each command indented by two spaces. Each command's help must come out
// the same way whether asked for as "COMMAND --help" or "help COMMAND".
TEST_F(QuilletToolTest, HelpForTheToolAndEveryCommand) {
  const Outcome overview = RunTool({"--help"});
  EXPECT_EQ(overview.status, 0);
  // For every command, both help forms must exit 0, print "Usage: quillet COMMAND" on the output
  // stream and leave the error stream empty.
  for (const char* command : {"encrypt", "decrypt", "seal", "unseal", "print", "descriptor", "settings"}) {
    EXPECT_TRUE(Contains(overview.out, std::string("  ") + command)) << command;
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{command, "--help"}, std::vector<std::string>{"help", command}}) {
      const Outcome help = RunTool(line);
      EXPECT_EQ(help.status, 0) << command;
      EXPECT_TRUE(Contains(help.out, std::string("Usage: quillet ") + command)) << command;
      EXPECT_EQ(help.err, "") << command;
    }
  }
  // A subcommand has its own help, reached by putting --help after the subcommand.
  EXPECT_TRUE(Contains(RunTool({"descriptor", "check", "--help"}).out, "Usage: quillet descriptor check FILE"));
  EXPECT_EQ(RunTool({}).status, 2);  // no command: the overview on the error stream
}

// Each case pairs a bad command line with the first line of its error message. Unknown commands,
// wrong argument counts, bad option values and conflicting options all count as usage errors.
TEST_F(QuilletToolTest, WrongCommandLinesAreUsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"frobnicate"}, "quillet: unknown command 'frobnicate'"},
      {{"help", "frobnicate"}, "quillet: unknown command 'frobnicate'"},
      {{"encrypt"}, "quillet encrypt: expected IN and OUT"},
      {{"encrypt", "a", "b", "c"}, "quillet encrypt: expected IN and OUT"},
      {{"encrypt", "a", "b", "--key"}, "quillet encrypt: option '--key' needs a value"},
      {{"decrypt", "--compact", "a", "b"}, "quillet decrypt: unknown option '--compact'"},
      {{"print", "--compact", "--formatted", "f"}, "quillet print: choose one of --compact and --formatted"},
      {{"print", "--compact=yes", "f"}, "quillet print: option '--compact' takes no value"},
      {{"print"}, "quillet print: expected one FILE"},
      {{"print", "--indent", "17", "f"}, "quillet print: --indent takes a number of spaces from 0 to 16, or tab"},
      {{"print", "--indent", "-1", "f"}, "quillet print: --indent takes a number of spaces from 0 to 16, or tab"},
      {{"print", "--indent=tabs", "f"}, "quillet print: --indent takes a number of spaces from 0 to 16, or tab"},
      {{"print", "--compact", "--indent", "2", "f"}, "quillet print: --indent is for the formatted form, not --compact"},
      {{"descriptor"}, "quillet descriptor: expected a subcommand: check"},
      {{"descriptor", "lint", "f"}, "quillet descriptor: unknown subcommand 'lint'"},
      {{"descriptor", "check"}, "quillet descriptor: expected one FILE"},
  };
  // Every usage error must exit 2 and write nothing to the output stream. The message must be
  // followed directly by a line starting "Try 'quillet ", which points to the help.
  for (const Case& c : cases) {
    const Outcome outcome = RunTool(c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.message;
    EXPECT_TRUE(Contains(outcome.err, c.message + "\nTry 'quillet ")) << outcome.err;
    EXPECT_EQ(outcome.out, "") << c.message;
  }
}

// encrypt writes what the object's Save Encrypted File writes; decrypt reads it back to the
// compact text; both with the key completed as Set Key completes it.
TEST_F(QuilletToolTest, EncryptAndDecryptAgreeWithTheObject) {
  // CRLF line ends and four-space indentation give the formatted input. The test can then tell the
  // raw bytes apart from the compact text that --compact produces.
  const std::string formatted = "<?xml version=\"1.0\"?>\r\n<save>\r\n    <item n=\"1\">sword</item>\r\n</save>\r\n";
  WriteFile(Path("save.xml"), formatted);
  struct Case {
    const char16_t* setKey;  // null: no Set Key
    std::vector<std::string> keyOption;
  };
  // Four key setups, each with a Set Key call on the object and the matching tool option: no key
  // at all, an empty key passed as a separate argument, a short key in --key=VALUE form, and a key
  // containing spaces.
  const Case cases[] = {
      {nullptr, {}}, {u"", {"--key", ""}}, {u"ab", {"--key=ab"}}, {u"a long key", {"--key", "a long key"}}};
  for (const Case& c : cases) {
    // A new host for each case, so one case's SetKey call never carries over into the next.
    FakeHost host(formatted);
    if (c.setKey) host->SetKey(c.setKey);
    host->SaveEncryptedFile(QuilletTest::U16(Path("object.dat")).c_str());
    // The document text is read after the save. The decrypt step must give back exactly this
    // compact text.
    const std::string compact = QuilletTest::U8(host->GetDocText());

    // Built up in a fixed order: command, --compact, any key option, then IN and OUT. The key
    // option may be empty, two words, or one --key=VALUE word.
    std::vector<std::string> encrypt = {"encrypt", "--compact"};
    encrypt.insert(encrypt.end(), c.keyOption.begin(), c.keyOption.end());
    encrypt.insert(encrypt.end(), {Path("save.xml"), Path("tool.dat")});
    const Outcome encrypted = RunTool(encrypt);
    EXPECT_EQ(encrypted.status, 0) << encrypted.err;
    // The tool's file and the object's file must match byte for byte, not just decrypt to the same
    // document.
    EXPECT_EQ(ReadFile(Path("tool.dat")), ReadFile(Path("object.dat")));

    std::vector<std::string> decrypt = {"decrypt"};
    decrypt.insert(decrypt.end(), c.keyOption.begin(), c.keyOption.end());
    decrypt.insert(decrypt.end(), {Path("object.dat"), Path("back.xml")});
    const Outcome decrypted = RunTool(decrypt);
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    // Decrypt must write the object's compact text, not the formatted input the test started from.
    EXPECT_EQ(ReadFile(Path("back.xml")), compact);
  }

  // Without --compact the bytes of IN are enciphered as they are.
  EXPECT_EQ(RunTool({"encrypt", Path("save.xml"), Path("raw.dat")}).status, 0);
  // With no --compact and no --key, the output must equal EncipherText applied to the unchanged
  // formatted bytes under the key string "9605".
  const std::vector<std::uint8_t> raw = Quillet::EncipherText(formatted, "9605");
  EXPECT_EQ(ReadFile(Path("raw.dat")), std::string(raw.begin(), raw.end()));
}

// Each bad input must give its status and message. When the case names an output, the file must
// then hold exactly that.
TEST_F(QuilletToolTest, CipherCommandsReportBadInputAndStillDoWhatTheObjectDoes) {
  // A validly enciphered file. The cases below decrypt it under a wrong key, and a 9-byte cut of
  // it serves as input whose length is not a multiple of 8.
  const std::vector<std::uint8_t> good = Quillet::EncipherText("<a>sixteen bytes!</a>", "9605");
  WriteFile(Path("good.dat"), std::string(good.begin(), good.end()));
  WriteFile(Path("odd.dat"), std::string(good.begin(), good.begin() + 9));
  WriteFile(Path("empty"), "");
  // The explicit length 9 keeps the zero byte that sits after "<a/>". The expected message gives
  // its place as offset 4.
  WriteFile(Path("zero.xml"), std::string("<a/>\0<b/>", 9));
  // The end tag does not match, and "</a>" starts at column 7 of row 1. The plain encrypt only
  // warns about this, while --compact refuses.
  WriteFile(Path("broken.xml"), "<a><b></a>");

  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;  // part of the error stream
    std::string output;   // the file written ("-" when none is)
  };
  // An output of "" means the tool must have replaced "previous" with an empty file. "-" means the
  // case does not check the file.
  const Case cases[] = {
      {{"decrypt", "--key", "wrong", Path("good.dat"), Path("out")},
       1,
       "does not decipher to a well-formed document",
       "-"},
      {{"decrypt", Path("odd.dat"), Path("out")}, 1, "is 9 bytes long, not a multiple of 8", "-"},
      {{"decrypt", Path("empty"), Path("out")},
       0,
       "is empty; \"Load Encrypted File\" leaves the document unchanged",
       ""},
      {{"decrypt", Path("missing"), Path("out")}, 1, "missing' cannot be opened", "-"},
      {{"decrypt", dir_, Path("out")}, 1, "is a folder, not a file", "-"},
      {{"decrypt", Path("good.dat"), Path("no folder/out")}, 1, "no folder/out' cannot be opened", "-"},
      {{"encrypt", Path("empty"), Path("out")}, 0, "is empty too", ""},
      {{"encrypt", Path("zero.xml"), Path("out")}, 0, "holds a zero byte at offset 4", "-"},
      {{"encrypt", Path("broken.xml"), Path("out")},
       0,
       "will record error 9 \"Error reading end tag.\" at row 1, column 7",
       "-"},
      {{"encrypt", "--compact", Path("broken.xml"), Path("out")}, 1, "is not a well-formed document", "-"},
      {{"encrypt", "--compact", Path("missing"), Path("out")}, 1, "cannot be opened", "-"},
  };
  for (const Case& c : cases) {
    // Each case starts with "previous" in the output file, so an unchanged file can be told apart
    // from one rewritten with the same or empty content.
    WriteFile(Path("out"), "previous");
    const Outcome outcome = RunTool(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.message;
    EXPECT_TRUE(Contains(outcome.err, c.message)) << outcome.err;
    if (c.output != "-") {
      EXPECT_EQ(ReadFile(Path("out")), c.output) << c.message;
    }
  }
  // A failed --compact encrypt writes nothing; a wrong-key decrypt still writes what it got.
  WriteFile(Path("out"), "previous");
  // After a refused --compact encrypt, the "previous" text must still be there.
  RunTool({"encrypt", "--compact", Path("broken.xml"), Path("out")});
  EXPECT_EQ(ReadFile(Path("out")), "previous");
  RunTool({"decrypt", "--key", "wrong", Path("good.dat"), Path("out")});
  // A wrong-key decrypt exits 1 but still writes exactly what DecipherToText produces for that
  // key.
  EXPECT_EQ(ReadFile(Path("out")), Quillet::DecipherToText(good, "wrong"));
}

// seal writes what the object's Load Sealed File and Open Sealed Text open, under the key
// completed as Set Key completes it; unseal opens what the object's Save Sealed File and
// SealedDocText( give, and refuses what the object refuses, writing nothing.
TEST_F(QuilletToolTest, SealAndUnsealAgreeWithTheObject) {
  // One small document is sealed under each of three keys, including the empty key.
  WriteFile(Path("save.xml"), "<save><gold>120</gold></save>");
  for (const std::string& key : {std::string(""), std::string("ab"), std::string("a long key")}) {
    // ASSERT stops this test at once if either seal fails, so the object is never asked to load a
    // file that was not written.
    ASSERT_EQ(RunTool({"seal", "--key", key, Path("save.xml"), Path("tool.sealed")}).status, 0) << key;
    ASSERT_EQ(RunTool({"seal", "--text", "--key", key, Path("save.xml"), Path("tool.txt")}).status, 0) << key;
    // The host starts with a different document. A successful load is then shown by the text
    // changing to the sealed one.
    FakeHost host("<other/>");
    host->SetKey(QuilletTest::U16(key).c_str());
    host->LoadSealedFile(QuilletTest::U16(Path("tool.sealed")).c_str());
    EXPECT_TRUE(host->LoadSuccessful()) << key;
    EXPECT_EQ(QuilletTest::U8(host->GetDocText()), "<save><gold>120</gold></save>") << key;
    // The document is reset to <other/> before OpenSealedText, so the second check proves the text
    // form was opened and does not just see the file form's result.
    host->Parse(u"<other/>");
    host->OpenSealedText(QuilletTest::U16(ReadFile(Path("tool.txt"))).c_str());
    EXPECT_EQ(QuilletTest::U8(host->GetDocText()), "<save><gold>120</gold></save>") << key;

    // Now the opposite direction: the object seals its own document, both as a file and as text,
    // under the same key. The tool must unseal both.
    host->Parse(u"<from object=\"1\"/>");
    host->SaveSealedFile(QuilletTest::U16(Path("object.sealed")).c_str());
    WriteFile(Path("object.txt"), QuilletTest::U8(host->SealedDocText()));
    for (const char* in : {"object.sealed", "object.txt"}) {
      const Outcome opened = RunTool({"unseal", "--key", key, Path(in), Path("back.xml")});
      EXPECT_EQ(opened.status, 0) << key << " " << in << ": " << opened.err;
      // The unsealed output is the object's compact text, which writes a space before "/>".
      EXPECT_EQ(ReadFile(Path("back.xml")), "<from object=\"1\" />") << key << " " << in;
    }
  }

  // This uses the object.sealed left by the last loop pass, the one sealed under "a long key".
  std::string sealed = ReadFile(Path("object.sealed"));
  // Flipping the lowest bit of the middle byte makes a sealed file whose content has changed but
  // whose length has not.
  sealed[sealed.size() / 2] ^= 1;
  WriteFile(Path("changed.sealed"), sealed);
  WriteFile(Path("out"), "previous");
  // Three refusals: the changed file under its own key, the intact file under another key, and a
  // plain XML file that was never sealed.
  const std::vector<std::vector<std::string>> refused = {
      {"unseal", "--key", "a long key", Path("changed.sealed"), Path("out")},
      {"unseal", "--key", "another", Path("object.sealed"), Path("out")},
      {"unseal", "--key", "a long key", Path("save.xml"), Path("out")},
  };
  // All three must exit 1, give the same refusal message and leave "previous" in the output file.
  for (const auto& line : refused) {
    const Outcome outcome = RunTool(line);
    // line[3] is the input file argument, used only to label a failing expectation.
    EXPECT_EQ(outcome.status, 1) << line[3];
    EXPECT_TRUE(Contains(outcome.err, "is refused: Error: the sealed file was changed, damaged, or sealed with another key."))
        << outcome.err;
    EXPECT_EQ(ReadFile(Path("out")), "previous");
  }
  WriteFile(Path("broken.xml"), "<a><b></a>");
  // Like the plain encrypt, seal warns about a document that will record a parse error but still
  // exits 0.
  const Outcome broken = RunTool({"seal", Path("broken.xml"), Path("out")});
  EXPECT_EQ(broken.status, 0);
  EXPECT_TRUE(Contains(broken.err, "will record error 9")) << broken.err;
  EXPECT_EQ(RunTool({"seal", Path("missing"), Path("out")}).status, 1);
  // unseal given only one path is a usage error.
  EXPECT_EQ(RunTool({"unseal", Path("out")}).status, 2);
}

TEST_F(QuilletToolTest, PrintShowsTheObjectsFormsAndErrors) {
  // The input mixes CRLF, a lone CR, an escaped ampersand, a comment and an empty element. This
  // shows the object normalising line ends and rewriting the layout.
  WriteFile(Path("doc.xml"), "<?xml version=\"1.0\"?>\r\n<r a=\"x&amp;y\">\r\n  <b>t</b><!--c-->\r<e/></r>");
  const Outcome formatted = RunTool({"print", Path("doc.xml")});
  EXPECT_EQ(formatted.status, 0);
  // The formatted form indents each level by four spaces, writes "<e />" with a space, and ends
  // with a newline.
  EXPECT_EQ(formatted.out,
            "<?xml version=\"1.0\" ?>\n<r a=\"x&amp;y\">\n    <b>t</b>\n    <!--c-->\n    <e />\n</r>\n");
  EXPECT_EQ(RunTool({"print", "--formatted", Path("doc.xml")}).out, formatted.out);
  const Outcome compact = RunTool({"print", "--compact", Path("doc.xml")});
  EXPECT_EQ(compact.status, 0);
  // The compact form puts the whole document on one line, and the tool still adds a closing
  // newline.
  EXPECT_EQ(compact.out, "<?xml version=\"1.0\" ?><r a=\"x&amp;y\"><b>t</b><!--c--><e /></r>\n");

  // "<b>text</b>" takes 11 columns and "<c>" 3 more, so the wrong "</a>" starts at row 2, column
  // 15, as the error below expects.
  WriteFile(Path("broken.xml"), "<a>\n<b>text</b><c></a>");
  const Outcome broken = RunTool({"print", "--compact", Path("broken.xml")});
  // Printing a document with an error exits 1 but still prints the part the object kept, with the
  // unclosed <c> written as empty.
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.out, "<a><b>text</b><c /></a>\n");  // what the object keeps
  EXPECT_TRUE(Contains(broken.err, "error 9 \"Error reading end tag.\" at row 2, column 15")) << broken.err;

  WriteFile(Path("empty.xml"), "");
  const Outcome empty = RunTool({"print", Path("empty.xml")});
  EXPECT_EQ(empty.status, 1);
  // An empty file is error 13, and the message line ends right after the quoted text, with no row
  // and column.
  EXPECT_TRUE(Contains(empty.err, "error 13 \"Error document empty.\"\n")) << empty.err;
  EXPECT_EQ(RunTool({"print", Path("missing.xml")}).status, 1);
}

// The choices of "Set Indentation" and "Set Keep Whitespace", as options.
TEST_F(QuilletToolTest, PrintFollowsTheIndentationAndWhiteSpaceChoices) {
  // Each case adds options before the file name and compares the whole output.
  WriteFile(Path("doc.xml"), "<r>\n  <b> t </b>\n  <c>1 <d/> 2</c>\n</r>");
  // The case options must come between "print" and the file, where the loop below puts them.
  const struct {
    std::vector<std::string> options;
    const char* out;
  } cases[] = {
      {{}, "<r>\n    <b>t</b>\n    <c>1\n        <d />2\n    </c>\n</r>\n"},
      {{"--indent", "1"}, "<r>\n <b>t</b>\n <c>1\n  <d />2\n </c>\n</r>\n"},
      {{"--indent=tab"}, "<r>\n\t<b>t</b>\n\t<c>1\n\t\t<d />2\n\t</c>\n</r>\n"},
      // The file's own layout: its line breaks and indentation are texts when white space is kept.
      {{"--keep-whitespace"}, "<r>\n  <b> t </b>\n  <c>1 <d /> 2</c>\n</r>\n"},
      {{"--keep-whitespace", "--indent", "1"}, "<r>\n  <b> t </b>\n  <c>1 <d /> 2</c>\n</r>\n"},
      {{"--keep-whitespace", "--compact"}, "<r>&#x0A;  <b> t </b>&#x0A;  <c>1 <d /> 2</c>&#x0A;</r>\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"print"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(Path("doc.xml"));
    const Outcome outcome = RunTool(arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // arguments[1] is the first option, or the file name for the case with no options, and serves
    // only as a label.
    EXPECT_EQ(outcome.out, c.out) << arguments[1];
  }
}

// UTF-16 without a byte-order mark is found by its "<?"; bytes in no encoding the object reads
// are error 20, as "Load File" reports them.
TEST_F(QuilletToolTest, PrintFindsTheEncodingAsTheObjectDoes) {
  // Builds UTF-16 with the low byte first and no byte-order mark. The tool has to find the
  // encoding from the "<?" at the start.
  std::string noMark;
  for (char16_t unit : std::u16string(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00e9</a>"))
    noMark += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  WriteFile(Path("no-mark.xml"), noMark);
  const Outcome printed = RunTool({"print", Path("no-mark.xml")});
  EXPECT_EQ(printed.status, 0) << printed.err;
  // The declaration is rewritten to say UTF-8, and é comes out as its two UTF-8 bytes.
  EXPECT_EQ(printed.out, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<a>\xC3\xA9</a>\n");

  // Eight bytes of two-byte units with no "<?" at the start. The expected result is error 20, with
  // nothing printed on the output stream.
  WriteFile(Path("wide.xml"), std::string("<\0a\0/\0>\0", 8));
  const Outcome wide = RunTool({"print", Path("wide.xml")});
  EXPECT_EQ(wide.status, 1);
  EXPECT_EQ(wide.out, "");
  EXPECT_TRUE(Contains(wide.err, "error 20 \"Error: the file's encoding is neither UTF-8 nor UTF-16.\"\n")) << wide.err;
}

// Each case runs the xpath command on one document with one expression. Node-sets print one node
// per line, numbers and booleans print their value, and a bad expression gives a column.
TEST_F(QuilletToolTest, XPathPrintsMatchesAsTheObjectDoesOrTheValue) {
  WriteFile(Path("save.xml"), "<save><item id=\"a&amp;b\" p=\"2\">x<b/></item><item id=\"c\" p=\"3\"/><!--n--></save>");
  struct Case {
    const char* expression;
    int status;
    const char* out;
    const char* err;  // a part of the error stream
  };
  // sum(//@p) adds 2 and 3 to print 5. "//item[" has seven characters, so the error falls at
  // column 8, just past the end. In "count(1)" column 7 is the argument 1.
  const Case cases[] = {
      {"//item", 0, "<item id=\"a&amp;b\" p=\"2\">x<b /></item>\n<item id=\"c\" p=\"3\" />\n", ""},
      {"//item/@id", 0, "id=\"a&amp;b\"\nid=\"c\"\n", ""},
      {"//comment() | //text()", 0, "x\n<!--n-->\n", ""},
      {"sum(//@p)", 0, "5\n", ""},
      {"//nothing", 0, "", ""},
      {"count(//item) = 2", 0, "true\n", ""},
      {"//item[", 1, "", "'//item[': column 8: the expression ends where a value or a path was expected"},
      {"count(1)", 1, "", "column 7: the argument of count() must be a node-set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const Outcome outcome = RunTool({"xpath", Path("save.xml"), c.expression});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_TRUE(Contains(outcome.err, c.err)) << outcome.err;
  }
  // A missing input file is an operation failure, giving status 1.
  EXPECT_EQ(RunTool({"xpath", Path("missing.xml"), "/"}).status, 1);
  // An expression is required, so a missing one is a usage error, giving status 2.
  EXPECT_EQ(RunTool({"xpath", Path("save.xml")}).status, 2);
}

TEST_F(QuilletToolTest, PrintReportsNestingBeyondTheLimitAsTheObjectDoes) {
  std::string tooDeep;
  // Exactly kMaxElementNesting opening tags go on row 1. The <x/> on row 2, after one space, is
  // the element that goes over the limit, at row 2, column 2.
  for (size_t i = 0; i < Quillet::kMaxElementNesting; ++i) tooDeep += "<d>";
  WriteFile(Path("deep.xml"), tooDeep + "\n <x/>");
  const Outcome outcome = RunTool({"print", "--compact", Path("deep.xml")});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(Contains(outcome.err, "error 18 \"Error: elements nested too deeply.\" at row 2, column 2"))
      << outcome.err;
}

// The check runs the framework's real start-up on the file and prints what it would show.
TEST_F(QuilletToolTest, DescriptorCheckPrintsTheStartupMessages) {
  // Each case is a descriptor file, the expected status and the exact message lines the check must
  // print on the output stream.
  struct Case {
    const char* name;
    std::string json;
    int status;
    std::vector<std::string> lines;
  };
  // The "\\n" in the expected messages is a literal backslash followed by n inside the printed
  // message, not a line break.
  const Case cases[] = {
      {"clean",
       "{\"EN\":{\"About\":{\"Name\":\"X\"},\"Actions\":[{\"Parameters\":[[\"Text\",\"t\"]]}],\"Conditions\":[],"
       "\"Expressions\":[{\"Returns\":\"Integer\"}]}}",
       0,
       {}},
      {"unparsable",
       "",
       1,
       {"[box:error] Error parsing JSON - Quillet: JSON file for Quillet couldn't be parsed:\\nLine 1, char 0: "
        "Unrecognised start; not a UTF-8 BOM or brace. Is the JSON not in UTF-8 encoding?"}},
      {"faulty entries",
       "{\"EN\":{\"About\":{\"Name\":\"X\"},\"Actions\":[{\"Parameters\":[[\"Bogus\",\"x\"]]}, 5],"
       "\"Expressions\":[{\"Returns\":\"Nope\"}]}}",
       1,
       {"[box:error] Kestrune Params error - Quillet: Error reading parameter type \"Bogus\", couldn't match it to a "
        "Params value.",
        "[box:error] Error reading action JSON - Quillet: Invalid JSON reference for action ID 1, expected object.",
        "[box:error] Kestrune ExpReturnType error - Quillet: Error reading expression return type \"Nope\", couldn't "
        "match "
        "it to a ExpReturnType value."}},
      {"no language block",
       "{\"Identifier\":\"ABCD\"}",
       1,
       {"[box:error] Internal JSON error - Quillet: The JSON parser could not find a JSON object to use for current "
        "language."}},
  };
  // The same descriptor.json is rewritten for every case, so no earlier case's content is read by
  // a later one.
  for (const Case& c : cases) {
    WriteFile(Path("descriptor.json"), c.json);
    const Outcome outcome = RunTool({"descriptor", "check", Path("descriptor.json")});
    EXPECT_EQ(outcome.status, c.status) << c.name << ": " << outcome.err;
    std::string expected;
    // The expected output is the case's lines, each ending in a newline. The clean case therefore
    // expects nothing at all.
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_EQ(outcome.out, expected) << c.name;
  }
  EXPECT_EQ(RunTool({"descriptor", "check", Path("missing.json")}).status, 1);
}

// A UTF-16 file (either byte order, the mark first) is read as "Load File" reads it: printed and
// enciphered as the UTF-8 document it holds.
TEST_F(QuilletToolTest, Utf16FilesAreReadAsTheObjectReadsThem) {
  // The text starts with a byte-order mark and holds CRLFs, é and a character outside the BMP. The
  // last one is stored as a surrogate pair, which both byte orders must rebuild.
  const std::u16string text = u"\uFEFF<list>\r\n<item n=\"\u00e9t\u00e9\">\U0001F600</item>\r\n</list>";
  std::string little, big;
  // Each 16-bit unit is written low byte first for the little-endian file and high byte first for
  // the big-endian file.
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    little += std::string{low, high};
    big += std::string{high, low};
  }
  WriteFile(Path("little.xml"), little);
  WriteFile(Path("big.xml"), big);
  // The expected compact UTF-8: the mark and the CRLF layout are gone, é is two bytes and the
  // emoji is four.
  const std::string compact = "<list><item n=\"\xc3\xa9t\xc3\xa9\">\xf0\x9f\x98\x80</item></list>";
  for (const char* name : {"little.xml", "big.xml"}) {
    const Outcome printed = RunTool({"print", "--compact", Path(name)});
    EXPECT_EQ(printed.status, 0) << name << ": " << printed.err;
    EXPECT_EQ(printed.out, compact + "\n") << name;

    // The encrypt and decrypt round trip must give the same UTF-8 text that print shows.
    ASSERT_EQ(RunTool({"encrypt", "--compact", Path(name), Path("out.dat")}).status, 0) << name;
    ASSERT_EQ(RunTool({"decrypt", Path("out.dat"), Path("back.xml")}).status, 0) << name;
    EXPECT_EQ(ReadFile(Path("back.xml")), compact) << name;
  }
}

// The tool's outputs go through the same replacing write as the object's saves: a write that
// fails part way keeps the file that was there.
TEST_F(QuilletToolTest, AnOutputThatFailsPartWayKeepsTheOldFile) {
  WriteFile(Path("save.xml"), "<save level=\"2\"/>");
  WriteFile(Path("out.dat"), "the previous save");
  // The write failure is turned on just before this one run and turned back off with
  // WriteStep::None right after it, before any expectation is checked.
  Kestrune::Platform::InjectWriteFaultForTesting(Kestrune::Platform::WriteStep::Write, 3);
  const Outcome outcome = RunTool({"encrypt", Path("save.xml"), Path("out.dat")});
  Kestrune::Platform::InjectWriteFaultForTesting(Kestrune::Platform::WriteStep::None);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(Contains(outcome.err, "out.dat' cannot be written completely")) << outcome.err;
  // The failed encrypt exits 1, yet out.dat still holds its old content, so the write never left a
  // half-written file.
  EXPECT_EQ(ReadFile(Path("out.dat")), "the previous save");
}

// Each case is a settings file and one key; the output for that key is the value line, the
// meaning line and the notes, exactly.
TEST_F(QuilletToolTest, SettingsShowsWhatTheFrameworkReadsAndWhy) {
  // The expected text covers every line the tool prints for the key: value, meaning, and where it
  // came from or why a line was skipped.
  struct Case {
    const char* name;
    std::string file;
    const char* key;
    std::string expected;
  };
  // The cases cover trimming one space on each side of "=", the first line winning, indented or
  // wrongly cased keys being skipped, CRLF line ends, list values, the fallback for a value not in
  // the list, server values, and a key the framework does not read.
  const Case cases[] = {
      {"one space on each side of = goes", "Languages = French;UK English\n", "Languages",
       "Languages=French;UK English\n"
       "    language blocks in order of preference (matched ignoring case, in the editor only): \"French\", "
       "\"UK English\"; the default block when none matches\n"
       "    from line 1\n"},
      {"only one space goes", "MsgBoxForMinorUpdate =  true\n", "MsgBoxForMinorUpdate",
       "MsgBoxForMinorUpdate= true\n"
       "    not exactly \"true\": no minor-update message box\n"
       "    from line 1\n"},
      {"the first line counts", "x\nMsgBoxForMajorUpdate=false\nMsgBoxForMajorUpdate=true\n", "MsgBoxForMajorUpdate",
       "MsgBoxForMajorUpdate=false\n"
       "    the major-update message box is not shown\n"
       "    from line 2\n"
       "    line 3 sets it again and is ignored: the first line counts\n"},
      {"an indented line is not read", "  ReportAllUpdateCheckErrors=true\n", "ReportAllUpdateCheckErrors",
       "ReportAllUpdateCheckErrors is not set\n"
       "    not exactly \"true\": the update-check errors that are usually suppressed stay silent\n"
       "    line 1 is indented and is not read: a key must start its line\n"},
      {"keys are case-sensitive", "languages=French\n", "Languages",
       "Languages is not set\n"
       "    not set: the descriptor's default language block is used\n"
       "    line 1 writes the key as \"languages\" and is not read: keys are case-sensitive\n"},
      {"windows line ends", "ReportAllUpdateCheckErrors=true\r\nx=1\r\n", "ReportAllUpdateCheckErrors",
       "ReportAllUpdateCheckErrors=true\n"
       "    every update-check error is reported\n"
       "    from line 1\n"},
      {"the product among spaces and semicolons", "DisableUpdateCheckFor=Other ;  Quillet\n", "DisableUpdateCheckFor",
       "DisableUpdateCheckFor=Other ;  Quillet\n"
       "    switches the update check of Quillet off\n"
       "    from line 1\n"},
      {"the product in other case", "DisableUpdateCheckFor=quillet\n", "DisableUpdateCheckFor",
       "DisableUpdateCheckFor=quillet\n"
       "    does not name Quillet (exact case) or \"*\": the update check of Quillet runs\n"
       "    from line 1\n"},
      {"an upgrade-box value out of the list", "SmartPropertiesUpgradeBox=never, once\n", "SmartPropertiesUpgradeBox",
       "SmartPropertiesUpgradeBox=never, once\n"
       "    not one of \"always\", \"always, once\", \"for reset only\", \"for reset only, once\", \"never\" "
       "(exact case): \"for reset only, once\" is used, and a \"Kestrune INI error\" box says so when older objects "
       "are upgraded\n"
       "    from line 1\n"},
      {"the wildcard after another name", "DisableUpdateCheckFor=Other; *\n", "DisableUpdateCheckFor",
       "DisableUpdateCheckFor=Other; *\n"
       "    switches the update check of Quillet off\n"
       "    from line 1\n"},
      {"a server with its port", "UpdateServer = updates.example.org:8080\n", "UpdateServer",
       "UpdateServer=updates.example.org:8080\n"
       "    the update check asks updates.example.org at port 8080\n"
       "    from line 1\n"},
      {"a server that is no host name", "UpdateServer=http://example.org/\n", "UpdateServer",
       "UpdateServer=http://example.org/\n"
       "    not a host name or host:port: the update check ends with an error box\n"
       "    from line 1\n"},
      {"a key the framework does not read", "Colour=blue\n", "Colour",
       "Colour=blue\n"
       "    not a key the framework reads\n"
       "    from line 1\n"},
  };
  // Each case overwrites Kestrune.ini and asks for one key. The whole output must match exactly,
  // and even an unset key exits 0.
  for (const Case& c : cases) {
    WriteFile(Path("Kestrune.ini"), c.file);
    const Outcome outcome = RunTool({"settings", Path("Kestrune.ini"), c.key});
    EXPECT_EQ(outcome.status, 0) << c.name << ": " << outcome.err;
    EXPECT_EQ(outcome.out, c.expected) << c.name;
  }
}

TEST_F(QuilletToolTest, SettingsListsEveryKnownKeyAndReportsFilesItCannotRead) {
  // Only one key is set, so the full listing must show every other key as not set.
  WriteFile(Path("Kestrune.ini"), "SmartPropertiesUpgradeBox = always, once\n");
  const Outcome all = RunTool({"settings", Path("Kestrune.ini")});
  EXPECT_EQ(all.status, 0);
  size_t previous = 0;
  // kSettingsKeys ends at an entry with a null name. Each key's line must appear at or after the
  // previous key's, so the listing follows the order of the list.
  for (const Kestrune::SettingsKey* key = Kestrune::kSettingsKeys; key->name; ++key) {
    const std::string line = key->name + std::string(key->name == std::string("SmartPropertiesUpgradeBox")
                                                         ? "=always, once\n    understood"
                                                         : " is not set\n");
    const size_t at = all.out.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    EXPECT_GE(at, previous) << key->name << " out of order";
    previous = at;
  }
  // Listing every known key must not produce the note for unknown keys.
  EXPECT_FALSE(Contains(all.out, "not a key the framework reads")) << all.out;

  // Bytes a text editor would not write: zero bytes, ill-formed UTF-8, runs of "=" and a line
  // far longer than any value; the zero byte ends nothing, as in the framework's look-up.
  WriteFile(Path("hostile.ini"), std::string("Languages==\0\xff\xfe=\n=\n\r\r=Languages=x\n", 33) +
                                     std::string(100000, '=') + "\nMsgBoxForMinorUpdate=" + std::string(70000, 'x'));
  const Outcome hostile = RunTool({"settings", Path("hostile.ini")});
  EXPECT_EQ(hostile.status, 0);
  // rfind(x, 0) == 0 is a starts-with test. The length 16 covers the zero byte, so the value must
  // be printed whole, through the zero byte and the invalid bytes.
  EXPECT_EQ(hostile.out.rfind(std::string("Languages==\0\xff\xfe=\n", 16), 0), 0u);
  EXPECT_TRUE(Contains(hostile.out, "MsgBoxForMinorUpdate=" + std::string(70000, 'x') + "\n"));

  // A file that does not exist exits 1 with nothing on the output stream.
  const Outcome missing = RunTool({"settings", Path("missing.ini")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(Contains(missing.err, "does not exist")) << missing.err;

  // A folder in the file's place is what the framework reports in a box, then reads nothing.
  const Outcome folder = RunTool({"settings", dir_, "Languages"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.out.rfind("[box:error] Kestrune SDK error - Quillet: Error ", 0), 0u) << folder.out;
  EXPECT_TRUE(Contains(folder.out, " opening Extensions\\\\Kestrune.ini.\nLanguages is not set\n")) << folder.out;

  // Both a missing file argument and an unknown option exit 2.
  EXPECT_EQ(RunTool({"settings"}).status, 2);
  EXPECT_EQ(RunTool({"settings", "--bogus", Path("Kestrune.ini")}).status, 2);
}

// Collapses every run of spaces and line ends into one space, so that wrapped text compares.
std::string Words(const std::string& text) {
  // Leading space is dropped and every run of spaces and line ends becomes one space. For example
  // "a \n b\n" gives "a b ", with one trailing space left.
  std::string words;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\r';
    if (space && (words.empty() || words.back() == ' ')) continue;
    words += space ? ' ' : c;
  }
  return words;
}

// The help names every key of the framework's list with what it does, in the list's words.
TEST_F(QuilletToolTest, SettingsHelpIsTheFrameworksListOfKeys) {
  const Outcome help = RunTool({"settings", "--help"});
  EXPECT_EQ(help.status, 0);
  const std::string words = Words(help.out);
  for (const Kestrune::SettingsKey* key = Kestrune::kSettingsKeys; key->name; ++key)
    EXPECT_TRUE(Contains(words, Words(std::string(key->name) + "\n" + key->effect))) << key->name << "\n" << help.out;
}

// The fingerprint is the first block of what "Save Encrypted File" makes of eight zero bytes
// under the default key, and never the key itself.
TEST_F(QuilletToolTest, VersionNamesTheBuildsAndFingerprintsTheDefaultKey) {
  const Outcome version = RunTool({"--version"});
  EXPECT_EQ(version.status, 0);
  // The output must start with the tool's version and the two build numbers, with the fingerprint
  // on a later line.
  EXPECT_EQ(
      version.out.rfind(
          std::string("quillet ") + QUILLET_VERSION + " (Quillet extension build 2, Kestrune framework build 20)\n", 0),
      0u)
      << version.out;
  // Eight zero bytes are encrypted with no --key. The test expects this one block to give exactly
  // eight output bytes.
  WriteFile(Path("zeros"), std::string(8, '\0'));
  ASSERT_EQ(RunTool({"encrypt", Path("zeros"), Path("zeros.dat")}).status, 0);
  const std::string block = ReadFile(Path("zeros.dat"));
  ASSERT_EQ(block.size(), 8u);
  // Nine chars hold eight hex digits plus the terminating null. Only the first four bytes of the
  // block are formatted.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", static_cast<unsigned char>(block[0]),
                static_cast<unsigned char>(block[1]), static_cast<unsigned char>(block[2]),
                static_cast<unsigned char>(block[3]));
  EXPECT_TRUE(Contains(version.out, std::string("default cipher key fingerprint: ") + hex + "\n")) << version.out;
  // The version text must not contain the key itself, only its fingerprint.
  EXPECT_FALSE(Contains(version.out, Quillet::DefaultCipherKey()));
}

// ---------------------------------------------------------------------------------------------
// edit-data
// ---------------------------------------------------------------------------------------------

// An old version-1 smart block with one record, "XML" = "<x/>" (7-byte record head).
std::string OldVersionOneBlock() {
  // Builds the block in a local string. The u32 helper appends each word low byte first.
  std::string b;
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
  };
  // The first two words start at zero and are overwritten by the loop below once the total length
  // is known.
  u32(0), u32(0), u32(0x101), u32(0x1D), u32(20);                       // host header; sizes patched below
  b += "1TSK", u32(1), u32(2), u32(1), u32(0);                          // tag, hashes, propCount 1, sizeBytes
  b += '\0';                                                            // checkbox bits
  // The record's size word is 14: 4 for itself, 3 head bytes and the 7 bytes of "XML<x/>".
  u32(7 + 3 + 4), b += std::string("\x16\x00\x03", 3), b += "XML<x/>";  // record: type 22
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 4; ++k) b[static_cast<size_t>(4 * i + k)] = static_cast<char>(b.size() >> (8 * k));
  return b;
}

TEST_F(QuilletToolTest, EditDataUpgradeWritesTheEnginesBlockAndShowReadsIt) {
  // One multiline string property named XML, matching the record in the old block.
  const std::string descriptor =
      R"({"L":{"About":{"Name":"T"},"Properties":[{"Title":"XML","Type":"Editbox String Multiline","DefaultState":" "}]}})";
  WriteFile(Path("d.json"), descriptor);
  WriteFile(Path("old.bin"), OldVersionOneBlock());
  const Outcome upgrade = RunTool({"edit-data", "upgrade", Path("d.json"), Path("old.bin"), Path("new.bin")});
  EXPECT_EQ(upgrade.status, 0) << upgrade.out << upgrade.err;
  // show with --descriptor compares the block against the descriptor and prints each record with
  // its title and type.
  const Outcome show = RunTool({"edit-data", "show", "--descriptor", Path("d.json"), Path("new.bin")});
  EXPECT_EQ(show.status, 0) << show.out;
  EXPECT_TRUE(Contains(show.out, "descriptor: property-list hash matches")) << show.out;
  EXPECT_TRUE(Contains(show.out, "\n#0 XML (Editbox String Multiline): \"<x/>\"\n")) << show.out;

  // A damaged block: the record runs past the end.
  std::string damaged = ReadFile(Path("new.bin"));
  // Removing two bytes leaves the size word two bytes larger than the file, here 65 against 63, so
  // the last record runs past the end.
  damaged.resize(damaged.size() - 2);
  WriteFile(Path("damaged.bin"), damaged);
  const Outcome bad = RunTool({"edit-data", "show", Path("damaged.bin")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(Contains(bad.out, "problem: the size word says 65 bytes, the block has 63\n")) << bad.out;
  EXPECT_TRUE(Contains(bad.out, "record 0 does not fit the block\n")) << bad.out;

  // edit-data with no subcommand, and upgrade without its two block paths, are both usage errors.
  EXPECT_EQ(RunTool({"edit-data"}).status, 2);
  EXPECT_EQ(RunTool({"edit-data", "upgrade", Path("d.json")}).status, 2);
}

TEST_F(QuilletToolTest, EditDataUpgradePrintsEveryBoxTheEditorShowsAndFailsAfterAWarning) {
  // The descriptor renames nothing but adds "Extra": the summary names it as reset.
  const std::string addsExtra = R"({"L":{"About":{"Name":"T"},"Properties":[)"
                                R"({"Title":"XML","Type":"Editbox String Multiline","DefaultState":" "},)"
                                R"({"Title":"Extra","Type":"Editbox Number","DefaultState":3}]}})";
  // The same properties as the old block, with a start-up warning the editor shows on loading.
  const std::string warnsAtStartUp =
      R"({"L":{"About":{"Name":"T"},"Properties":[)"
      R"({"Title":"XML","Type":"Editbox String Multiline","DefaultState":" ","Password":true}]}})";
  // A copy of the old block with the version word raised, used for the case that expects a warning
  // box.
  std::string newer = OldVersionOneBlock();
  // Byte 8 is the low byte of the third word, so 0x101 becomes 0x103 and the rest of the block is
  // unchanged.
  newer[8] = 0x03;  // version word 0x103: saved by a later build
  struct Case {
    const char* what;
    // This holds a reference to one of the two local descriptor strings. They are declared earlier
    // in the same scope, so they outlive the cases array.
    const std::string& descriptor;
    std::string block;
    int status;
    const char* line;
  };
  // Each case gives the exit status and one box line the upgrade must print. A warning box makes
  // the upgrade exit 1, while an info box alone exits 0.
  const Case cases[] = {
      {"added property", addsExtra, OldVersionOneBlock(), 0,
       "[box:info] Upgraded properties - Quillet: Successfully copied 1 of Quillet object properties from ext version "
       "1 to 2. Kestrune v1 smart properties were upgraded to v2.\\n\\nAlso set 1 property to their default "
       "settings, namely:\\n\u2022 Extra"},
      {"newer block", addsExtra, newer, 1,
       "[box:warning] Property update warning - Quillet: Quillet MFA extension version 3"},
      {"start-up warning", warnsAtStartUp, OldVersionOneBlock(), 1,
       "[box:warning] Kestrune JSON property - Quillet: Property \"XML\" is set to password mask"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Path("d.json"), c.descriptor);
    WriteFile(Path("old.bin"), c.block);
    // d.json and old.bin are rewritten for each case, and new.bin is the same output path every
    // time.
    const Outcome upgrade = RunTool({"edit-data", "upgrade", Path("d.json"), Path("old.bin"), Path("new.bin")});
    EXPECT_EQ(upgrade.status, c.status) << upgrade.out << upgrade.err;
    // The boxes are checked on the output stream, where the tool prints what the editor would
    // show.
    EXPECT_TRUE(Contains(upgrade.out, c.line)) << upgrade.out;
  }
  // show on a block file that does not exist exits 1.
  EXPECT_EQ(RunTool({"edit-data", "show", Path("missing.bin")}).status, 1);
}

}  // namespace
