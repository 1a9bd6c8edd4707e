// The simulated editor's answers to the requests the library sends through mV: the grid's
// insertions, removals and refreshes, and the object's name.
#include "hostsim/editor/editor_play.h"

#include "host/host_requests.h"
#include "hostsim/editor/host_value_objects.h"

#include <string>

namespace HostSim {

namespace Host = Kestrune::Host;

bool EditorPlay::Answer(int number, void* editData, HostWord a, HostWord b, HostWord c, HostWord& answer) {
  // The library calls in here: nothing may be thrown back through it.
  try {
    return AnswerRequest(number, editData, a, b, c, answer);
  } catch (...) {
    Fault("the host ran out of memory while it answered request " + std::to_string(number));
    answer = 0;
    return true;
  }
}

void EditorPlay::UnknownRequest(int number) {
  Fault("the extension sent request " + std::to_string(number) + ", which the host does not define");
}

bool EditorPlay::AnswerRequest(int number, void* editData, HostWord a, HostWord b, HostWord, HostWord& answer) {
  answer = 0;
  const bool gridRequest = number >= Host::kRequestInsertProperties && number <= Host::kRequestRefreshProperty;
  if (gridRequest && editData != process_.editData()) {
    Fault("the extension sent grid request " + std::to_string(number) + " about a block that is not the object's");
    return true;
  }
  switch (number) {
    case Host::kRequestInsertProperties:
      if (!gridOpen_) return true;  // no grid shows the object: nothing to insert into
      if (!grid_.Insert(reinterpret_cast<const PropertyEntry*>(a), static_cast<uint32_t>(b)))
        Fault("the extension asked the grid to insert a list without its all-zero end");
      return true;
    case Host::kRequestRemoveProperty:
      if (gridOpen_ && !grid_.Remove(static_cast<uint32_t>(a)))
        Fault("the extension asked the grid to remove property id " + std::to_string(a) + ", which it does not show");
      return true;
    case Host::kRequestRemoveProperties:
      if (gridOpen_ && grid_.RemoveRun(reinterpret_cast<const PropertyEntry*>(a)) < 0)
        Fault("the extension asked the grid to remove a run without its all-zero end");
      return true;
    case Host::kRequestRefreshProperty:
      // Hidden properties may be refreshed too; the grid then has nothing to do.
      if (gridOpen_) grid_.MarkStale(static_cast<uint32_t>(a));
      return true;
    case Host::kRequestPropertyValue:
      if (a == Host::kPropertyObjectName && hasObjectName_)
        answer = reinterpret_cast<HostWord>(MakeWideTextValue(objectName_));
      return true;
    default:
      return false;
  }
}

}  // namespace HostSim
