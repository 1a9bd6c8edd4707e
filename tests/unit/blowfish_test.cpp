// Tests of the Blowfish cipher: the published ECB and variable-key-length test vectors, the key
// length rules (1 byte works, 0 fails, bytes past the 56th are ignored), the buffer length
// errors, in-place round trips on unaligned buffers across the grouped and one-block paths, and
// (where OpenSSL is linked) a cross-check against OpenSSL's Blowfish on random keys and data.
#include "xml_object/blowfish.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if QUILLET_HAVE_OPENSSL
#define OPENSSL_SUPPRESS_DEPRECATED  // the low-level BF_* calls are the reference here
#include <openssl/blowfish.h>
#endif

namespace {

using Quillet::Blowfish;
using Quillet::BlowfishStatus;
using Bytes = std::vector<std::uint8_t>;

Bytes FromHex(const char* hex) {
  Bytes bytes;
  for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex + i, 2), nullptr, 16)));
  }
  return bytes;
}

Blowfish KeyedCipher(const Bytes& key) {
  Blowfish cipher;
  EXPECT_EQ(cipher.Initialise(key.data(), key.size()), BlowfishStatus::Ok);
  return cipher;
}

Bytes RandomBytes(std::mt19937& random, std::size_t count) {
  Bytes bytes(count);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random() & 0xFF);
  return bytes;
}

struct EcbVector {
  const char* key;
  const char* plaintext;
  const char* ciphertext;
};

// Eric Young's published Blowfish ECB test set (8-byte keys).
const EcbVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// Enciphers and deciphers each vector's block repeated 25 times, so the vectors go through the
// grouped path (twelve blocks at a time) and the one-block tail.
TEST(BlowfishTest, PublishedEcbVectors) {
  ASSERT_EQ(sizeof kEcbVectors / sizeof kEcbVectors[0], 34u);
  for (const EcbVector& vector : kEcbVectors) {
    SCOPED_TRACE(vector.key);
    const Blowfish cipher = KeyedCipher(FromHex(vector.key));
    const Bytes plaintext = FromHex(vector.plaintext);
    const Bytes ciphertext = FromHex(vector.ciphertext);
    constexpr int kCopies = 25;
    Bytes buffer;
    for (int i = 0; i < kCopies; ++i) buffer.insert(buffer.end(), plaintext.begin(), plaintext.end());

    ASSERT_EQ(cipher.EncipherEcb(buffer.data(), buffer.size()), BlowfishStatus::Ok);
    for (int i = 0; i < kCopies; ++i) {
      EXPECT_EQ(Bytes(buffer.begin() + 8 * i, buffer.begin() + 8 * (i + 1)), ciphertext) << "block " << i;
    }
    ASSERT_EQ(cipher.DecipherEcb(buffer.data(), buffer.size()), BlowfishStatus::Ok);
    for (int i = 0; i < kCopies; ++i) {
      EXPECT_EQ(Bytes(buffer.begin() + 8 * i, buffer.begin() + 8 * (i + 1)), plaintext) << "block " << i;
    }
  }
}

// Eric Young's published variable-key-length set: plaintext FEDCBA9876543210 under the first
// 1..24 bytes of one key, so short keys and keys that wrap mid-word are covered.
TEST(BlowfishTest, PublishedVariableKeyLengthVectors) {
  const Bytes fullKey = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
  const char* const ciphertexts[] = {
      "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05", "B39E44481BDB1E6E",
      "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0",
      "3A833C9AFFC537F6", "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
      "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
      "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
  };
  ASSERT_EQ(sizeof ciphertexts / sizeof ciphertexts[0], fullKey.size());
  for (std::size_t length = 1; length <= fullKey.size(); ++length) {
    SCOPED_TRACE(length);
    const Blowfish cipher = KeyedCipher(Bytes(fullKey.begin(), fullKey.begin() + length));
    Bytes block = FromHex("FEDCBA9876543210");
    ASSERT_EQ(cipher.EncipherEcb(block.data(), block.size()), BlowfishStatus::Ok);
    EXPECT_EQ(block, FromHex(ciphertexts[length - 1]));
  }
}

