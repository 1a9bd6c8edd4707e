// The shared fixture of tests that start the library: every test begins with the process state
// reset (process_state.h) and the recording sink installed and emptied.
#pragma once

#include "support/process_state.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace QuilletTest {

class FreshProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec.Install();
    rec.Reset();
    ResetProcessState();
  }
  Recorder& rec = Recorder::Instance();
};

}  // namespace QuilletTest
