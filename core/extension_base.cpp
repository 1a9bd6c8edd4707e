/*
 * Builds an object's base from the host's run data and supplies fallbacks for entries with no
 * linked member. Each fallback shows an error box; the condition and expression fallbacks answer
 * false, 0 or empty text.
 */
#include "core/extension_base.h"

#include "core/framework_state.h"
#include "services/messages.h"

namespace Kestrune {

ExtensionBase::ExtensionBase(Host::RUNDATA* data)
    : rhPtr(data->rHo.rhPtr), rdPtr(data), Runtime(this, data), FusionDebugger(this) {}

void ExtensionBase::UnlinkedAction(int id) {
  ErrorBox(u"Extension::UnlinkedAction() called",
           u"Running a fallback for action ID %d. Make sure you ran LinkAction().", id);
}

bool ExtensionBase::UnlinkedCondition(int id) {
  ErrorBox(u"Extension::UnlinkedCondition() called",
           u"Running a fallback for condition ID %d. Make sure you ran LinkCondition().", id);
  return false;
}

Host::HostWord ExtensionBase::UnlinkedExpression(int id) {
  ErrorBox(u"Extension::UnlinkedExpression() called",
           u"Running a fallback for expression ID %d. Make sure you ran LinkExpression().", id);
  // A text result is a fresh host copy of the empty text because the host reads it through the
  // pointer; without a record, 0 is answered.
  const ACEInfo* info = SDK->expressions.Info(id);
  const bool returnsText = info && info->flags == ReturnText;
  return returnsText ? reinterpret_cast<Host::HostWord>(Runtime.CopyString(u"")) : 0;
}

}  // namespace Kestrune
