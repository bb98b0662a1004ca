// The help texts of dovrani-cli.
#include "Commands.h"

// Top-level usage; adjacent literals join into one string, each line ending in a newline. Each
// command line here summarizes that command's own text below, so an option added to a command
// belongs in both. The exit statuses listed at its end give the meanings of the status values the
// commands return.
const char* const ProgramHelp =
    "usage: dovrani-cli COMMAND [OPTIONS] [OPERANDS]\n"
    "\n"
    "Keeps named copies (entries, files NAME.Sipura) of a Sipura adapter's\n"
    "configuration and writes them back, like the Dovrani window.\n"
    "\n"
    "Commands:\n"
    "  fetch ADDRESS NAME          save the adapter's configuration as entry NAME\n"
    "  send ADDRESS NAME [--yes] [--by-name]\n"
    "                              write entry NAME to the adapter (--by-name:\n"
    "                              setting by setting, to another model)\n"
    "  diff A B [--json]           show the settings that differ between two\n"
    "                              entries, versions or adapters\n"
    "  backup --list DEVICES --dir DIR [--jobs N]\n"
    "                              save every adapter of a list, N at a time\n"
    "  profile NAME [--out FILE]   write entry NAME as a provisioning profile\n"
    "  import FILE NAME --like ENTRY\n"
    "                              make entry NAME from a provisioning profile\n"
    "\n"
    "Every command takes --password-file FILE for adapters that ask for a\n"
    "login; see 'dovrani-cli COMMAND --help' and the manual page dovrani-cli(1).\n"
    "\n"
    "Exit status: 0 done, 1 an exchange with an adapter failed, 2 usage error,\n"
    "3 refused, not confirmed or stopped, 4 a local file can't be read or written.\n";

// Help of fetch; it is the one text that spells out the password file (mode 0600, password then
// optional user), which the other texts point to with "see dovrani-cli fetch --help".
const char* const FetchHelp =
    "usage: dovrani-cli fetch ADDRESS NAME [--password-file FILE]\n"
    "\n"
    "Reads the configuration of the adapter at ADDRESS (host or IP address,\n"
    "optionally :PORT) and saves it as entry NAME, the file NAME.Sipura in the\n"
    "working directory: a new entry is created, an existing one is replaced\n"
    "(its previous content is kept as a version). Nothing is written when the\n"
    "adapter can't be read.\n"
    "\n"
    "  --password-file FILE   the adapter's login: first line the password,\n"
    "                         optional second line the user (default admin);\n"
    "                         the file must be mode 0600\n";

// Help of send; the refusal without a terminal and the unconfirmed prompt are the cases that
// ProgramHelp's exit status 3 covers.
const char* const SendHelp =
    "usage: dovrani-cli send ADDRESS NAME [--yes] [--by-name] [--password-file FILE]\n"
    "\n"
    "Writes entry NAME (the file NAME.Sipura in the working directory) to the\n"
    "adapter at ADDRESS, replacing its whole configuration. Without --yes it\n"
    "first shows what the write will change and asks on the terminal; without\n"
    "a terminal it refuses.\n"
    "\n"
    "  --yes                  write without asking\n"
    "  --by-name              write each setting under the adapter's own field\n"
    "                         number, matched by setting name (for an adapter\n"
    "                         of another model or firmware); needs the page\n"
    "                         kept with the entry. Masked passwords and the\n"
    "                         settings the adapter lacks are left out; the\n"
    "                         settings matched and those on one side only are\n"
    "                         listed first\n"
    "  --password-file FILE   the adapter's login (see dovrani-cli fetch --help)\n";

// Help of diff; an operand's form is told by its text: an "@" for a version, an "adapter:" prefix
// for an adapter, otherwise an entry name. Entries that differ do not give an error status.
const char* const DiffHelp =
    "usage: dovrani-cli diff A B [--json] [--password-file FILE]\n"
    "\n"
    "Shows the settings that differ between A and B, each of which is\n"
    "  NAME               entry NAME (NAME.Sipura in the working directory)\n"
    "  NAME@VERSION       a kept version of entry NAME, as 'versions' names it\n"
    "  adapter:ADDRESS    the present configuration of the adapter at ADDRESS\n"
    "Settings are shown by their caption on the adapter's page when an adapter\n"
    "is one of the two. Exit status 0 whether or not they differ.\n"
    "\n"
    "  --json                 print the differences as JSON for scripts\n"
    "  --password-file FILE   the adapter's login (see dovrani-cli fetch --help)\n";

// Help of backup; the default and range of --jobs match DefaultJobs and MaxJobs, which
// FleetJobsOption in FleetRun.cpp enforces. The Ctrl-C sentence describes TFleetStop with
// RunOnFleet: adapters in progress finish, and no new one starts.
const char* const BackupHelp =
    "usage: dovrani-cli backup --list DEVICES --dir DIR [--jobs N] [--password-file FILE]\n"
    "\n"
    "Saves the configuration of every adapter of DEVICES into DIR/NAME.Sipura\n"
    "(keeping what an entry held as a version), at most N adapters at once.\n"
    "DEVICES holds one adapter per line, \"NAME ADDRESS\"; blank lines and\n"
    "comments starting with # are skipped. A malformed line stops the backup\n"
    "before any adapter is asked. One line per adapter is printed; the exit\n"
    "status is 0 only when every adapter was saved. Ctrl-C stops the backup\n"
    "after the adapters being asked (exit status 3).\n"
    "\n"
    "  --list DEVICES         the device list\n"
    "  --dir DIR              the folder of the entries (created when missing)\n"
    "  --jobs N               adapters asked at once, 1 to 256 (default 8)\n"
    "  --password-file FILE   the adapters' login (see dovrani-cli fetch --help)\n";

// Help of profile; settings left out for non-printable values are reported on standard error so
// that standard output holds only the profile, and --out sends the profile to a file instead.
const char* const ProfileHelp =
    "usage: dovrani-cli profile NAME [--out FILE]\n"
    "\n"
    "Writes entry NAME as a provisioning profile (<flat-profile>, one element\n"
    "per setting named by its caption on the adapter's page, in page order)\n"
    "on standard output. Needs the page kept with the entry when it was\n"
    "fetched. Masked passwords are left out; settings whose value is not\n"
    "printable ASCII are left out and reported on standard error.\n"
    "\n"
    "  --out FILE             write the profile to FILE (mode 0600 when new)\n";

// Help of import; it sets apart the empty element <Name/>, which keeps the value, from
// <Name></Name>, which empties it, and requires --like for the entry the copy is made from.
const char* const ImportHelp =
    "usage: dovrani-cli import FILE NAME --like ENTRY\n"
    "\n"
    "Reads the provisioning profile FILE (any XML holding a <flat-profile>)\n"
    "and writes entry NAME as a copy of entry ENTRY, with every setting the\n"
    "profile names set to its value (a choice by its label); <Name/> keeps\n"
    "ENTRY's value, <Name></Name> empties it. Elements that match no setting\n"
    "are reported on standard error. An entry NAME that exists is kept as a\n"
    "version first.\n"
    "\n"
    "  --like ENTRY           the entry the new one is made from\n";
