// After an entry has been written, the adapter's page is read back and
// compared with the entry, so that a setting the adapter refused or ignores
// does not go unnoticed. The adapter may restart after a write: the read is
// tried again until it succeeds or the time allowed has passed, with a
// countdown beside the status text.
#pragma once

#include "commands/SendPreview.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

class TCommandHost;

// Reads the adapter's page after the entry `name` (its settings `entry`)
// has been written, for at most `limit`, and tells the user how the write
// went: "All N settings took" in the status line, or a warning box.
// Cancelling ends the check without a word.
void CheckAfterSend(TCommandHost& host, const std::string& name, const TSipuraValues& entry,
                    std::chrono::milliseconds limit);
