// Blowfish block cipher (64-bit blocks, 16 rounds) in electronic codebook mode, used by the
// XML object to encipher and decipher its document files.
//
// Owns: the key schedule (18 round subkeys and four 256-entry substitution boxes) and the
// in-place ECB transform of whole buffers. Relies on the platform layer only for wiping.
//
// Byte order: the eight bytes of a block form two 32-bit halves, bytes 0-3 the left half and
// bytes 4-7 the right half, each read and written big-endian (first byte most significant).
// Buffers need no alignment. Keys longer than 56 bytes use only their first 56 bytes.
//
// Failures travel as BlowfishStatus values; nothing here throws or allocates. The key schedule
// is key material: a new key overwrites all of it, and the destructor wipes it through the
// platform's WipeMemory, which the compiler cannot leave out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quillet {

// Outcome of a Blowfish operation. Append-only: the values index the name/message table.
enum class BlowfishStatus : int {
  Ok = 0,
  IncorrectKeyLength,     // Initialise was given a key of 0 bytes
  IncorrectBufferLength,  // buffer length of 0 or not a multiple of 8
  KeyNotSet,              // enciphering or deciphering before a successful Initialise
};

// Identifier of the status ("Ok", "IncorrectKeyLength", ...); "Unknown" for a value outside the enum.
const char* BlowfishStatusName(BlowfishStatus status);

// Message text of the status ("" for Ok, "Incorrect key length", "Incorrect buffer length",
// "Key not set"); "Unknown Blowfish status" for a value outside the enum.
const char* BlowfishStatusMessage(BlowfishStatus status);

// One keyed Blowfish cipher. About 4 KB of state: cheap to keep on the stack for one load or save.
// Copyable; a copy enciphers exactly like the original.
class Blowfish {
 public:
  static constexpr std::size_t kBlockSize = 8;      // bytes per block
  static constexpr std::size_t kMaxKeyLength = 56;  // key bytes past this are ignored
  static constexpr int kRounds = 16;

  // Builds an unkeyed cipher: EncipherEcb/DecipherEcb answer KeyNotSet until Initialise succeeds.
  Blowfish();
  // Wipes the key schedule.
  ~Blowfish();
  Blowfish(const Blowfish&) = default;
  Blowfish& operator=(const Blowfish&) = default;

  // Runs the key schedule on the first min(length, 56) bytes of key (which must point to
  // length bytes). Answers IncorrectKeyLength for length 0 and then leaves the cipher as it was.
  BlowfishStatus Initialise(const std::uint8_t* key, std::size_t length);

  // True once Initialise has succeeded.
  bool IsKeyed() const { return keyed_; }

  // Enciphers every 8-byte block of buffer[0, length) in place. Answers IncorrectBufferLength
  // (length 0 or not a multiple of 8) or KeyNotSet without touching the buffer.
  BlowfishStatus EncipherEcb(std::uint8_t* buffer, std::size_t length) const;

  // Deciphers every 8-byte block of buffer[0, length) in place; fails exactly as EncipherEcb.
  BlowfishStatus DecipherEcb(std::uint8_t* buffer, std::size_t length) const;

 private:
  std::uint32_t p_[kRounds + 2];  // round subkeys
  std::uint32_t s_[4][256];       // substitution boxes
  bool keyed_;
};

}  // namespace Quillet
