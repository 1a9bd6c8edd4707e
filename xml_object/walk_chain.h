// Walks that events may re-enter ("Start Parsing", "For Each Selected Node") keep a chain of the
// walks in progress, innermost first, so that a deletion can tell each of them what it frees.
// Relies on: the walk type having a `Walk* outer` member.
#pragma once

namespace Quillet {

// Links a walk in as the innermost for its lifetime and unlinks it however the walk ends.
template <class Walk>
class WalkChainLink {
 public:
  WalkChainLink(Walk*& innermost, Walk& walk) : innermost_(innermost), walk_(walk) {
    walk_.outer = innermost_;
    innermost_ = &walk_;
  }
  ~WalkChainLink() { innermost_ = walk_.outer; }
  WalkChainLink(const WalkChainLink&) = delete;
  WalkChainLink& operator=(const WalkChainLink&) = delete;

 private:
  Walk*& innermost_;
  Walk& walk_;
};

}  // namespace Quillet
