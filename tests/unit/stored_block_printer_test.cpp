// The one printer of stored blocks: its short form (the simulator's `properties` lines) and its
// details (the `quillet edit-data show` lines) over whole and damaged blocks, each handed over in
// a buffer of exactly its size so that ASan catches any read past it.
#include "properties/descriptor/stored_block_printer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Kestrune::Properties;

// Builds the bytes from a hex text: spaces are dropped first, then each pair of digits is parsed
// in base 16, so "41 00" gives {0x41, 0x00}. Because the loop needs i + 1 < size, a trailing odd
// digit is ignored rather than read as half a byte.
std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> out;
  std::string digits;
  for (char c : hex)
    if (c != ' ') digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// A version-2 block of 65 bytes: one record "XML" = "<a/>" with its checkbox set; hashes stored
// as 0 (the descriptor's 0xFFFFFFFF).
const std::string kGood =
    "41000000 41000000 02010000 00000000 14000000 3254534b 00000000 00000000 0100 0000 41000000 00000000 00000000"
    "01 10000000 1600 0000 03 584d4c 3c612f3e";

// One expectation of the printer: the block, how much of it is handed over, which form is asked
// for, and the exact text and problem count it must give back.
struct Case {
  const char* name;
  std::string hex;
  size_t cut;  // bytes handed to the printer (0: all)
  bool details;
  std::string expected;
  // How many problems the printer counted. Cases set this explicitly because a plain absence of
  // data is not a problem: "no smart properties" expects 0, while "offset past the end" expects 1.
  int problems;
};

// Hands the printer a fresh vector of exactly the bytes under test, never the larger decoded one.
// A read past `size` therefore falls outside the allocation, and ASan reports it. With no
// descriptor, the details form has no hashes to compare against.
PrintedBlock PrintExactly(const Case& c, const PropertyHashes* descriptor = nullptr) {
  const std::vector<uint8_t> block = Hex(c.hex);
  // A cut of 0 hands over the whole block. For example, kGood with cut 19 passes only 19 of its 65
  // bytes, which is one byte short of the 20-byte host header.
  const size_t size = c.cut ? c.cut : block.size();
  // The copy is needed: handing over block.data() with a smaller size would leave the remaining
  // bytes readable, and an overread would go unseen.
  const std::vector<uint8_t> exact(block.begin(), block.begin() + static_cast<long>(size));
  BlockPrintOptions options;
  options.details = c.details;
  options.descriptor = descriptor;
  return PrintStoredBlock(exact.data(), exact.size(), options);
}

// Runs every case under its own SCOPED_TRACE, so a failure names the case. Text and problem count
// are checked separately, so a miscount shows even when the text is right.
template <size_t N>
void ExpectEachPrints(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PrintedBlock printed = PrintExactly(c);
    EXPECT_EQ(printed.text, c.expected);
    EXPECT_EQ(printed.problems, c.problems);
  }
}

// Each damaged block gets a single message at the point where reading stopped: the header, the
// offset, the smart header or a record. Each of these counts as one problem. In the last case, the
// block still shows its header line because only record 0 fails to fit.
TEST(StoredBlockPrinter, ShortFormSaysWhatIsWrongWhereItIsMet) {
  const Case cases[] = {
      {"whole", kGood, 0, false,
       "block: 65 bytes, version 0x102, smart properties version 2, 1 records\n"
       "#0 XML (Editbox String Multiline): \"<a/>\" [x]\n",
       0},
      {"shorter than the host header", kGood, 19, false, "block: 19 bytes, shorter than its host header\n", 1},
      {"no smart properties", "14000000 14000000 01000000 00000000 00000000", 0, false,
       "block: 20 bytes, version 0x1, no smart properties\n", 0},
      {"offset past the end", "14000000 14000000 02010000 00000000 ff000000", 0, false,
       "block: 20 bytes, version 0x102, smart properties at 255, outside the block\n", 1},
      {"header cut short", kGood, 40, false, "block: 40 bytes, version 0x102, no readable smart properties at 20\n", 1},
      {"record cut short", kGood, 60, false,
       "block: 60 bytes, version 0x102, smart properties version 2, 1 records\nrecord 0 does not fit the block\n", 1},
  };
  ExpectEachPrints(cases);
}

