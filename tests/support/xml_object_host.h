// A minimal in-process host for one XML object, header-only so that the unit tests, the fuzz
// target and the benchmark (which compile no test support sources) can all use it.
//
// It initialises the library once per process, creates the object through the library's own
// entry points (CreateObject for the edit-time block with the "XML" property set, then
// CreateRunObject, which runs the Extension's constructor), answers the two host routines the
// object uses (text space for expression results, event generation for triggered conditions)
// and destroys the object with DestroyRunObject. Tests then call the Extension's operations
// directly, with UTF-16 texts, and read text results as the host-owned copies the object made.
#pragma once

#include "core/framework_state.h"
#include "exports/exports.h"
#include "platform/platform.h"
#include "properties/stored_block_builder.h"
#include "xml_object/extension.h"

#include <cstdint>
#include <cstring>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace QuilletXmlTest {

class XmlObjectHost {
 public:
  // Creates the object with its "XML" property holding `xmlProperty` (UTF-8).
  explicit XmlObjectHost(const std::string& xmlProperty = " ") {
    if (!Kestrune::SDK && Initialize(Descriptor(), 0) != 0) throw std::runtime_error("Initialize failed");
    Current() = this;
    std::memset(&runHeader_, 0, sizeof runHeader_);
    for (auto& routine : routines_) routine = &Ignored;
    routines_[Kestrune::Host::RoutineTextSpace] = &TextSpace;
    routines_[Kestrune::Host::RoutineGenerateEvent] = &GenerateEvent;
    runHeader_.routines = routines_;
    runHeader_.application = &application_;
    runHeader_.descriptor = Descriptor();
    runHeader_.objectInfoList = objectInfoList_;  // one zeroed entry, as a frame with this object has
    runHeader_.objectInfoCount = 1;
    rundata_.assign(Kestrune::Host::kRunDataSize, 0);
    RunData()->rHo.rhPtr = &runHeader_;
    RunData()->rHo.oeFlags = Kestrune::Host::kObjectOeFlags;

    RunObjectInfos infos{};
    GetRunObjectInfos(Descriptor(), &infos);
    editData_.assign(infos.editDataSize, 0);
    const uint32_t size = infos.editDataSize;
    std::memcpy(editData_.data(), &size, sizeof size);
    if (CreateObject(Descriptor(), nullptr, reinterpret_cast<EDITDATA*>(editData_.data())) != 0)
      throw std::runtime_error("CreateObject failed");
    Kestrune::Properties::BuiltBlock block = Kestrune::Properties::ReplaceRecordValueByName(
        editData_.data(), editData_.size(), "XML", std::vector<uint8_t>(xmlProperty.begin(), xmlProperty.end()));
    if (block.status != Kestrune::Properties::BuildStatus::Ok) throw std::runtime_error("cannot set the XML property");
    editData_ = block.bytes;
    CreateRunObject(RunData(), reinterpret_cast<EDITDATA*>(editData_.data()), nullptr);
  }
  ~XmlObjectHost() {
    DestroyRunObject(RunData(), 0);
    if (Current() == this) Current() = nullptr;
  }
  XmlObjectHost(const XmlObjectHost&) = delete;
  XmlObjectHost& operator=(const XmlObjectHost&) = delete;

  Extension& object() {
    auto* pointer = Kestrune::Host::ReadExtensionPointer(
        RunData(), Kestrune::Host::ExtensionPointerOffset(Kestrune::Host::kObjectOeFlags));
    return *static_cast<Extension*>(pointer);
  }
  Extension* operator->() { return &object(); }

  // The host's per-frame call.
  short Frame() { return HandleRunObject(RunData()); }

  // Runs for every triggered condition the object raises, with its number, while the object's
  // RaiseTrigger waits (the way the host runs the condition's events).
  std::function<void(int condition)> onEvent;

  static std::u16string U16(const std::string& utf8) { return Kestrune::Platform::Utf8ToUtf16(utf8); }
  static std::string U8(const char16_t* text) {
    return text ? Kestrune::Platform::Utf16ToUtf8(text, Kestrune::Platform::Utf16Length(text)) : std::string("<null>");
  }

 private:
  static XmlObjectHost*& Current() {
    static XmlObjectHost* current = nullptr;
    return current;
  }
  static uint32_t KESTRUNE_HOSTCALL Version(mV*) { return 0x02050000u | 295; }
  static HostWord KESTRUNE_HOSTCALL Request(mV*, int, void*, HostWord, HostWord, HostWord) { return 0; }
  static mV* Descriptor() {
    static mV descriptor{Version, Request, nullptr, nullptr, nullptr};
    return &descriptor;
  }
  Kestrune::Host::RUNDATA* RunData() { return reinterpret_cast<Kestrune::Host::RUNDATA*>(rundata_.data()); }

  static HostWord KESTRUNE_HOSTCALL Ignored(Kestrune::Host::ObjectHeader*, HostWord, HostWord) { return 0; }
  // (0, byte count): a buffer that stays valid for the next 64 results.
  static HostWord KESTRUNE_HOSTCALL TextSpace(Kestrune::Host::ObjectHeader*, HostWord, HostWord bytes) {
    XmlObjectHost* host = Current();
    if (!host) return 0;
    // A ring of buffers reused like a host's text space, so that benchmarks do not
    // measure fresh allocations of the test host.
    std::vector<uint8_t>& buffer = host->textSpace_[host->nextTextSpace_++ % host->textSpace_.size()];
    if (buffer.size() < static_cast<size_t>(bytes)) buffer.resize(static_cast<size_t>(bytes));
    return reinterpret_cast<HostWord>(buffer.data());
  }
  // (condition, 0): runs the condition's "events" before returning.
  static HostWord KESTRUNE_HOSTCALL GenerateEvent(Kestrune::Host::ObjectHeader*, HostWord condition, HostWord) {
    XmlObjectHost* host = Current();
    if (host && host->onEvent) host->onEvent(static_cast<int>(condition));
    return 0;
  }

  Kestrune::Host::RunHeader runHeader_;
  Kestrune::Host::RunRoutine routines_[Kestrune::Host::RoutineCount];
  Kestrune::Host::ApplicationHeader application_{};
  uint8_t objectInfoList_[256] = {};
  std::vector<uint8_t> rundata_;
  std::vector<uint8_t> editData_;
  std::array<std::vector<uint8_t>, 16> textSpace_;
  size_t nextTextSpace_ = 0;
};

}  // namespace QuilletXmlTest
