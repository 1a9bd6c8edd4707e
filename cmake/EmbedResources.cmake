# Writes a C++ source holding the descriptor (102) and the icon (101) as "TAVI" resources for
# the Linux platform layer. Run as a script: -DOUTPUT= -DDESCRIPTOR= -DICON=
function(_quillet_bytes file var)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" hex "${hex}")
  set(${var} "${hex}" PARENT_SCOPE)
endfunction()
_quillet_bytes(${DESCRIPTOR} descriptor_bytes)
_quillet_bytes(${ICON} icon_bytes)
file(WRITE ${OUTPUT}.tmp "// Generated from resources/ by cmake/EmbedResources.cmake; do not edit.
#include \"platform/embedded_resources.h\"
namespace {
const unsigned char kIcon[] = {
${icon_bytes}};
const unsigned char kDescriptor[] = {
${descriptor_bytes}};
} // namespace
namespace Kestrune::Platform {
const EmbeddedResource kEmbeddedResources[] = {
    {\"TAVI\", 101, kIcon, sizeof(kIcon)},
    {\"TAVI\", 102, kDescriptor, sizeof(kDescriptor)},
    {nullptr, 0, nullptr, 0},
};
} // namespace Kestrune::Platform
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
