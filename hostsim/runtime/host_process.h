// The simulated host process: the host descriptor `mV` that the library keeps for the whole
// process (version query, requests, the run-time library routines), the editor window of the
// editor mode, and the stored edit-time block (EDITDATA) of the script being run, which the
// host owns and may resize when the library asks.
#pragma once

#include "host/host_interface.h"
#include "host/host_numbers.h"
#include "hostsim/runtime/host_call.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace HostSim {

using Kestrune::Host::HostWord;
using Kestrune::Host::mV;

enum class HostMode { App, Editor, Test, Quiet };

// Answers the editor's requests (property grid, value objects, projects) while a script plays
// the editor; the process answers the rest itself.
class EditorRequests {
 public:
  virtual ~EditorRequests() = default;
  // True when `number` is one of its requests; `answer` is then what the host answers.
  virtual bool Answer(int number, void* editData, HostWord a, HostWord b, HostWord c, HostWord& answer) = 0;
  // The library sent a request number the host does not define: the play fails.
  virtual void UnknownRequest(int number) = 0;
};

// The version word: 2.5, build 295, the standard edition.
constexpr uint32_t kHostVersionWord = Kestrune::Host::MakeVersionWord(Kestrune::Host::kHostVersion25, 295);

class HostProcess {
 public:
  explicit HostProcess(HostMode mode);
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  mV* descriptor() { return &descriptor_.mv; }
  HostMode mode() const { return mode_; }
  // The quiet flag handed to Initialize: 1 in quiet mode, else 0.
  int quietFlag() const { return mode_ == HostMode::Quiet ? 1 : 0; }

  // The current stored block (null before NewEditData) and its size.
  uint8_t* editData() const { return editData_; }
  size_t editDataSize() const { return editDataSize_; }
  // Replaces the current block with a zero-filled one of `size` bytes whose size word is set;
  // null when out of memory.
  uint8_t* NewEditData(size_t size);
  // Replaces the current block's contents with `bytes` (resizing it); false when out of memory.
  bool ReplaceEditData(const std::vector<uint8_t>& bytes);
  // Frees the current block.
  void ReleaseEditData();
  // Installs (or with null removes) the answerer of the editor's requests.
  void SetEditorRequests(EditorRequests* editor) { editorRequests_ = editor; }

 private:
  static uint32_t HOSTSIM_STDCALL VersionQuery(mV* self);
  static HostWord HOSTSIM_STDCALL Request(mV* self, int number, void* editData, HostWord a, HostWord b, HostWord c);
  static int HOSTSIM_STDCALL GetImageInformation(void* application, uint16_t image, uint8_t* record);
  static int HOSTSIM_STDCALL QueryImageBank(void* application);
  // Resizes the current block when `block` is it; answers the new address or null.
  void* ResizeEditData(void* block, size_t size);

  // The descriptor handed to the library, with the way back to this object.
  struct Descriptor {
    mV mv;
    HostProcess* owner;
  };

  HostMode mode_;
  Descriptor descriptor_{};
  Kestrune::Host::HostLibrary library_{};
  uint8_t editorWindow_ = 0;  // its address stands for the editor window in editor mode
  uint8_t* editData_ = nullptr;
  size_t editDataSize_ = 0;
  EditorRequests* editorRequests_ = nullptr;
};

}  // namespace HostSim
