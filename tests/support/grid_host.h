// The editor's side of the property grid for tests, benchmarks and fuzz targets: a host
// descriptor whose requests are recorded and whose resize request (5) moves the block into a
// new heap allocation of exactly the new size (so a read or write past a block's end trips
// AddressSanitizer), and whose two image editors answer from the test's script.
#pragma once

#include "exports/exports.h"
#include "host/image_editor_requests.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace QuilletTest {

class GridHost {
 public:
  // One grid host at a time: the image editors find it through a process-wide pointer.
  GridHost();
  ~GridHost();
  GridHost(const GridHost&) = delete;
  GridHost& operator=(const GridHost&) = delete;

  Kestrune::Host::mV* mV() { return &mV_; }

  // Replaces the block by a copy of `bytes` (the size word is the caller's).
  void Adopt(const std::vector<uint8_t>& bytes);
  // A new object's block of the published descriptor (identifier word 0x1D).
  void NewObject();
  uint8_t* block() { return block_.get(); }
  EDITDATA* edPtr() { return reinterpret_cast<EDITDATA*>(block_.get()); }
  size_t size() const { return size_; }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(block_.get(), block_.get() + size_); }

  struct Request {
    int number;
    Kestrune::Host::HostWord a, b, c;
  };
  std::vector<Request> requests;
  // Requests of one number.
  std::vector<Request> RequestsOf(int number) const;
  // Request 5 answers null while set.
  bool refuseResize = false;

  // The image editors: called with the request; answer 1 when the user confirmed a change.
  // Unset: the editor is not offered (null in mV).
  std::function<int(Kestrune::Host::SingleImageRequest&)> onEditImage;
  std::function<int(Kestrune::Host::ImageListRequest&)> onEditImageList;
  // Call after setting or clearing the editors above.
  void OfferImageEditors();

 private:
  static Kestrune::Host::HostWord KESTRUNE_HOSTCALL Answer(Kestrune::Host::mV* self, int number, void* editData,
                                                           Kestrune::Host::HostWord a, Kestrune::Host::HostWord b,
                                                           Kestrune::Host::HostWord c);
  static int KESTRUNE_HOSTCALL EditImage(void* editData, void* request, void* window);
  static int KESTRUNE_HOSTCALL EditImageList(void* editData, void* request, void* window);

  Kestrune::Host::mV mV_{};
  std::unique_ptr<uint8_t[]> block_;
  size_t size_ = 0;
};

// The routine table of a value class only the host implements ("STRA", "DBLE", "INT2" or one
// the library does not know): it answers only the class code, which is all the library asks.
// A member call of the host's value class: thiscall on the 32-bit host, like every slot of the
// table (GCC notes the attribute on a plain function under -Wattributes).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
template <uint32_t Code>
uint32_t KESTRUNE_THISCALL HostOnlyClassCode(const Kestrune::Host::PropValue*) {
  return Code;
}
#pragma GCC diagnostic pop
template <uint32_t Code>
const Kestrune::Host::PropValueRoutines* HostOnlyRoutines() {
  static const Kestrune::Host::PropValueRoutines routines{nullptr, nullptr, nullptr, nullptr, HostOnlyClassCode<Code>,
                                                          nullptr};
  return &routines;
}

}  // namespace QuilletTest
