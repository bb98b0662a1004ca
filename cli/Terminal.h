// What dovrani-cli does with a terminal: asking a yes/no question, drawing
// a progress bar, and showing an adapter's bytes without letting them
// steer the terminal.
#pragma once

#include "text/Printable.h"  // what prints an adapter's bytes

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

bool IsTerminal(int descriptor);

// Asks `question` on standard error and reads the answer from standard
// input, which must be a terminal (the caller checks). True only for an
// answer starting with "y" or "Y"; end of input counts as no.
bool AskYesNo(const std::string& question);


// A progress bar on standard error, drawn only when it is a terminal, and
// the lines printed on standard output between its updates. Safe to use
// from several threads.
class TProgress {
public:
    explicit TProgress(std::size_t total);
    ~TProgress();
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    // Counts one item done and prints its `line` on standard output, in
    // the items' order: the line of item `order` (from 0) waits until the
    // lines of the items before it are printed.
    void Done(std::size_t order, const std::string& line, bool failed);
    // Counts one item done, printing no line.
    void Done(bool failed);

private:
    void Draw();
    void Erase();

    std::mutex Lock;
    std::size_t Total;
    std::size_t Finished = 0;
    std::size_t Failed = 0;
    bool Drawing;
    std::size_t NextLine = 0;                    // the order of the line printed next
    std::map<std::size_t, std::string> Waiting;  // lines done before their turn
};
