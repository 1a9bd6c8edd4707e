// RefreshVisibility: brings the host's grid in line with every "ShowIf" after a change. The
// host can only insert after a given property, so a run that becomes visible again is put back
// by taking out everything shown behind it and inserting that again after it.
#include "core/json_reader.h"
#include "host/host_requests.h"
#include "properties/grid/grid_list_run.h"
#include "properties/descriptor/property_context.h"
#include "properties/grid/visibility.h"
#include "properties/grid/visibility_flags.h"
#include "properties/block/stored_block.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Kestrune::Properties {
namespace {

constexpr long kNoRange = -1;

struct Pass {
  PropertyData& data;
  Host::mV* mV;
  const HostBlock& block;
  uint8_t* flags;
  size_t count;  // flags, one per descriptor property

  bool Listed(size_t index) const { return data.EntryOf(index) != nullptr; }

  void Remove(size_t index) const {
    if (Listed(index)) Host::RemoveProperty(mV, block.bytes, HostIdOf(index));
  }

  // Shows first..last again after the property before them; unless nested, what is shown
  // behind the run is taken out first and put back after it, run by run.
  void ShowPropertyRange(long& first, long& last, bool nested) const {
    const size_t from = static_cast<size_t>(first), to = static_cast<size_t>(last);
    for (size_t j = from; j <= to; ++j) flags[j] = 1;
    std::vector<std::pair<long, long>> behind;
    if (!nested) {
      bool inRun = false;
      for (size_t j = to + 1; j < count; ++j) {
        if (flags[j] == 0) {
          inRun = false;
          continue;
        }
        Remove(j);
        if (inRun)
          behind.back().second = static_cast<long>(j);
        else
          behind.emplace_back(static_cast<long>(j), static_cast<long>(j));
        inRun = true;
      }
    }
    {
      TemporaryListEnd end(data, from, to);
      if (end.firstEntry() != nullptr)
        Host::InsertProperties(mV, block.bytes, end.firstEntry(), end.InsertAfterId(data));
    }
    for (auto& run : behind) ShowPropertyRange(run.first, run.second, true);
    first = last = kNoRange;
  }
};

}  // namespace

void RefreshVisibility(const PropertyContext& context, Host::mV* mV, const HostBlock& block, int32_t /*changedIndex*/) {
  if (context.ListData() == nullptr) return;
  uint8_t* flags = VisibilityFlags(block, false, 0);
  if (flags == nullptr) return;
  const Json::Value& properties = context.Properties();
  const size_t count = std::min(VisibilityFlagCount(block), properties.length());
  const Pass pass{*context.ListData(), mV, block, flags, count};
  // The pass asks the host to insert and remove grid entries, never to change the block, so one
  // index of its records serves every condition.
  const RecordIndex records(block.View());

  long first = kNoRange, last = kNoRange;
  for (size_t d = 0; d < count; ++d) {
    const int32_t shown = EvaluateCondition(context, records, d, "ShowIf");
    if (shown < 0) break;  // the rest keep their visibility
    if (shown == 1 && flags[d] == 1) {
      if (first != kNoRange) pass.ShowPropertyRange(first, last, false);
    } else if (shown == 1) {
      if (first == kNoRange)
        first = last = static_cast<long>(d);
      else
        ++last;
    } else {
      if (first != kNoRange) pass.ShowPropertyRange(first, last, false);
      if (flags[d] == 1) {
        flags[d] = 0;
        pass.Remove(d);
      }
    }
  }
  if (first != kNoRange) pass.ShowPropertyRange(first, last, false);

  for (size_t d = 0; d < count; ++d)
    if (properties[d]["EnableIf"].type() == Json::Type::String && pass.Listed(d))
      Host::RefreshProperty(mV, block.bytes, HostIdOf(d), 0);
}

}  // namespace Kestrune::Properties
