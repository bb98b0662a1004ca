// How many files the process may hold open, so that a run of many
// exchanges at once stays within it: a connect or a file that fails for
// want of a descriptor is no fault of the adapter.
#pragma once

#include <cstddef>

// Raises the soft limit on open files to the hard limit where the system
// allows it (once for the process), and returns how many more descriptors
// may be opened now: the limit less those open.
std::size_t FreeDescriptors();

// How many of `wanted` jobs may run at once when each holds up to
// `perJob` descriptors, keeping a few free for the process itself; at
// least one.
unsigned JobsWithinDescriptors(unsigned wanted, unsigned perJob);

// Whether `error` (an errno value) says no descriptor was to be had: the
// process's limit (EMFILE) or the system's (ENFILE). Such a failure is
// tried again once a descriptor is free.
bool IsOutOfDescriptors(int error);
