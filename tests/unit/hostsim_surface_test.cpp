// Tests of quillet-host's simulated editor surfaces: the pixel operations with every coordinate
// the library might pass (clipping, alpha mixing, transparent colours, text), PNG files in and
// out (round trip, hostile files, the header's colour depth), and the routine table the library
// calls (memory files handed over and released, import, the editor frame, prototypes).
#include "hostsim/imaging/bitmap_font.h"
#include "hostsim/imaging/image_filter.h"
#include "hostsim/imaging/pixel_surface.h"
#include "hostsim/imaging/png_codec.h"
#include "hostsim/imaging/surface_routines.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace HostSim;
using Kestrune::Host::HostSurface;
using Kestrune::Host::SurfacePrototype;

// As the mixed colour expected later shows, colours are packed with red in the low byte and blue
// in the high byte. So kRed is 0x0000FF, kBlue is 0xFF0000, and kMagenta sets both.
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGrey = 0x808080, kMagenta = 0xFF00FF;

// Counts the exact matches of colour over the whole surface. The tests use it to measure how many
// pixels an operation reached, so the background colour always differs from the painted one.
int CountPixels(const PixelSurface& s, uint32_t colour) {
  int n = 0;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) n += s.Pixel(x, y) == colour;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Pixel operations
// ---------------------------------------------------------------------------------------------

TEST(PixelSurfaceTest, FillClipsEveryRectangleToTheSurface) {
  // Each case is a rectangle for Fill, plus how many of the 4x4 surface's 16 pixels it must paint
  // after clipping.
  struct Case {
    int x, y, w, h;
    int painted;
  };
  // (-2,-2,4,4) keeps rows and columns 0..1, which is 4 pixels. (3,3,10,10) keeps only (3,3).
  // (INT_MAX,0,INT_MAX,1) puts the right edge x + w beyond int's range and must still paint
  // nothing. (-1,-1,INT_MAX,INT_MAX) ends at INT_MAX - 1 and covers all 16.
  const Case cases[] = {
      {0, 0, 4, 4, 16},
      {-2, -2, 4, 4, 4},
      {3, 3, 10, 10, 1},
      {4, 0, 1, 1, 0},
      {0, 0, -5, 3, 0},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0},
      {INT_MAX, 0, INT_MAX, 1, 0},
      {-1, -1, INT_MAX, INT_MAX, 16},
      {1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh surface for each case, so pixels from an earlier case are never counted again.
    PixelSurface s;
    ASSERT_TRUE(s.Create(4, 4, kGrey));
    s.Fill(c.x, c.y, c.w, c.h, kRed);
    EXPECT_EQ(CountPixels(s, kRed), c.painted) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
}

TEST(PixelSurfaceTest, CreateRefusesSizesOutsideTheLimit) {
  PixelSurface s;
  // Zero, negative and over-limit sides are all refused, and a refused Create leaves the surface
  // invalid.
  for (const auto& size : {std::pair{0, 5}, {5, 0}, {-1, 5}, {PixelSurface::kMaxSide + 1, 1}, {1, INT_MAX}}) {
    EXPECT_FALSE(s.Create(size.first, size.second));
    EXPECT_FALSE(s.IsValid());
  }
  // The limit itself is accepted, so kMaxSide is an inclusive bound.
  EXPECT_TRUE(s.Create(PixelSurface::kMaxSide, 1));
}

TEST(PixelSurfaceTest, BlitKeepingAlphaMixesOntoOpaqueTargetsAndCopiesOntoAlphaTargets) {
  PixelSurface icon;
  ASSERT_TRUE(icon.Create(3, 1, kRed));
  icon.CreateAlpha();
  // Three red pixels with alphas 0, 128 and 255: fully transparent, half and opaque.
  const uint8_t alphas[3] = {0, 128, 255};
  std::memcpy(icon.AlphaPlane(), alphas, 3);

  PixelSurface frame;
  ASSERT_TRUE(frame.Create(3, 1, kBlue));
  ASSERT_TRUE(icon.BlitOnto(frame, 0, 0, true));
  EXPECT_EQ(frame.Pixel(0, 0), kBlue);      // alpha 0: the frame shows through
  // At alpha 128 the red channel (low byte) becomes 0x80 and the blue channel (high byte) 0x7F.
  // That is 128 parts of 255 from the icon and 127 from the frame.
  EXPECT_EQ(frame.Pixel(1, 0), 0x7F0080u);  // half: red and blue mixed
  EXPECT_EQ(frame.Pixel(2, 0), kRed);       // opaque: the icon's colour

  // A target with its own alpha plane gets colour and alpha copied unmixed, even where the source
  // alpha is 0.
  PixelSurface copy;
  ASSERT_TRUE(copy.Create(3, 1, kBlue));
  copy.CreateAlpha();
  ASSERT_TRUE(icon.BlitOnto(copy, 0, 0, true));
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(copy.Pixel(x, 0), kRed);
    EXPECT_EQ(copy.Alpha(x, 0), alphas[x]);
  }

  // Without the flag the alpha plane is ignored and colours are copied.
  PixelSurface plain;
  ASSERT_TRUE(plain.Create(3, 1, kBlue));
  ASSERT_TRUE(icon.BlitOnto(plain, 0, 0, false));
  EXPECT_EQ(CountPixels(plain, kRed), 3);
}

