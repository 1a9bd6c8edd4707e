// The routines the library calls back without a host descriptor: the enumeration of a block's
// images and fonts, and the image and image-list editors. They reach the play through the one
// active editor and throw nothing back through the library.
#include "hostsim/editor/editor_play.h"

#include "hostsim/editor/editor_shared.h"
#include "host/image_editor_requests.h"
#include "hostsim/script/output_format.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace HostSim {

namespace Host = Kestrune::Host;

namespace {

using EditorShared::ActiveEditor;
using EditorShared::kMaxItems;
using EditorShared::Quote;
using EditorShared::ReadLibraryText;

}  // namespace

// The library calls this static routine with no editor pointer, so it reaches the one active
// editor. It answers 0 when no editor is active, or when anything throws.
int HOSTSIM_STDCALL EditorPlay::EnumRoutine(uint16_t* identifier, int kind, HostWord lp1, HostWord lp2) {
  try {
    return ActiveEditor() ? ActiveEditor()->Enumerated(identifier, kind, lp1, lp2, false) : 0;
  } catch (...) {
    return 0;  // nothing is thrown back through the library
  }
}
// This is the undo path through the same check. It is only logged and always answers 0.
int HOSTSIM_STDCALL EditorPlay::UndoRoutine(uint16_t* identifier, int kind, HostWord lp1, HostWord lp2) {
  try {
    return ActiveEditor() ? ActiveEditor()->Enumerated(identifier, kind, lp1, lp2, true) : 0;
  } catch (...) {
    return 0;
  }
}

int EditorPlay::Enumerated(uint16_t* identifier, int kind, HostWord lp1, HostWord lp2, bool undo) {
  const auto* at = reinterpret_cast<const uint8_t*>(identifier);
  const uint8_t* start = process_.editData();
  // These must be the two values Enumerate handed to EnumElts: this editor's address and 0x5EED.
  // Other values mean the call did not come through that enumeration.
  if (lp1 != reinterpret_cast<HostWord>(this) || lp2 != 0x5EED) {
    Fault("the extension called the enumeration routine without the host's two values");
    return 0;
  }
  // Both bytes of the identifier must lie inside the edit-time block; with a 100-byte block, an
  // identifier at offset 99 fails because it would end at 101.
  if (!start || at < start || at + 2 > start + process_.editDataSize()) {
    Fault("the extension handed the enumeration routine an identifier outside its block");
    return 0;
  }
  if (kind != 0 && kind != 1) {
    Fault("the extension handed the enumeration routine the kind " + std::to_string(kind));
    return 0;
  }
  uint16_t value;
  // The identifier is copied out because it may sit at an odd address in the block.
  std::memcpy(&value, at, 2);
  const std::string what =
      (kind == 1 ? "font " : "image ") + std::to_string(value) + " at offset " + std::to_string(at - start);
  if (undo) {
    WriteOut("enum: undo " + what + "\n");
    return 0;
  }
  // Only non-undo calls are counted, starting from 1 after Enumerate resets the counter. The call
  // numbered enumFailAt_ gets enumFailAnswer_. With fail-at 3 and answer 1, the third call answers
  // 1, and an enumFailAt_ of 0 never matches.
  ++enumCalls_;
  const int answer = enumCalls_ == enumFailAt_ ? enumFailAnswer_ : 0;
  WriteOut("enum: " + what + (answer ? ", answered " + std::to_string(answer) : "") + "\n");
  return answer;
}

int HOSTSIM_STDCALL EditorPlay::EditImage(void* editData, void* request, void* window) {
  try {
    return ActiveEditor() ? ActiveEditor()->AnswerImageEditor(editData, request, window) : 0;
  } catch (...) {
    return 0;  // nothing is thrown back through the library
  }
}

