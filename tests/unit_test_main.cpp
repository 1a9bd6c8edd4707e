// The main of the unit-test program that holds most tests/unit/*_test.cpp files. Each file keeps
// a process of its own: its ctest entry starts the program with "--test_file=NAME_test.cpp",
// which runs only the tests defined in that file, so that tests of the once-per-process
// start-up never meet state left by another file. One program links once per configuration
// where a program per file linked the extension's objects forty times over.
#include "support/plain_result_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char kTestFileFlag[] = "--test_file=";
// Tests of the file that a configuration cannot run, as gtest patterns separated by ':'; the
// configuration lists each with its reason (tests/CMakeLists.txt), and the run names them.
constexpr const char kExcludeFlag[] = "--test_exclude=";

std::string BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

// "Suite.Name:Suite.Other:..." for every test defined in the file, or an empty text when the
// file defines none.
std::string FilterForFile(const std::string& file) {
  std::string filter;
  const testing::UnitTest& all = *testing::UnitTest::GetInstance();
  for (int s = 0; s < all.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *all.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& test = *suite.GetTestInfo(t);
      if (BaseName(test.file()) != file) continue;
      if (!filter.empty()) filter += ':';
      filter += test.test_suite_name();
      filter += '.';
      filter += test.name();
    }
  }
  return filter;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
#if defined(_WIN32) && !defined(_WIN64)
  // gtest's own printer makes a failing or skipping program's exit status arbitrary there.
  QuilletTest::UsePlainResultPrinter();
#endif
  // InitGoogleTest has taken its own flags out of argv; what is left is the program's.
  std::string file;
  std::string excluded;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kTestFileFlag, sizeof kTestFileFlag - 1) == 0) {
      file = argv[i] + sizeof kTestFileFlag - 1;
    } else if (std::strncmp(argv[i], kExcludeFlag, sizeof kExcludeFlag - 1) == 0) {
      excluded = argv[i] + sizeof kExcludeFlag - 1;
    } else {
      std::fprintf(stderr, "unknown argument: %s (use --test_file=NAME_test.cpp or gtest's flags)\n", argv[i]);
      return 2;
    }
  }
  // A filter given as well wins: a death test's child process is started again with the
  // parent's arguments and its own test as the filter.
  if (!file.empty() && GTEST_FLAG_GET(filter) == "*") {
    const std::string filter = FilterForFile(file);
    // An empty filter would run every test of the program: a file that defines none is a fault
    // of the build, not a pass.
    if (filter.empty()) {
      std::fprintf(stderr, "no test is defined in %s\n", file.c_str());
      return 1;
    }
    GTEST_FLAG_SET(filter, excluded.empty() ? filter : filter + "-" + excluded);
    if (!excluded.empty()) std::printf("not run in this configuration: %s\n", excluded.c_str());
  }
  return RUN_ALL_TESTS();
}
