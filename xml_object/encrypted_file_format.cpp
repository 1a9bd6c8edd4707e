// Key completion, whole-text encipher/decipher and whole-file reads and writes of the encrypted
// XML file format (layout in encrypted_file_format.h).
//
// Relies on: Quillet::Blowfish refusing only an empty key and buffers of 0 or a non-multiple of 8
// bytes, both of which are ruled out before it is called; the platform's OpenFile taking the
// UTF-16 name unchanged. Buffer allocations are the only thing that can throw here (bad_alloc,
// or length_error for a size past max_size()); each is caught and turned into the documented
// empty result or status.
#include "xml_object/encrypted_file_format.h"

#include "platform/platform.h"
#include "xml_object/blowfish.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Quillet {

namespace {

// Indexed by FileStatus; ends with a sentinel entry.
const char* const kFileStatusMessages[] = {
    "",
    "cannot be opened",
    "is empty",
    "has a size that cannot be found",
    "is too large for the memory available",
    "cannot be read completely",
    "cannot be written completely",
    "is a folder, not a file",
    nullptr,
};

std::size_t RoundUpToBlocks(std::size_t size) {
  const std::size_t remainder = size % Blowfish::kBlockSize;
  return remainder == 0 ? size : size + (Blowfish::kBlockSize - remainder);
}

// A cipher keyed with `key`; false for an empty key.
bool KeyCipher(Blowfish& cipher, const std::string& key) {
  return cipher.Initialise(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()) == BlowfishStatus::Ok;
}

// Closes `file` and answers `status`.
FileStatus CloseWith(std::FILE* file, FileStatus status) {
  std::fclose(file);
  return status;
}

}  // namespace

std::string CompleteCipherKey(const std::string& key, const std::string& defaultKey) {
  std::string completed(key.c_str());  // up to the first zero byte
  while (completed.size() < kMinimumCipherKeyLength && completed.size() < defaultKey.size())
    completed += defaultKey[completed.size()];
  return completed;
}

std::vector<std::uint8_t> EncipherText(const std::string& text, const std::string& key) {
  Blowfish cipher;
  if (text.empty() || !KeyCipher(cipher, key)) return {};
  try {
    std::vector<std::uint8_t> bytes(RoundUpToBlocks(text.size()), 0);
    std::memcpy(bytes.data(), text.data(), text.size());
    if (cipher.EncipherEcb(bytes.data(), bytes.size()) != BlowfishStatus::Ok) return {};
    return bytes;
  } catch (const std::exception&) {  // bad_alloc
    return {};
  }
}

std::string DecipherToText(std::vector<std::uint8_t> bytes, const std::string& key) {
  Blowfish cipher;
  if (bytes.empty() || !KeyCipher(cipher, key)) return {};
  try {
    bytes.resize(RoundUpToBlocks(bytes.size()), 0);
    if (cipher.DecipherEcb(bytes.data(), bytes.size()) != BlowfishStatus::Ok) return {};
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(bytes.begin(), end);
  } catch (const std::exception&) {  // bad_alloc
    return {};
  }
}

const char* FileStatusMessage(FileStatus status) {
  const int index = static_cast<int>(status);
  const int count = static_cast<int>(sizeof kFileStatusMessages / sizeof kFileStatusMessages[0]) - 1;
  return index >= 0 && index < count ? kFileStatusMessages[index] : "unknown file status";
}

FileStatus ReadFileBytes(const std::u16string& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  // A folder opens for reading on some systems and then claims an absurd size.
  std::uint32_t systemError = 0;
  if (Kestrune::Platform::QueryFile(path, systemError) == Kestrune::Platform::FileQuery::IsDirectory)
    return FileStatus::NotAFile;
  std::FILE* file = Kestrune::Platform::OpenFile(path, "rb");
  if (!file) return FileStatus::OpenFailed;
  if (std::fseek(file, 0, SEEK_END) != 0) return CloseWith(file, FileStatus::SizeUnknown);
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return CloseWith(file, FileStatus::SizeUnknown);
  if (size == 0) return CloseWith(file, FileStatus::Empty);
  try {
    // Room for the zero bytes that complete the last block, so deciphering never reallocates.
    bytes.reserve(RoundUpToBlocks(static_cast<std::size_t>(size)));
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::exception&) {  // bad_alloc, or length_error for a size past max_size()
    bytes.clear();
    return CloseWith(file, FileStatus::OutOfMemory);
  }
  const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (read != bytes.size()) {
    bytes.clear();
    return FileStatus::ReadFailed;
  }
  return FileStatus::Ok;
}

FileStatus WriteFileBytes(const std::u16string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = Kestrune::Platform::OpenFile(path, "wb");
  if (!file) return FileStatus::OpenFailed;
  const std::size_t written = size == 0 ? 0 : std::fwrite(data, 1, size, file);
  const bool closed = std::fclose(file) == 0;
  return written == size && closed ? FileStatus::Ok : FileStatus::WriteFailed;
}

}  // namespace Quillet
