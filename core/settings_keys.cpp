/*
 * Holds the one table of settings keys and what each does, ended by an entry with a null name, and
 * finds an entry by exact-case name. FindSettingsKey walks the table up to that end entry, so it
 * needs no count.
 */
#include "core/settings_keys.h"

#include <cstring>

namespace Kestrune {

// The null entry must stay last: FindSettingsKey stops at the first null name, so an entry placed
// after it could never be found.
const SettingsKey kSettingsKeys[] = {
    {"Languages",
     "Language blocks of the descriptor to use in the editor, in order of preference, separated by \";\" "
     "(matched ignoring case); the default block when none matches."},
    {"DisableUpdateCheckFor",
     "Product names separated by \";\": Quillet (exact case) or * switches the update check of Quillet off."},
    {"ReportAllUpdateCheckErrors",
     "true: also report the update-check errors that are usually silent (server offline or refusing, "
     "unreadable answer, unknown name)."},
    {"MsgBoxForMajorUpdate", "false: no message box for a major update (the icon still shows it)."},
    {"MsgBoxForMinorUpdate", "true: a message box for a minor update too."},
    {"SmartPropertiesUpgradeBox",
     "When a box sums up the upgrade of older objects' properties: always, for reset only (when some "
     "were reset to their defaults) or never; \", once\" after the first two shows it once per application; "
     "the default is for reset only, once."},
    {"UpdateServer",
     "The update server to ask, as host or host:port, instead of the one the extension was built with; "
     "without either, no update check runs."},
    {nullptr, nullptr},
};

const SettingsKey* FindSettingsKey(const char* name) {
  // strcmp needs two non-null strings, so a null name returns null before the walk starts.
  if (!name) return nullptr;
  for (const SettingsKey* key = kSettingsKeys; key->name; ++key)
    if (std::strcmp(key->name, name) == 0) return key;
  return nullptr;
}

}  // namespace Kestrune
