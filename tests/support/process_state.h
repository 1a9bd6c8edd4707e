// One reset of the process-wide state that the library keeps between calls, for tests that
// start the library more than once in one process.
#pragma once

namespace QuilletTest {

// Forgets the framework state and its cached language block, the start-up facts, the loaded
// settings file, the once-per-process late initialisation and the remembered host version
// answer, as before the library's first Initialize. Objects created before must be gone.
// Leaves the platform's path overrides and the recording sink as they are.
void ResetProcessState();

}  // namespace QuilletTest
