// How dovrani-cli reports the changes of entries' histories: as `changes`
// prints them, as a backup hook reads them on its standard input, and as
// JSON. A password's value is never printed: it shows as "changed".
#pragma once

#include "history/StateChanges.h"

#include <string>
#include <vector>

// The entry name a file stands for: the file name without its ".Sipura".
std::string EntryNameOfFile(const std::string& file);

// "NAME@VERSION" of a state, NAME alone for the entry now.
std::string StateOperand(const std::string& entryFile, const std::string& version);

// The change for a person: a head line ("front  Mon 16 Dec 02:00 — backup
// from 127.0.0.5; before: front@20261215T020007Z-0001", "new entry" for a
// new one), then each setting changed on a line of its own, indented.
// Printable throughout.
std::string ChangeText(const TEntryChange& change);

// The settings changed as a JSON array of {"name", "caption", "old", "new"}
// objects ("old" and "new" null for a side without the setting, and for a
// password, which has "secret": true).
std::string SettingChangesJson(const std::vector<TChangedValue>& changes);

// The change as one JSON object on one line: name, read, kept, cause,
// address, mac, state, before, new, changes.
std::string ChangeJson(const TEntryChange& change);
