// An object of the in-process test host holding the save-game document, parsed once: the
// starting point of the benchmarks that save and load it through the object's actions.
#pragma once

#include "bench/save_game_document.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_support.h"

#include <string>

namespace QuilletBench {

struct ObjectWithSaveGame {
  QuilletTest::FakeHost host{"<empty/>"};
  ObjectWithSaveGame() {
    const std::u16string text = QuilletTest::U16(SaveGameDocument());
    host->Parse(text.c_str());
  }
};

}  // namespace QuilletBench
