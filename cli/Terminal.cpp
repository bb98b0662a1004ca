/*
 * Terminal helpers, and a progress bar on standard error that several threads update under one
 * mutex. Each Done counts an item and redraws the bar. The ordered Done first erases the bar, then
 * prints every waiting line whose turn has come on standard output, then redraws, so bar and lines
 * never share a row.
 */
#include "Terminal.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

bool IsTerminal(int descriptor)
{
    return ::isatty(descriptor) == 1;
}

bool AskYesNo(const std::string& question)
{
    std::cerr << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

TProgress::TProgress(std::size_t total)
    : Total(total), Drawing(IsTerminal(STDERR_FILENO))
{
    std::lock_guard<std::mutex> hold(Lock);
    Draw();
}

TProgress::~TProgress()
{
    std::lock_guard<std::mutex> hold(Lock);
    Erase();
}

void TProgress::Done(std::size_t order, const std::string& line, bool failed)
{
    std::lock_guard<std::mutex> hold(Lock);
    ++Finished;
    if (failed)
        ++Failed;
    Waiting.emplace(order, line);
    Erase();
    // Lines whose turn has come; after a stop, the items never started leave
    // no gap, as they all come after the ones started.
    for (auto next = Waiting.find(NextLine); next != Waiting.end(); next = Waiting.find(++NextLine)) {
        std::fwrite(next->second.data(), 1, next->second.size(), stdout);
        std::fputc('\n', stdout);
        Waiting.erase(next);
    }
    std::fflush(stdout);
    Draw();
}

void TProgress::Done(bool failed)
{
    std::lock_guard<std::mutex> hold(Lock);
    ++Finished;
    if (failed)
        ++Failed;
    Draw();
}

void TProgress::Draw()
{
    if (!Drawing)
        return;
    constexpr std::size_t Width = 30;
    // The filled cells follow the share finished: 3 of 8 done gives 3*30/8 = 11 cells. With no
    // items the bar is full rather than dividing by zero.
    std::size_t filled = Total == 0 ? Width : Finished * Width / Total;
    std::string bar = "\r[" + std::string(filled, '#') + std::string(Width - filled, '-') + "] "
                      + std::to_string(Finished) + "/" + std::to_string(Total);
    if (Failed > 0)
        bar += ", " + std::to_string(Failed) + " failed";
    std::fputs(bar.c_str(), stderr);
    std::fflush(stderr);
}

void TProgress::Erase()
{
    if (Drawing) {
        // A carriage return followed by erase-to-end-of-line clears the bar's row, so the next
        // line printed starts clean.
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}