// The details form puts the host and smart header words on their own lines. It also adds
// "problem:" lines for disagreements that the short form does not report, such as size words that
// differ from the block's real size.
TEST(StoredBlockPrinter, DetailsAddTheHeaderWordsAndTheProblemsTheShortFormPassesOver) {
  const std::string header =
      "block: 65 bytes, version 0x102, smart properties version 2, 1 records\n"
      "host header: size word 65, maximum size 65, identifier 0x0, private-data offset 20\n"
      "smart header: property-list hash 0xFFFFFFFF, type-list hash 0xFFFFFFFF, sizeBytes 65\n";
  // Size word 0x40 where the block has 65 bytes; sizeBytes then differs from it too.
  std::string wrongSizeWord = kGood;
  // The first two hex digits are replaced, so the size word becomes 0x40 = 64 while the bytes stay
  // 65. That is one problem; sizeBytes (65) then differs from the word, which is a second, giving
  // the expected count of 2.
  wrongSizeWord.replace(0, 2, "40");
  // Editbox Number (type 6) keeps a 4-byte value; this one has 3 bytes.
  const std::string misfit =
      "40000000 40000000 02010000 00000000 14000000 3254534b 00000000 00000000 0100 0000 40000000 00000000 00000000"
      "00 0f000000 0600 0000 03 584d4c 010203";
  // In "record cut short" the details form counts 2 problems against the short form's 1: the size
  // word still says 65 while only 60 bytes are handed over, on top of the record that no longer
  // fits.
  const Case cases[] = {
      {"whole", kGood, 0, true, header + "#0 XML (Editbox String Multiline): \"<a/>\" [x]\n", 0},
      {"size word disagrees", wrongSizeWord, 0, true,
       "block: 65 bytes, version 0x102, smart properties version 2, 1 records\n"
       "host header: size word 64, maximum size 65, identifier 0x0, private-data offset 20\n"
       "problem: the size word says 64 bytes, the block has 65\n"
       "smart header: property-list hash 0xFFFFFFFF, type-list hash 0xFFFFFFFF, sizeBytes 65\n"
       "problem: sizeBytes 65 differs from the size word\n"
       "#0 XML (Editbox String Multiline): \"<a/>\" [x]\n",
       2},
      {"value misfit", misfit, 0, true,
       "block: 64 bytes, version 0x102, smart properties version 2, 1 records\n"
       "host header: size word 64, maximum size 64, identifier 0x0, private-data offset 20\n"
       "smart header: property-list hash 0xFFFFFFFF, type-list hash 0xFFFFFFFF, sizeBytes 64\n"
       "#0 XML (Editbox Number): 3 bytes\n"
       "problem: record 0: a value of 3 bytes does not fit its type\n",
       1},
      {"record cut short", kGood, 60, true,
       "block: 60 bytes, version 0x102, smart properties version 2, 1 records\n"
       "host header: size word 65, maximum size 65, identifier 0x0, private-data offset 20\n"
       "problem: the size word says 65 bytes, the block has 60\n"
       "smart header: property-list hash 0xFFFFFFFF, type-list hash 0xFFFFFFFF, sizeBytes 65\n"
       "record 0 does not fit the block\n",
       2},
  };
  ExpectEachPrints(cases);
}

// kGood stores its hashes as 0, and the printer shows them as 0xFFFFFFFF, so a descriptor holding
// 0xFFFFFFFF for both matches both. Changing only typeListHash to 1 must flip only the type-list
// verdict.
TEST(StoredBlockPrinter, DetailsCompareTheHashesWithADescriptor) {
  // The expected text and count are left empty here because these checks only search the output
  // with find; they never compare it whole.
  const Case whole{"whole", kGood, 0, true, "", 0};
  PropertyHashes same;
  same.propertyListHash = same.typeListHash = 0xFFFFFFFFu;
  PropertyHashes other = same;
  other.typeListHash = 1;
  EXPECT_NE(PrintExactly(whole, &same).text.find("descriptor: property-list hash matches, type-list hash matches\n"),
            std::string::npos);
  EXPECT_NE(PrintExactly(whole, &other).text.find("descriptor: property-list hash matches, type-list hash differs\n"),
            std::string::npos);
  // The short form compares nothing.
  const Case brief{"brief", kGood, 0, false, "", 0};
  // Even when a descriptor is supplied, the short form prints no descriptor line.
  EXPECT_EQ(PrintExactly(brief, &same).text.find("descriptor:"), std::string::npos);
}

}  // namespace
