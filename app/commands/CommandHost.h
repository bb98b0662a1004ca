// What an entry command needs of the window it runs in: the entry list, the
// status line, the adapter and a place to show a comparison. The main window
// provides it; a command sees nothing else of the window, so each command
// file can be read, and tested, on its own.
//
// The questions and boxes a command asks are the windowing layer's own
// functions (platform/Platform.h, dialogs/Choosers.h), each with a test hook.
#pragma once

#include "compare/FieldComparison.h"
#include "config/Sipura.h"
#include "device/DeviceError.h"

#include <chrono>
#include <string>

// The entry name a file is listed under: what comes before the first
// ".SIPURA" in the upper-cased name (the whole name where there is none).
inline std::string EntryNameOf(const std::string& file)
{
    return file.substr(0, UpperAscii(file).find(UpperAscii(EntryExtension)));
}

class TCommandHost {
public:
    virtual ~TCommandHost() = default;

    // The entry list. Each row keeps the bytes of the entry's name and of its
    // file: for a listed file, the file name exactly as the directory gave
    // it; for a row added by a command, name + ".Sipura".
    virtual int EntryCount() const = 0;
    virtual std::string EntryName(int index) const = 0;
    virtual std::string EntryFile(int index) const = 0;
    virtual int AddEntry(const std::string& name) = 0;      // returns the new row's index
    virtual int AddEntryFile(const std::string& file) = 0;  // a row for a file, named as at start
    virtual void SetEntry(int index, const std::string& name, const std::string& file) = 0;
    virtual void RemoveEntry(int index) = 0;
    // Makes the row the chosen entry, the one the keys and menus act on: a
    // new entry, a renamed one and one brought back become it.
    virtual void ChooseEntry(int index) = 0;

    // The one configuration in work, which the commands fill from the
    // adapter or from an entry file.
    virtual TSipura& WorkingConfig() = 0;

    // The status line's one text.
    virtual void SetStatusText(const std::string& text) = 0;
    virtual std::string StatusText() const = 0;

    // The adapter. A command that talks to it calls StartAdapterCommand
    // first: the user may then be asked for a login three times again.
    // Reading and writing run while the window stays alive; they throw
    // DeviceError when the exchange fails and DeviceCancelled when the user
    // ends it. A login typed for an exchange is kept once it went through.
    virtual void StartAdapterCommand() = 0;
    // The adapter's page, the exchange's time limit cut to `within`.
    virtual std::string FetchAdapterPage(std::chrono::milliseconds within) = 0;
    std::string FetchAdapterPage() { return FetchAdapterPage(std::chrono::milliseconds::max()); }
    // Posts `body` where the form of the page read last posts: every write
    // reads the page first. The default target when that read failed.
    virtual void SendToAdapter(const std::string& body) = 0;
    // No login could be given in this command: the user closed the login
    // box, or the tries are used up.
    virtual bool LoginGaveUp() const = 0;
    // The user closed the login box in this command: the command ends there,
    // as a cancelled one, without an error box.
    virtual bool LoginClosed() const = 0;
    // The adapter's address as the user set it, for the reasons a failed
    // exchange is shown with.
    virtual std::string AdapterAddress() const = 0;
    // The path of the adapter's page as the user set it.
    virtual std::string AdapterPage() const = 0;
    // Waits as an exchange would (DeviceCancelled when the user ends it).
    virtual void WaitForAdapter(std::chrono::milliseconds span) = 0;
    // Until cleared, the seconds left until `deadline` show after `text`
    // beside the status line.
    virtual void SetCountdown(const std::string& text, std::chrono::steady_clock::time_point deadline) = 0;
    virtual void ClearCountdown() = 0;

    // Shows `comparison` in a modal window titled `title`, its value columns
    // titled `leftTitle` and `rightTitle`; with `onlyDifferences`, only the
    // rows that differ at first.
    virtual void ShowComparison(const std::string& title, const std::string& leftTitle,
                                const std::string& rightTitle, const TFieldComparison& comparison,
                                bool onlyDifferences) = 0;
};
