// Provisioning profiles from the entry menu: an entry written as a profile
// file, and a profile file read into a new entry made like this one. Both
// need the page kept with the entry.
#pragma once

class TCommandHost;

// Asks for a file and writes the profile of the entry of row `index` to it.
void ExportProfile(TCommandHost& host, int index);
// Asks for a profile file and a name, and writes that entry as a copy of the
// entry of row `index` (with its page) with every setting the profile names
// set to the profile's value.
void ImportProfile(TCommandHost& host, int index);
// Asks for a folder and writes the profile of every entry with a kept page
// into it, named by its adapter's MAC address (as dovrani-cli profile --all
// does), with progress; then shows what was written and skipped.
void ExportProfilesForProvisioning(TCommandHost& host);
