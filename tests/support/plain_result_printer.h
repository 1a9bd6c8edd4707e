// A result printer for gtest programs in the 32-bit wine root, in place of gtest's own.
//
// gtest's default printer, on a failure or a skip, ends a 32-bit Windows program in that root
// with a crash whose exit status is arbitrary, 0 among them: a three-line program with one
// failing EXPECT exited 0, 139 and 1 in three runs, and a skipped test printed "stack smashing
// detected". With the printer replaced by this one, the same programs exit 1 (a failure) and 0 (a
// skip) every time. A failing test must fail its ctest entry, so the 32-bit Windows programs
// print with this one.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

namespace QuilletTest {

class PlainResultPrinter : public testing::EmptyTestEventListener {
 public:
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (result.failed())
      std::printf("%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "(unknown file)",
                  result.line_number(), result.message());
    else if (result.skipped() && result.message() && *result.message())
      std::printf("skipped: %s\n", result.message());
  }
  void OnTestEnd(const testing::TestInfo& test) override {
    if (test.result()->Failed())
      std::printf("[  FAILED  ] %s.%s\n", test.test_suite_name(), test.name());
    else if (test.result()->Skipped())
      std::printf("[  SKIPPED ] %s.%s\n", test.test_suite_name(), test.name());
  }
  void OnTestProgramEnd(const testing::UnitTest& all) override {
    std::printf("%d tests, %d failed, %d skipped\n", all.test_to_run_count(), all.failed_test_count(),
                all.skipped_test_count());
    std::fflush(stdout);
  }
};

// Replaces gtest's default printer with the plain one; call after InitGoogleTest.
inline void UsePlainResultPrinter() {
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  delete listeners.Release(listeners.default_result_printer());
  listeners.Append(new PlainResultPrinter);
}

}  // namespace QuilletTest
