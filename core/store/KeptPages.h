// The adapter page each entry was read from, kept compressed (gzip, mode
// 0600) in the entry's versions folder beside its versions:
//
//   Versions/Home.Sipura/Entry.page.gz                  the page of the entry now
//   Versions/Home.Sipura/20261215T064857Z-0001.page.gz  the page of that version
//
// Entry files and versions stay as they are; a page only adds what a page
// tells besides the values (captions, tabs, sections), so that entries can
// be shown and named setting by setting without their adapter. The store
// moves the pages with the entries (TEntryVersions calls this at each point
// where an entry's content becomes a version or a version the entry).
// Errors are thrown as std::runtime_error carrying the message.
#pragma once

#include "files/FileReplace.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// gzip of a page, and the page back from it. Decompress throws "Cannot read
// the kept page: " and the reason for bytes that are no gzip or zlib stream.
std::string CompressPage(std::string_view page);
std::string DecompressPage(std::string_view compressed);

class TKeptPages {
public:
    // The pages of the entries in `folder` ("." for the working directory).
    explicit TKeptPages(std::string folder = ".");

    // The file of the page of the entry now, and of one version's page (by
    // the version's file name).
    std::string CurrentPath(const std::string& entryFile) const;
    std::string VersionPath(const std::string& entryFile, const std::string& versionName) const;

    // The page of the entry now, uncompressed; nothing when none is kept.
    std::optional<std::string> Current(const std::string& entryFile) const;
    // The same for a version.
    std::optional<std::string> OfVersion(const std::string& entryFile, const std::string& versionName) const;
    // The page of the entry now; throws "no page is kept for NAME: refresh
    // it from its adapter" (NAME being the entry's name) when none is kept.
    std::string RequireCurrent(const std::string& entryFile, const std::string& name) const;
    // The compressed bytes as kept, to carry a page without unpacking it.
    std::optional<std::string> CompressedCurrent(const std::string& entryFile) const;
    std::optional<std::string> CompressedOfVersion(const std::string& entryFile,
                                                   const std::string& versionName) const;

    // Keeps a page as the page of the entry now, replacing any, for a
    // writer that holds the entry's lock: `page` is a replace of CurrentPath
    // prepared, before the lock was taken, in the folder PrepareFolders
    // gives (it also makes and syncs the entry's versions folder, so that
    // the lock is not held for that). Adds the folders whose names changed
    // to `unsynced`.
    std::string PrepareFolders(const std::string& entryFile) const;
    void KeepCurrent(const std::string& entryFile, TPreparedReplace& page, std::vector<std::string>& unsynced);
    // The page of the entry now becomes the page of the version just kept
    // from it; nothing happens when the entry has no page. The caller syncs
    // the entry's versions folder.
    void MoveCurrentToVersion(const std::string& entryFile, const std::string& versionName);

private:
    std::string Folder;
};
