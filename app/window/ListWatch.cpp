// A list that stays true to the folder: at start and on F5 the entry files
// are listed in name order, letter case ignored; while the program runs the
// folder is watched, so files another program adds show at the end of the
// list and rows whose file it removed leave it (a file renamed is both).
// Only what changed in the folder is followed: a row a command made, whose
// file the folder never held, stays.
// Rows are never changed under a command that is waiting for the user or the
// adapter: the change waits until the command is over.
#include "window/MainWindow.h"

#include "platform/ExchangeRunner.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QFileSystemWatcher>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

namespace {

// How long a change waits for the command under way before it looks again.
constexpr int BusyRetryMs = 300;

}  // namespace

std::vector<std::string> TMainWindow::EntryFilesInFolder()
{
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> found;  // upper-cased name, name
    std::error_code error;
    fs::directory_iterator it(".", error);
    const fs::directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().native();
        if (HasEntryExtension(file))
            found.emplace_back(UpperAscii(file), file);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> files;
    files.reserve(found.size());
    for (auto& [upper, file] : found)
        files.push_back(std::move(file));
    return files;
}

void TMainWindow::WatchFolder()
{
    FolderWatch = new QFileSystemWatcher(this);
    FolderWatch->addPath(".");
    connect(FolderWatch, &QFileSystemWatcher::directoryChanged, this, [this] { FolderChanged(); });
}

void TMainWindow::FolderChanged()
{
    const bool busy = Dragging || Exchanges->IsRunning() || QApplication::activeModalWidget() != nullptr
        || QApplication::activePopupWidget() != nullptr;
    if (busy) {
        QTimer::singleShot(BusyRetryMs, this, [this] { FolderChanged(); });
        return;
    }
    const std::vector<std::string> files = EntryFilesInFolder();
    std::set<std::string> present(files.begin(), files.end());
    std::set<std::string> listed;
    for (int i = EntryCount() - 1; i >= 0; --i) {
        const std::string file = EntryFile(i);
        if (FolderFiles.count(file) > 0 && present.count(file) == 0)
            RemoveEntry(i);
        else
            listed.insert(file);
    }
    for (const std::string& file : files)
        if (FolderFiles.count(file) == 0 && listed.count(file) == 0)
            AddEntryFile(file);
    FolderFiles = std::move(present);
}

void TMainWindow::ReloadList()
{
    const std::string chosen = ChosenEntry() >= 0 ? EntryFile(ChosenEntry()) : std::string();
    HoverRow = -1;
    EntryList->clear();
    ScanEntries();
    for (int i = 0; i < EntryCount(); ++i)
        if (EntryFile(i) == chosen)
            EntryList->setCurrentRow(i);
}
