// A modal box showing how far a long local task has come, with a Cancel
// button; it appears only when the task takes longer than a moment. The
// window keeps painting while it is up.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class QProgressDialog;

class TProgressBox {
public:
    explicit TProgressBox(const std::string& label);
    ~TProgressBox();
    TProgressBox(const TProgressBox&) = delete;
    TProgressBox& operator=(const TProgressBox&) = delete;

    // Shows `done` of `total`; false once the user cancelled.
    bool Step(std::size_t done, std::size_t total);

private:
    std::unique_ptr<QProgressDialog> Dialog;
};

// Test hook, as SetBoxAnswerer: while set, every step of a progress box is
// told to it too, and its false cancels as the user's Cancel does.
using TProgressWatcher = std::function<bool(std::size_t done, std::size_t total)>;
void SetProgressWatcher(TProgressWatcher watcher);
