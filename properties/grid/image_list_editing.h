// Editing an "Image List" property with the host's own image editors: the single-image editor
// when the property holds at most one image, the image-list editor otherwise.
#pragma once

#include "host/host_interface.h"
#include "host/image_editor_requests.h"
#include "properties/block/host_block.h"
#include "properties/block/stored_block.h"

#include <cstddef>
#include <cstdint>

namespace Kestrune {
namespace Json {
class Value;
}

namespace Properties {

class PropertyContext;

// The editor's request settings read from a property's descriptor entry.
struct ImageEditorSettings {
  uint32_t maximum = 1;  // at least 1, at most kMaxImagesPerProperty
  uint32_t width = 32;
  uint32_t height = 32;
  uint32_t options = 0;
};
// A record holds its images as a 16-bit count and the identifiers, in a value that must stay
// below 65535 bytes.
constexpr uint32_t kMaxImagesPerProperty = (65534 - 2) / 2;
ImageEditorSettings ReadImageEditorSettings(const Json::Value& entry);

// Opens the editor for property `jsonIndex` (record `record` of `block`, descriptor entry
// `entry`) and stores what the user confirmed through ChangePropertyValue, which may move
// `block`. Answers the editor's answer (1: the images changed); 0 without an editor, when the
// identifier array cannot be had, or when the editor hands back more images than the maximum.
uint32_t EditImageListProperty(const PropertyContext& context, Host::mV* mV, HostBlock& block, size_t jsonIndex,
                               const RecordView& record, const Json::Value& entry);

}  // namespace Properties
}  // namespace Kestrune