// Bytes past the 56th do not reach the schedule, but the 56th does.
TEST(BlowfishTest, KeyBytesPastTheFiftySixthAreIgnored) {
  std::mt19937 random(56);
  const Bytes key56 = RandomBytes(random, 56);
  const Bytes sample = RandomBytes(random, 64);

  auto encipherWith = [&sample](const Bytes& key) {
    Bytes buffer = sample;
    EXPECT_EQ(KeyedCipher(key).EncipherEcb(buffer.data(), buffer.size()), BlowfishStatus::Ok);
    return buffer;
  };
  const Bytes reference = encipherWith(key56);

  for (std::size_t length : {57u, 58u, 72u, 73u, 200u}) {
    SCOPED_TRACE(length);
    Bytes longKey = key56;
    const Bytes extra = RandomBytes(random, length - 56);
    longKey.insert(longKey.end(), extra.begin(), extra.end());
    EXPECT_EQ(encipherWith(longKey), reference);
  }

  Bytes lastByteChanged = key56;
  lastByteChanged[55] ^= 0x01;
  EXPECT_NE(encipherWith(lastByteChanged), reference);
}

TEST(BlowfishTest, EmptyKeyFailsAndKeepsTheCipherAsItWas) {
  Blowfish cipher;
  EXPECT_FALSE(cipher.IsKeyed());
  const std::uint8_t unused = 0x55;
  EXPECT_EQ(cipher.Initialise(&unused, 0), BlowfishStatus::IncorrectKeyLength);
  EXPECT_EQ(cipher.Initialise(nullptr, 0), BlowfishStatus::IncorrectKeyLength);
  EXPECT_FALSE(cipher.IsKeyed());

  // A keyed cipher keeps its key through a failed Initialise.
  const EcbVector& vector = kEcbVectors[7];
  const Bytes key = FromHex(vector.key);
  ASSERT_EQ(cipher.Initialise(key.data(), key.size()), BlowfishStatus::Ok);
  EXPECT_EQ(cipher.Initialise(key.data(), 0), BlowfishStatus::IncorrectKeyLength);
  EXPECT_TRUE(cipher.IsKeyed());
  Bytes block = FromHex(vector.plaintext);
  ASSERT_EQ(cipher.EncipherEcb(block.data(), block.size()), BlowfishStatus::Ok);
  EXPECT_EQ(block, FromHex(vector.ciphertext));
}

// Bad lengths are refused before any byte is touched, in both directions; so is an unkeyed cipher.
TEST(BlowfishTest, BadBufferLengthsAndMissingKeyAreRefusedUntouched) {
  const Blowfish keyed = KeyedCipher(FromHex("0123456789ABCDEF"));
  const Blowfish unkeyed;
  std::mt19937 random(8);
  const Bytes original = RandomBytes(random, 48);

  struct Case {
    const Blowfish* cipher;
    std::size_t length;
    BlowfishStatus expected;
  };
  const Case cases[] = {
      {&keyed, 0, BlowfishStatus::IncorrectBufferLength},
      {&keyed, 1, BlowfishStatus::IncorrectBufferLength},
      {&keyed, 7, BlowfishStatus::IncorrectBufferLength},
      {&keyed, 9, BlowfishStatus::IncorrectBufferLength},
      {&keyed, 33, BlowfishStatus::IncorrectBufferLength},
      {&keyed, 47, BlowfishStatus::IncorrectBufferLength},
      {&unkeyed, 0, BlowfishStatus::IncorrectBufferLength},
      {&unkeyed, 13, BlowfishStatus::IncorrectBufferLength},
      {&unkeyed, 8, BlowfishStatus::KeyNotSet},
      {&unkeyed, 48, BlowfishStatus::KeyNotSet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << (c.cipher == &keyed ? " keyed" : " unkeyed"));
    Bytes buffer = original;
    EXPECT_EQ(c.cipher->EncipherEcb(buffer.data(), c.length), c.expected);
    EXPECT_EQ(c.cipher->DecipherEcb(buffer.data(), c.length), c.expected);
    EXPECT_EQ(buffer, original);
  }
  EXPECT_EQ(keyed.EncipherEcb(nullptr, 0), BlowfishStatus::IncorrectBufferLength);
}

