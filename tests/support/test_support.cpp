/*
 * Test helpers around the platform's output sink, text conversion, temporary files and the
 * published framework state. Recorder is a process-wide singleton: Install points the sink's
 * callbacks at it through the sink's user pointer, and Reset clears what they collected between
 * tests. UseDescriptor builds a state the way start-up does and swaps it in as SDK, which
 * Published then reads.
 */
#include "support/test_support.h"

#include "platform/platform.h"
#include "services/process_facts.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#if defined(_WIN32)
#include <direct.h>
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace QuilletTest {
namespace {
int RecordBox(void* user, void*, const char16_t* text, const char16_t* caption, unsigned style) {
  // The sink hands back the Recorder given as the user pointer in Install.
  auto* r = static_cast<Recorder*>(user);
  r->boxes.push_back({U8(caption), U8(text), style});
  // Boxes whose low four style bits equal 4 get the configured yesNoAnswer; every other box
  // answers 1.
  if ((style & 0xF) == 0x4) return r->yesNoAnswer;
  return 1;
}
void RecordLog(void* user, int level, const char16_t* text) {
  static_cast<Recorder*>(user)->logs.push_back({level, U8(text)});
}
void RecordEnd(void* user, unsigned) {
  static_cast<Recorder*>(user)->processEnded = true;
}
}  // namespace

void InstallStderrSink() {
  // This sink has no process-end callback and no user pointer; its boxes always answer 1.
  Kestrune::Platform::Sink sink{[](void*, void*, const char16_t* text, const char16_t* caption, unsigned) {
                                  std::fprintf(stderr, "[box] %s: %s\n", U8(caption).c_str(), U8(text).c_str());
                                  return 1;
                                },
                                [](void*, int, const char16_t* text) { std::fprintf(stderr, "%s", U8(text).c_str()); },
                                nullptr, nullptr};
  Kestrune::Platform::InstallSink(sink);
}

Recorder& Recorder::Instance() {
  static Recorder recorder;
  return recorder;
}
void Recorder::Install() {
  Kestrune::Platform::Sink sink{RecordBox, RecordLog, RecordEnd, this};
  Kestrune::Platform::InstallSink(sink);
}
void Recorder::Reset() {
  boxes.clear();
  logs.clear();
  // Back to the default the header gives, so a test that changed the answer does not leak it into
  // the next.
  yesNoAnswer = 7;
  processEnded = false;
}

std::u16string U16(const std::string& utf8) {
  return Kestrune::Platform::Utf8ToUtf16(utf8);
}
std::string U8(const std::u16string& utf16) {
  return Kestrune::Platform::Utf16ToUtf8(utf16);
}
std::string U8(const char16_t* utf16) {
  if (!utf16) return "<null>";
  return Kestrune::Platform::Utf16ToUtf8(utf16, Kestrune::Platform::Utf16Length(utf16));
}

std::string OnDisk(const std::string& text) {
#if defined(_WIN32)
  std::string windows;
  // Each LF becomes CR LF; a CR already in the text is kept, so "\r\n" turns into "\r\r\n".
  for (char c : text) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return windows;
#else
  return text;
#endif
}

std::string MakeTempDir(const std::string& tag) {
  // Shared by all calls in the process, so two calls with one tag in one process still get
  // distinct folders.
  static std::atomic<int> counter{0};
#if defined(_WIN32)
  const char* base = std::getenv("TEMP");
  std::string dir = std::string(base ? base : ".") + "\\quillet-" + tag + "-" + std::to_string(_getpid()) + "-" +
                    std::to_string(counter++);
#else
  std::string dir = "/tmp/quillet-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
#endif
  // Process ids come back (under Wine, quickly): a folder left by an earlier run is emptied so
  // that none of its files is taken for this test's.
  std::error_code ignored;
  // Errors from removing and creating are ignored; the path is returned either way.
  std::filesystem::remove_all(dir, ignored);
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ForgetFrameworkState() {
  Kestrune::SDK = nullptr;
}

const Kestrune::Properties::PropertyContext& Published() {
  if (Kestrune::SDK == nullptr || Kestrune::SDK->propertyContext == nullptr)
    throw std::logic_error("no published property context");
  return *Kestrune::SDK->propertyContext;
}

Kestrune::Properties::PropertyContext ContextOver(const Kestrune::Json::Value& properties) {
  return Kestrune::Properties::PropertyContext(properties, nullptr, Kestrune::CurrentLanguageName);
}

Kestrune::FrameworkState* UseDescriptor(const std::string& json, const Kestrune::OperationTable& operations) {
  // Initialize would have recorded the main thread, which objects and the debugger check.
  Kestrune::MainThreadID = Kestrune::Platform::CurrentThreadId();
  Kestrune::BuildOutcome built = Kestrune::BuildFrameworkState(json.data(), json.size(), nullptr, operations);
  // On a failed build the current state stays published.
  if (built.status != Kestrune::StateBuildStatus::Ok) return nullptr;
  // SDK is cleared before publishing, so the new state goes in place of the old one rather than
  // beside it.
  ForgetFrameworkState();
  return Kestrune::PublishFrameworkState(std::move(built.state));
}

}  // namespace QuilletTest
