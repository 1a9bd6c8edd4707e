// The process-state reset of the tests (see process_state.h): the one place that knows every
// reset hook the library offers.
#include "support/process_state.h"

#include "core/framework_state.h"
#include "core/settings_file.h"
#include "exports/host_version_check.h"
#include "services/process_facts.h"
#include "support/test_support.h"

namespace QuilletTest {

void ResetProcessState() {
  ForgetFrameworkState();
  Kestrune::ResetStartupFacts();
  Kestrune::ResetSettingsForTesting();
  Kestrune::ResetLateInitForTesting();
  Kestrune::Host::ResetHostVersionTestForTesting();
}

}  // namespace QuilletTest