TEST(BlowfishTest, StatusNamesAndMessages) {
  struct Case {
    BlowfishStatus status;
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {BlowfishStatus::Ok, "Ok", ""},
      {BlowfishStatus::IncorrectKeyLength, "IncorrectKeyLength", "Incorrect key length"},
      {BlowfishStatus::IncorrectBufferLength, "IncorrectBufferLength", "Incorrect buffer length"},
      {BlowfishStatus::KeyNotSet, "KeyNotSet", "Key not set"},
      {static_cast<BlowfishStatus>(-1), "Unknown", "Unknown Blowfish status"},
      {static_cast<BlowfishStatus>(4), "Unknown", "Unknown Blowfish status"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(Quillet::BlowfishStatusName(c.status), c.name);
    EXPECT_STREQ(Quillet::BlowfishStatusMessage(c.status), c.message);
  }
}

// Whole-buffer ECB equals enciphering each block on its own, for lengths on both sides of one
// and two groups of blocks in flight (twelve; eight and sixteen stay for other group sizes), on
// a buffer that starts at an odd address; deciphering restores it.
TEST(BlowfishTest, InPlaceRoundTripMatchesBlockByBlock) {
  std::mt19937 random(2024);
  const Blowfish cipher = KeyedCipher(RandomBytes(random, 13));
  for (std::size_t blocks : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 11u, 12u, 13u, 15u, 16u, 17u, 23u, 24u, 25u, 131u}) {
    SCOPED_TRACE(blocks);
    const std::size_t length = blocks * Blowfish::kBlockSize;
    Bytes storage = RandomBytes(random, length + 1);
    std::uint8_t* buffer = storage.data() + 1;
    const Bytes plaintext(buffer, buffer + length);

    Bytes blockByBlock = plaintext;
    for (std::size_t offset = 0; offset < length; offset += Blowfish::kBlockSize) {
      ASSERT_EQ(cipher.EncipherEcb(blockByBlock.data() + offset, Blowfish::kBlockSize), BlowfishStatus::Ok);
    }

    ASSERT_EQ(cipher.EncipherEcb(buffer, length), BlowfishStatus::Ok);
    EXPECT_EQ(Bytes(buffer, buffer + length), blockByBlock);
    EXPECT_NE(Bytes(buffer, buffer + length), plaintext);
    ASSERT_EQ(cipher.DecipherEcb(buffer, length), BlowfishStatus::Ok);
    EXPECT_EQ(Bytes(buffer, buffer + length), plaintext);
  }
}

#if QUILLET_HAVE_OPENSSL
// Random keys of 1..56 bytes (OpenSSL reads up to 72, so longer keys differ on purpose) and
// random multiple-of-8 data, fixed seed; both directions must agree byte for byte.
TEST(BlowfishTest, MatchesOpenSslOnRandomKeysAndData) {
  std::mt19937 random(0x5EED);
  constexpr int kIterations = 2000;
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    const std::size_t keyLength = 1 + random() % Blowfish::kMaxKeyLength;
    const std::size_t dataLength = Blowfish::kBlockSize * (1 + random() % 64);
    const Bytes key = RandomBytes(random, keyLength);
    const Bytes plaintext = RandomBytes(random, dataLength);
    SCOPED_TRACE(testing::Message() << "iteration " << iteration << " key " << keyLength << " data " << dataLength);

    BF_KEY reference;
    BF_set_key(&reference, static_cast<int>(keyLength), key.data());
    Bytes expected(dataLength);
    for (std::size_t offset = 0; offset < dataLength; offset += 8) {
      BF_ecb_encrypt(plaintext.data() + offset, expected.data() + offset, &reference, BF_ENCRYPT);
    }

    const Blowfish cipher = KeyedCipher(key);
    Bytes buffer = plaintext;
    ASSERT_EQ(cipher.EncipherEcb(buffer.data(), buffer.size()), BlowfishStatus::Ok);
    ASSERT_EQ(buffer, expected);
    ASSERT_EQ(cipher.DecipherEcb(buffer.data(), buffer.size()), BlowfishStatus::Ok);
    ASSERT_EQ(buffer, plaintext);

    // And OpenSSL deciphers what we enciphered of a fresh random block group.
    Bytes ours = RandomBytes(random, 64);
    const Bytes original = ours;
    ASSERT_EQ(cipher.EncipherEcb(ours.data(), ours.size()), BlowfishStatus::Ok);
    for (std::size_t offset = 0; offset < ours.size(); offset += 8) {
      BF_ecb_encrypt(ours.data() + offset, ours.data() + offset, &reference, BF_DECRYPT);
    }
    ASSERT_EQ(ours, original);
  }
}
#endif

}  // namespace
