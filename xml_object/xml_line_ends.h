// Line ends of XML read from files: CR LF pairs and lone CRs become LF, as XML's end-of-line
// handling has it (and as a text-mode read would give on Windows, with the right size).
#pragma once

#include <string>

namespace Quillet {

void NormaliseLineEnds(std::string& text);

}  // namespace Quillet
