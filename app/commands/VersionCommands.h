// What the entry menu and the Options menu offer on versions: comparing an
// entry with the adapter, with another entry or with one of its versions;
// the versions dialog with restore; renaming an entry with its versions;
// bringing back a deleted entry or removing it for good.
#pragma once

class TCommandHost;

void CompareWithAdapter(TCommandHost& host, int index);
// Another entry or one of this entry's versions, chosen from a list.
void CompareWithOther(TCommandHost& host, int index);
void ShowVersions(TCommandHost& host, int index);
void RenameEntry(TCommandHost& host, int index);
// The deleted entries: bring one back, or remove one for good.
void BringBackDeletedEntry(TCommandHost& host);
