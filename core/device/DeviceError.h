// The error every failed exchange with the adapter raises.
#pragma once

#include <stdexcept>

// Raised for every failed exchange; the message is for developers only.
class DeviceError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Raised when the exchange was cancelled by the user.
class DeviceCancelled : public DeviceError {
    using DeviceError::DeviceError;
};
