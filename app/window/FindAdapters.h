// Adapters > "Find on Network…" of the main window.
#pragma once

class TMainWindow;

// Scans for adapters with the Find Adapters dialog; what it adds joins the
// working folder's Adapters.list, what it uses becomes the current adapter.
void ShowFindAdapters(TMainWindow& window);
