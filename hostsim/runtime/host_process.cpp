// The host descriptor and the host-owned stored block. The block is malloc'd so that a resize
// request can move it like the host's own allocator would.
#include "hostsim/runtime/host_process.h"

#include "host/host_requests.h"
#include "hostsim/runtime/host_sink.h"
#include "hostsim/imaging/image_filter.h"
#include "hostsim/script/output_format.h"
#include "hostsim/imaging/surface_routines.h"
#include "tools/common/message_lines.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace HostSim {
namespace {
void WriteSizeWord(uint8_t* block, size_t size) {
  const auto v = static_cast<uint32_t>(size);
  for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The information record of an image is at least 32 bytes; byte 17 = 0 tells the library the
// application is not the plus edition.
constexpr size_t kImageInformationSize = 32;
}  // namespace

HostProcess::HostProcess(HostMode mode) : mode_(mode) {
  static_assert(std::is_standard_layout_v<Descriptor>, "the descriptor must lead its container");
  descriptor_.owner = this;
  descriptor_.mv.versionQuery = &HostProcess::VersionQuery;
  descriptor_.mv.request = &HostProcess::Request;
  descriptor_.mv.window = mode == HostMode::Editor ? &editorWindow_ : nullptr;
  // The editor offers its surfaces, and image import where this build can decode PNG files.
  descriptor_.mv.imageFilterManager =
      mode == HostMode::Editor && CanImportImages() ? SimulatedImageFilterManager() : nullptr;
  library_.getImageInformation = &HostProcess::GetImageInformation;
  library_.queryImageBank = &HostProcess::QueryImageBank;
  library_.surfaces = mode == HostMode::Editor ? &SimulatedSurfaceRoutines() : nullptr;
  descriptor_.mv.library = &library_;
}

HostProcess::~HostProcess() {
  ReleaseEditData();
}

uint8_t* HostProcess::NewEditData(size_t size) {
  ReleaseEditData();
  if (size < 4) return nullptr;
  editData_ = static_cast<uint8_t*>(std::calloc(size, 1));
  if (!editData_) return nullptr;
  editDataSize_ = size;
  WriteSizeWord(editData_, size);
  return editData_;
}

bool HostProcess::ReplaceEditData(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  auto* block = static_cast<uint8_t*>(std::realloc(editData_, bytes.size()));
  if (!block) return false;
  editData_ = block;
  editDataSize_ = bytes.size();
  std::memcpy(editData_, bytes.data(), bytes.size());
  return true;
}

void HostProcess::ReleaseEditData() {
  std::free(editData_);
  editData_ = nullptr;
  editDataSize_ = 0;
}

void* HostProcess::ResizeEditData(void* block, size_t size) {
  if (!block || block != editData_ || size < 4) return nullptr;
  auto* resized = static_cast<uint8_t*>(std::realloc(editData_, size));
  if (!resized) return nullptr;
  if (size > editDataSize_) std::memset(resized + editDataSize_, 0, size - editDataSize_);
  editData_ = resized;
  editDataSize_ = size;
  WriteSizeWord(editData_, size);
  return editData_;
}

uint32_t HOSTSIM_STDCALL HostProcess::VersionQuery(mV*) {
  return kHostVersionWord;
}

HostWord HOSTSIM_STDCALL HostProcess::Request(mV* self, int number, void* editData, HostWord a, HostWord b,
                                                HostWord c) {
  HostProcess* host = reinterpret_cast<Descriptor*>(self)->owner;
  HostWord answer = 0;
  if (host->editorRequests_ && host->editorRequests_->Answer(number, editData, a, b, c, answer)) return answer;
  switch (number) {
    case Kestrune::Host::kRequestResizeEditData:
      return reinterpret_cast<HostWord>(host->ResizeEditData(editData, static_cast<size_t>(b)));
    case Kestrune::Host::kRequestUnicodeEditor:
      return 1;  // the editor is the Unicode (UTF-16) one
    case Kestrune::Host::kRequestLargeObjectInfo:
    case Kestrune::Host::kRequestEditDataLoaded:
      return 0;  // 142-byte object-info entries; nothing to do for a loaded object
    default:
      // A request the host does not define: a library relying on it would fail in the real host.
      if (host->editorRequests_) {
        host->editorRequests_->UnknownRequest(number);
        return 0;
      }
      WriteErrorLine(QuilletCli::FatalLine("the extension sent request " + std::to_string(number) +
                                           ", which the host does not define"));
      FlushStandardStreams();
      std::_Exit(kExitFatal);
  }
}

int HOSTSIM_STDCALL HostProcess::GetImageInformation(void*, uint16_t image, uint8_t* record) {
  if (image != 1 || !record) return 0;
  std::memset(record, 0, kImageInformationSize);
  return 1;
}

int HOSTSIM_STDCALL HostProcess::QueryImageBank(void*) {
  return 0;
}

}  // namespace HostSim
