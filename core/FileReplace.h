// Whole-file reads and the atomic, durable replace of a file's content, used
// for entry files and everything kept beside them.
#pragma once

#include <string>
#include <string_view>

// Reads a whole file; throws "Cannot open file <path>" when it can't be read.
std::string ReadWholeFile(const std::string& path);

// Replaces the content of the file at `path` (creating it, mode 0600, when it
// does not exist) so that a failure at any point leaves the previous content
// whole and a completed replace survives a crash. Throws "Cannot create file
// <path>" when the file can't be created or replaced, and "Stream write
// error" when writing fails part way.
void ReplaceFileContent(const std::string& path, std::string_view content);