TEST(PixelSurfaceTest, BlitLeavesOutTheTransparentColourUnlessTheTargetSharesIt) {
  PixelSurface source;
  ASSERT_TRUE(source.Create(2, 1, kMagenta));
  source.Fill(1, 0, 1, 1, kRed);
  source.SetTransparentColour(kMagenta);

  PixelSurface frame;
  ASSERT_TRUE(frame.Create(2, 1, kGrey));
  // The source's magenta pixel at x 0 is skipped, so the grey beneath stays; the red one at x 1
  // lands.
  ASSERT_TRUE(source.BlitOnto(frame, 0, 0, false));
  EXPECT_EQ(frame.Pixel(0, 0), kGrey);
  EXPECT_EQ(frame.Pixel(1, 0), kRed);

  PixelSurface icon;  // same transparent colour: magenta stays, and stays transparent
  ASSERT_TRUE(icon.Create(2, 1, kGrey));
  icon.SetTransparentColour(kMagenta);
  ASSERT_TRUE(source.BlitOnto(icon, 0, 0, false));
  EXPECT_EQ(icon.Pixel(0, 0), kMagenta);
  // ToImage gives RGBA bytes, so index 3 is pixel (0,0)'s alpha. A pixel in the surface's
  // transparent colour exports with alpha 0.
  EXPECT_EQ(icon.ToImage().rgba[3], 0);
}

TEST(PixelSurfaceTest, BlitClipsAtEveryEdgeAndRefusesEmptySurfaces) {
  PixelSurface source;
  ASSERT_TRUE(source.Create(4, 4, kRed));
  struct Case {
    int x, y, painted;
  };
  // The source is 4x4. At (-2,-2) or (2,2) a 2x2 corner overlaps, which is 4 pixels. At (-4,0) its
  // right edge is column 0, so nothing overlaps. The extreme positions must neither overflow nor
  // paint.
  for (const Case& c : {Case{-2, -2, 4}, Case{2, 2, 4}, Case{-4, 0, 0}, Case{INT_MAX, INT_MAX, 0},
                        Case{INT_MIN, INT_MIN, 0}, Case{0, 0, 16}}) {
    PixelSurface target;
    ASSERT_TRUE(target.Create(4, 4, kGrey));
    // Positions wholly off the target still report success; only an empty surface is an error.
    EXPECT_TRUE(source.BlitOnto(target, c.x, c.y, false));
    EXPECT_EQ(CountPixels(target, kRed), c.painted) << c.x << "," << c.y;
  }
  PixelSurface empty, target;
  ASSERT_TRUE(target.Create(1, 1));
  // An empty source fails and records SurfaceErrorEmpty on itself. An empty target makes the blit
  // fail too.
  EXPECT_FALSE(empty.BlitOnto(target, 0, 0, false));
  EXPECT_EQ(empty.LastError(), SurfaceErrorEmpty);
  EXPECT_FALSE(source.BlitOnto(empty, 0, 0, false));
}

