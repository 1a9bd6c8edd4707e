// The process-state reset of the tests (see process_state.h): the one place that knows every
// reset hook the library offers.
#include "support/process_state.h"

#include "core/framework_state.h"
#include "core/settings_file.h"
#include "core/startup_facts.h"
#include "host/host_library.h"
#include "host/host_version_test.h"

namespace QuilletTest {

void ResetProcessState() {
  Kestrune::ResetFrameworkStateForTesting();
  Kestrune::ResetStartupFacts();
  Kestrune::ResetSettingsForTesting();
  Kestrune::ResetLateInitForTesting();
  Kestrune::Host::ResetHostVersionTestForTesting();
}

}  // namespace QuilletTest
