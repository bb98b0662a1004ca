// The error every failed exchange with the adapter raises.
#pragma once

#include <stdexcept>

// Raised for every failed exchange, and for a page that holds no settings;
// the message says why, in words a user can be shown as the reason.
class DeviceError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Raised when the exchange was cancelled by the user.
class DeviceCancelled : public DeviceError {
    using DeviceError::DeviceError;
};