TEST(PixelSurfaceTest, TextDrawsTheFontsGlyphsAndStopsAtTheBottomEdge) {
  PixelSurface s;
  ASSERT_TRUE(s.Create(8, 8, 0));
  // The fifth argument is the bottom limit of the text; 8 leaves the whole glyph inside the 8x8
  // surface.
  s.DrawText(u"I", 1, 0, 0, 8, kRed);
  const Glyph& glyph = GlyphFor(u'I');
  // Each glyph row is a bit mask whose bit 0b100 is column 0, and rows are drawn from kGlyphTop
  // below the start y.
  for (int row = 0; row < kGlyphHeight; ++row)
    for (int column = 0; column < kGlyphWidth; ++column)
      EXPECT_EQ(s.Pixel(column, kGlyphTop + row) == kRed, (glyph.rows[row] & (0b100 >> column)) != 0);

  // Lower case reads as capitals; the length counts, not the terminator.
  PixelSurface lower, upper;
  ASSERT_TRUE(lower.Create(8, 8, 0));
  ASSERT_TRUE(upper.Create(8, 8, 0));
  lower.DrawText(u"ab", 2, 0, 0, 8, kRed);
  // A length of 2 draws only "AB", so both surfaces must match byte for byte, which also shows
  // lower case mapped onto capitals.
  upper.DrawText(u"ABC", 2, 0, 0, 8, kRed);
  EXPECT_EQ(lower.ToImage().rgba, upper.ToImage().rgba);

  // Nothing below the rectangle's bottom, nothing outside the surface, whatever the start.
  PixelSurface clipped;
  ASSERT_TRUE(clipped.Create(8, 8, 0));
  // A bottom of kGlyphTop + 2 lets only the first two glyph rows through; the loop below checks
  // everything from there down.
  clipped.DrawText(u"MMMM", 4, 0, 0, kGlyphTop + 2, kRed);
  for (int y = kGlyphTop + 2; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_NE(clipped.Pixel(x, y), kRed);
  // Starts near INT_MAX with a newline, at INT_MIN, and with null text. Nothing is asserted after
  // these calls, so they pass by returning without a fault.
  clipped.DrawText(u"MM\nMM", 5, INT_MAX - 2, INT_MAX - 2, INT_MAX, kRed);
  clipped.DrawText(u"MM", 2, INT_MIN, INT_MIN, INT_MAX, kRed);
  clipped.DrawText(nullptr, 3, 0, 0, 8, kRed);
}

// ---------------------------------------------------------------------------------------------
// PNG files
// ---------------------------------------------------------------------------------------------

std::vector<uint8_t> EncodedSample() {
  // The alpha plane is row-major with pitch 5, so index 0 is (0,0) and index 7 is (2,1). Every
  // other alpha stays 0, which the round trip checks at (4,2).
  PixelSurface s;
  s.Create(5, 3, kBlue);
  s.CreateAlpha();
  s.Fill(1, 1, 2, 1, kRed);
  s.AlphaPlane()[0] = 255;
  s.AlphaPlane()[7] = 99;
  std::vector<uint8_t> file;
  std::string error;
  // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
  // returning void.
  EXPECT_TRUE(EncodePng(s.ToImage(), file, error)) << error;
  return file;
}

class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp skips the test body for builds without a PNG codec.
    if (!PngCodecAvailable()) GTEST_SKIP() << "this build has no PNG codec";
  }
};

TEST_F(PngTest, RoundTripKeepsEveryPixelAndAlpha) {
  const std::vector<uint8_t> file = EncodedSample();
  RgbaImage image;
  std::string error;
  ASSERT_TRUE(DecodePng(file.data(), file.size(), image, error)) << error;
  PixelSurface back;
  ASSERT_TRUE(back.LoadImage(image));
  EXPECT_EQ(back.Width(), 5);
  EXPECT_EQ(back.Height(), 3);
  ASSERT_TRUE(back.HasAlpha());
  EXPECT_EQ(back.Pixel(1, 1), kRed);
  EXPECT_EQ(back.Pixel(3, 1), kBlue);
  EXPECT_EQ(back.Alpha(0, 0), 255);
  EXPECT_EQ(back.Alpha(2, 1), 99);
  EXPECT_EQ(back.Alpha(4, 2), 0);
}