int EditorPlay::AnswerImageEditor(void* editData, void* request, void* window) {
  EditorPlay* self = this;
  if (!request) return 0;
  // The block and window must be the very ones this process holds, or the request is a fault.
  if (editData != self->process_.editData() || window != self->process_.descriptor()->window) {
    self->Fault("the extension opened the image editor without the object's block and the editor window");
    return 0;
  }
  auto* r = static_cast<Host::SingleImageRequest*>(request);
  // The request's own size field must equal the host's structure size exactly.
  if (r->size != sizeof(Host::SingleImageRequest)) {
    self->Fault("the extension handed the image editor a request of " + std::to_string(r->size) + " bytes");
    return 0;
  }
  std::string caption;
  // A null caption is accepted and printed as none. A caption with no terminator within the text
  // limit is a fault.
  if (!ReadLibraryText(r->caption, caption)) {
    self->Fault("the extension handed the image editor a caption without its end");
    return 0;
  }
  char options[16];
  std::snprintf(options, sizeof options, "0x%X", static_cast<unsigned>(r->options));
  WriteOut("image editor: caption " + (r->caption ? Quote(caption) : std::string("none")) + ", image " +
           std::to_string(r->image) + ", options " + options + ", " + std::to_string(r->width) + " x " +
           std::to_string(r->height) + "\n");
  // The first number of the last images statement is the editor's answer. When it is 1 and a
  // second number exists, that number replaces the image. The answer is used once; a later editor
  // answers 0 unless another images statement comes first.
  const int answer = self->hasImageAnswer_ ? self->imageAnswer_[0] : 0;
  if (answer == 1 && self->imageAnswer_.size() >= 2) r->image = static_cast<uint16_t>(self->imageAnswer_[1]);
  self->hasImageAnswer_ = false;
  return answer;
}

int HOSTSIM_STDCALL EditorPlay::EditImageList(void* editData, void* request, void* window) {
  try {
    return ActiveEditor() ? ActiveEditor()->AnswerImageListEditor(editData, request, window) : 0;
  } catch (...) {
    return 0;
  }
}

int EditorPlay::AnswerImageListEditor(void* editData, void* request, void* window) {
  EditorPlay* self = this;
  if (!request) return 0;
  if (editData != self->process_.editData() || window != self->process_.descriptor()->window) {
    self->Fault("the extension opened the image-list editor without the object's block and the editor window");
    return 0;
  }
  auto* r = static_cast<Host::ImageListRequest*>(request);
  if (r->size != sizeof(Host::ImageListRequest)) {
    self->Fault("the extension handed the image-list editor a request of " + std::to_string(r->size) + " bytes");
    return 0;
  }
  std::string caption;
  if (!ReadLibraryText(r->caption, caption) || !r->images) {
    self->Fault("the extension handed the image-list editor a caption without its end or no identifiers");
    return 0;
  }
  std::string line = "image list editor: caption " + (r->caption ? Quote(caption) : std::string("none")) + ", " +
                     std::to_string(r->count) + " of at most " + std::to_string(r->maximum) + ":";
  // The printed identifiers stop at the smaller of count and maximum, so a count above maximum
  // reads no further.
  for (uint32_t i = 0; i < r->count && i < r->maximum; ++i) line += " " + std::to_string(r->images[i]);
  if (r->titles) {
    line += ", titles";
    // The titles table ends at a null entry and is read for at most kMaxItems entries.
    for (size_t i = 0; i < kMaxItems && r->titles[i]; ++i) {
      std::string title;
      if (!ReadLibraryText(r->titles[i], title)) {
        self->Fault("the extension handed the image-list editor a title without its end");
        return 0;
      }
      line += " " + Quote(title);
    }
  }
  char options[16];
  std::snprintf(options, sizeof options, "0x%X", static_cast<unsigned>(r->options));
  line += std::string(", options ") + options + ", " + std::to_string(r->width) + " x " + std::to_string(r->height);
  WriteOut(line + "\n");
  const int answer = self->hasImageAnswer_ ? self->imageAnswer_[0] : 0;
  // For answer 1, the numbers after the first become the list. For example, "images 1 5 6 7" gives
  // count 3 with identifiers 5, 6 and 7.
  if (answer == 1) {
    // The scripted count is handed back as given, even above the maximum; only `maximum`
    // identifiers fit the library's array.
    const size_t count = self->imageAnswer_.size() - 1;
    r->count = static_cast<uint32_t>(count);
    for (size_t i = 0; i < count && i < r->maximum; ++i)
      r->images[i] = static_cast<uint16_t>(self->imageAnswer_[i + 1]);
  }
  // The scripted answer is consumed here too, so each images statement answers one editor only.
  self->hasImageAnswer_ = false;
  return answer;
}

}  // namespace HostSim
