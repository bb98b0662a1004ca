// The help texts of dovrani-cli.
#include "Commands.h"

const char* const ProgramHelp =
    "usage: dovrani-cli COMMAND [OPTIONS] [OPERANDS]\n"
    "\n"
    "Keeps named copies (entries, files NAME.Sipura) of a Sipura adapter's\n"
    "configuration and writes them back, like the Dovrani window.\n"
    "\n"
    "dovrani-cli --version prints the version.\n"
    "\n"
    "Commands:\n"
    "  fetch ADDRESS NAME          save the adapter's configuration as entry NAME\n"
    "  send ADDRESS NAME [--yes]   write entry NAME to the adapter\n"
    "  diff A B [--json]           show the settings that differ between two\n"
    "                              entries, versions or adapters\n"
    "  backup --list DEVICES --dir DIR [--jobs N]\n"
    "                              save every adapter of a list, N at a time\n"
    "\n"
    "Every command takes --password-file FILE for adapters that ask for a\n"
    "login; see 'dovrani-cli COMMAND --help' and the manual page dovrani-cli(1).\n"
    "\n"
    "Exit status: 0 done, 1 an exchange with an adapter failed, 2 usage error,\n"
    "3 refused, not confirmed or stopped, 4 a local file can't be read or written.\n";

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

const char* const SendHelp =
    "usage: dovrani-cli send ADDRESS NAME [--yes] [--password-file FILE]\n"
    "\n"
    "Writes entry NAME (the file NAME.Sipura in the working directory) to the\n"
    "adapter at ADDRESS, replacing its whole configuration. Without --yes it\n"
    "first shows what the write will change and asks on the terminal; without\n"
    "a terminal it refuses.\n"
    "\n"
    "  --yes                  write without asking\n"
    "  --password-file FILE   the adapter's login (see dovrani-cli fetch --help)\n";

const char* const DiffHelp =
    "usage: dovrani-cli diff A B [--json] [--exit-code] [--password-file FILE]\n"
    "\n"
    "Shows the settings that differ between A and B, each of which is\n"
    "  NAME               entry NAME (NAME.Sipura in the working directory)\n"
    "  NAME@VERSION       a kept version of entry NAME, as 'versions' names it\n"
    "  adapter:ADDRESS    the present configuration of the adapter at ADDRESS\n"
    "Settings are shown by their caption on the adapter's page when an adapter\n"
    "is one of the two. Exit status 0 whether or not they differ, unless\n"
    "--exit-code is given.\n"
    "\n"
    "  --json                 print the differences as JSON for scripts\n"
    "  --exit-code            exit 1 when A and B differ, 0 when they don't\n"
    "  --password-file FILE   the adapter's login (see dovrani-cli fetch --help)\n";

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
