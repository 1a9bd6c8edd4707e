// The keys of the settings file Kestrune.ini that the framework reads, each with what it does.
// This is the one list of them: the `quillet settings` tool and its help print it, and the
// release archive's install note and the README are checked against that help, so that no
// document can say a key does something else (or nothing).
//
// Relies on: nothing; every reader still looks its own key up with ReadSetting.
#pragma once

namespace Kestrune {

struct SettingsKey {
  const char* name;    // the key as it starts its line, exact case
  const char* effect;  // one sentence: the values the reader understands and what they do
};

// The keys in the order documents list them, ended by an entry whose name is null.
extern const SettingsKey kSettingsKeys[];

// The entry of `name` (exact case), or null when the framework does not read such a key.
const SettingsKey* FindSettingsKey(const char* name);

}  // namespace Kestrune
