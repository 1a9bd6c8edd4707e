/*
 * Defines the process-wide facts with their initial values. ResetStartupFacts writes back exactly
 * these values, so every start-up begins from the same state before recording new ones.
 */
#include "services/process_facts.h"

namespace Kestrune {

int RunMode = RunModeUndetermined;
char16_t LanguageCode[3] = {u'E', u'N', 0};
uint32_t MainThreadID = 0;
void* EditorWindow = nullptr;
bool IsFusion25 = false;
bool IsWine = false;
bool IsFusion25Plus = false;
std::u16string CurrentLanguageName = u"<default>";

void ResetStartupFacts() {
  RunMode = RunModeUndetermined;
  LanguageCode[0] = u'E';
  LanguageCode[1] = u'N';
  LanguageCode[2] = 0;
  MainThreadID = 0;
  EditorWindow = nullptr;
  IsFusion25 = IsWine = IsFusion25Plus = false;
  CurrentLanguageName = u"<default>";
}

}  // namespace Kestrune