// Rewrites the IHDR's width and height and its CRC, so that only the size is hostile.
std::vector<uint8_t> WithSize(std::vector<uint8_t> file, uint32_t width, uint32_t height);

TEST_F(PngTest, HostileFilesAreRefusedWithAReason) {
  const std::vector<uint8_t> good = EncodedSample();
  // Two damaged copies of the sample: one drops the last 20 bytes, and the other XORs the byte 20
  // from the end with 0x55.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 20);
  std::vector<uint8_t> damagedData = good;
  damagedData[good.size() - 20] ^= 0x55;
  // The cases are: empty input; a bare signature; the first 20 bytes (signature, IHDR length and
  // type, then the width only); the truncated and damaged copies; a 100000x100000 size; a zero
  // width; and 64 bytes of 0xFF with no signature.
  const std::vector<uint8_t> cases[] = {
      {},
      {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
      std::vector<uint8_t>(good.begin(), good.begin() + 20),
      truncated,
      damagedData,
      WithSize(good, 100000, 100000),
      WithSize(good, 0, 3),
      std::vector<uint8_t>(64, 0xFF),
  };
  // Both a false result and a non-empty error are required, so every refusal carries a reason.
  for (size_t i = 0; i < std::size(cases); ++i) {
    RgbaImage image;
    std::string error;
    EXPECT_FALSE(DecodePng(cases[i].data(), cases[i].size(), image, error)) << "case " << i;
    EXPECT_FALSE(error.empty()) << "case " << i;
  }
}

// libpng refuses a header whose checksum is wrong; the Windows imaging component (under Wine)
// reads it. Either way the result is a refusal or the image the header describes, never more.
TEST_F(PngTest, AHeaderWithAWrongChecksumIsRefusedOrReadAsDeclared) {
  std::vector<uint8_t> badCrc = EncodedSample();
  // The PNG layout is an 8-byte signature, the IHDR length and type (8 bytes) and 13 data bytes.
  // So bytes 29..32 are the IHDR CRC, and flipping byte 29 spoils only the checksum.
  badCrc[29] ^= 0xFF;
  RgbaImage image;
  std::string error;
  if (DecodePng(badCrc.data(), badCrc.size(), image, error)) {
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 3);
    // Four RGBA bytes per pixel, so 60 bytes for 5x3.
    EXPECT_EQ(image.rgba.size(), 5u * 3u * 4u);
  } else {
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(PngTest, EncodingRefusesAnImageWhosePixelsDoNotMatchItsSize) {
  RgbaImage image;
  image.width = 4;
  image.height = 4;
  // A 4x4 image needs 64 RGBA bytes; only 10 are given.
  image.rgba.assign(10, 0);
  std::vector<uint8_t> file;
  std::string error;
  EXPECT_FALSE(EncodePng(image, file, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace

#if defined(QUILLET_TEST_HAS_ZLIB)
#include <zlib.h>
#endif

namespace {

std::vector<uint8_t> WithSize(std::vector<uint8_t> file, uint32_t width, uint32_t height) {
#if !defined(QUILLET_TEST_HAS_ZLIB)
  // Without zlib here the CRC cannot be redone: an empty file stands in (also refused).
  (void)file;
  (void)width;
  (void)height;
  return {};
#else
  // Width goes into bytes 16..19 and height into 20..23, most significant byte first as PNG stores
  // them, using shifts of 24, 16, 8 and 0.
  for (int i = 0; i < 4; ++i) {
    file[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    file[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  // The PNG CRC covers the chunk type and data, bytes 12..28 (17 bytes). Rewriting it at 29..32
  // leaves the size as the only flaw.
  const uLong crc = crc32(0, file.data() + 12, 17);
  for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return file;
#endif
}

// The header's colour depth, as the import information reports it; works in every build.
TEST(PngHeaderTest, BitsPerPixelFollowTheColourTypeAndDepth) {
  struct Case {
    uint8_t depth, colourType;
    int bits;
  };
  // Bits equal samples per pixel times depth. Type 6 has 4 samples (8x4 = 32), type 2 has 3 (24),
  // and type 4 has 2 (16x2 = 32). Types 3 and 0 have one sample, giving 4, 1 and 8. Colour type 5
  // and depth 3 are not valid PNG, so they give 0.
  const Case cases[] = {{8, 6, 32}, {8, 2, 24}, {4, 3, 4}, {1, 0, 1}, {16, 4, 32}, {8, 5, 0}, {3, 0, 0}, {8, 3, 8}};
  for (const Case& c : cases) {
    // 33 bytes hold the signature, IHDR length and type, 13 data bytes and the CRC. Only depth
    // (24) and colour type (25) are set, and the CRC stays zero. Since valid cases still report
    // bits, the checksum is not verified.
    uint8_t header[33] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    header[24] = c.depth;
    header[25] = c.colourType;
    EXPECT_EQ(PngHeaderBitsPerPixel(header, sizeof header), c.bits) << int{c.depth} << "/" << int{c.colourType};
  }
  uint8_t header[33] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I',
                        'D',  'A', 'T', 0,   0,    0,    1,    0,    0, 0, 1, 8,  6};
  EXPECT_EQ(PngHeaderBitsPerPixel(header, sizeof header), 0);  // not IHDR first
  header[13] = 'H';
  EXPECT_EQ(PngHeaderBitsPerPixel(header, 32), 0);  // cut inside the header
  // Null data gives 0 whatever length is claimed.
  EXPECT_EQ(PngHeaderBitsPerPixel(nullptr, 100), 0);
}

// ---------------------------------------------------------------------------------------------
// The routine table, as the library calls it
// ---------------------------------------------------------------------------------------------

TEST(SurfaceRoutinesTest, ImportTakesTheFileOverAndFillsTheSurface) {
  const Kestrune::Host::SurfaceRoutines& r = SimulatedSurfaceRoutines();
  void* manager = SimulatedImageFilterManager();
  OwnedHostSurface target;

  // Every path releases the file (the leak checker of the sanitizer build watches this).
  EXPECT_EQ(r.importImage(manager, nullptr, target.Host(), nullptr, 0), 0);
  EXPECT_EQ(r.importImage(nullptr, r.createMemoryFile(), target.Host(), nullptr, 0), 0);
  const uint8_t junk[] = {1, 2, 3};
  Kestrune::Host::HostFile* file = r.createMemoryFile();
  ASSERT_EQ(r.openMemoryFile(file, junk, sizeof junk), 1);
  EXPECT_EQ(r.importImage(manager, file, target.Host(), nullptr, 0), 0);
  // Byte 24 of the information buffer carries the bit depth: 0 for junk, 32 for the RGBA sample
  // further down.
  uint8_t information[32];
  file = r.createMemoryFile();
  r.openMemoryFile(file, junk, sizeof junk);
  EXPECT_EQ(r.importInformation(manager, file, information), 0);
  EXPECT_EQ(information[24], 0);
  // Opening a null file fails; there is nothing to release.
  EXPECT_EQ(r.openMemoryFile(nullptr, junk, 3), 0);

  if (!PngCodecAvailable()) return;
  const std::vector<uint8_t> png = EncodedSample();
  // Every import consumes its file, so each call gets a newly created memory file.
  file = r.createMemoryFile();
  ASSERT_EQ(r.openMemoryFile(file, png.data(), static_cast<uint32_t>(png.size())), 1);
  ASSERT_EQ(r.importImage(manager, file, target.Host(), nullptr, 0), 1);
  EXPECT_EQ(r.width(target.Host()), 5);
  EXPECT_EQ(r.height(target.Host()), 3);
  EXPECT_EQ(r.hasAlpha(target.Host()), 1);
  int pitch = 0;
  uint8_t* alpha = r.lockAlpha(target.Host(), &pitch);
  ASSERT_NE(alpha, nullptr);
  // The pitch equals the width of 5, so alpha[7] is (2,1), the 99 set in EncodedSample.
  EXPECT_EQ(pitch, 5);
  EXPECT_EQ(alpha[7], 99);
  r.unlockAlpha(target.Host());
  file = r.createMemoryFile();
  r.openMemoryFile(file, png.data(), static_cast<uint32_t>(png.size()));
  EXPECT_EQ(r.importInformation(manager, file, information), 1);
  EXPECT_EQ(information[24], 32);
}

TEST(SurfaceRoutinesTest, TheEditorFrameIsOnlyTheSetWindowsAndPrototypesOnlyTheOneKind) {
  const Kestrune::Host::SurfaceRoutines& r = SimulatedSurfaceRoutines();
  OwnedHostSurface frame;
  int window = 0, other = 0;
  // The binding is by window pointer identity. The lookup for &other returns nullptr although both
  // ints hold 0.
  SetEditorFrame(&window, frame.Host());
  EXPECT_EQ(r.editorWindowSurface(&window, 0), frame.Host());
  EXPECT_EQ(r.editorWindowSurface(&other, 0), nullptr);
  EXPECT_EQ(r.editorWindowSurface(nullptr, 0), nullptr);
  // Binding a frame creates no pixels, so the surface is still invalid.
  EXPECT_EQ(r.isValid(frame.Host()), 0);  // not created yet
  SetEditorFrame(nullptr, nullptr);
  EXPECT_EQ(r.editorWindowSurface(&window, 0), nullptr);

  SurfacePrototype* prototype = nullptr;
  // Only depth 32 with type 1 and driver 3 yields a prototype. Depth 24 and a null out-pointer
  // return 0.
  EXPECT_EQ(r.getPrototype(&prototype, 32, 1, 3), 1);
  EXPECT_NE(prototype, nullptr);
  EXPECT_EQ(r.getPrototype(&prototype, 24, 1, 3), 0);
  EXPECT_EQ(r.getPrototype(nullptr, 32, 1, 3), 0);

  // A surface without an alpha plane locks none; routines on null objects answer their failure.
  r.create(frame.Host(), 2, 2, prototype);
  // The pitch starts at 7, so reading 0 afterwards proves lockAlpha writes it even when it returns
  // null.
  int pitch = 7;
  EXPECT_EQ(r.lockAlpha(frame.Host(), &pitch), nullptr);
  EXPECT_EQ(pitch, 0);
  EXPECT_EQ(r.width(nullptr), 0);
  EXPECT_EQ(r.blit(nullptr, frame.Host(), 0, 0, 0), 0);
  // A length of -1 with a null rectangle is refused with 0 rather than drawn.
  EXPECT_EQ(r.drawText(frame.Host(), u"A", -1, nullptr, 0, 0, nullptr, 1, 0, 0, 1, 0, 0, 8), 0);
}

TEST(SurfaceRoutinesTest, CloneCopiesTheIconWithItsAlphaAndDeleteContentsEmptiesIt) {
  const Kestrune::Host::SurfaceRoutines& r = SimulatedSurfaceRoutines();
  OwnedHostSurface icon, copy;
  r.create(icon.Host(), 32, 32, nullptr);
  r.createAlpha(icon.Host());
  r.fill(icon.Host(), 0, 0, 32, 32, kRed);
  // A size of -1,-1 copies at the source's own size. The later 8,4 clone takes that size instead.
  r.clone(copy.Host(), icon.Host(), -1, -1);
  EXPECT_EQ(r.width(copy.Host()), 32);
  EXPECT_EQ(r.hasAlpha(copy.Host()), 1);
  EXPECT_EQ(copy.Pixels()->Pixel(31, 31), kRed);
  r.clone(copy.Host(), icon.Host(), 8, 4);
  EXPECT_EQ(r.width(copy.Host()), 8);
  EXPECT_EQ(r.height(copy.Host()), 4);
  r.deleteContents(copy.Host());
  // After deleteContents the surface is invalid and its alpha plane is gone.
  EXPECT_EQ(r.isValid(copy.Host()), 0);
  EXPECT_EQ(r.hasAlpha(copy.Host()), 0);
}

}  // namespace
