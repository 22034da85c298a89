// How the platform's host code answers: the errno of the host call that
// failed, or none when every call did what was asked. It becomes the DOS
// error (IoResultOfErrno) only where a DOS service answers.
//
//     if (HostError failed = ReadAt(handle, bytes, length, offset, got)) {
//         return IoResultOfErrno(failed.hostErrno, path);
//     }
#pragma once

#include <cerrno>

namespace dos {

struct HostError {
    int hostErrno = 0;

    // The call failed.
    explicit operator bool() const { return hostErrno != 0; }
    // The failure the last host call left in errno.
    static HostError FromErrno() { return HostError{errno}; }
    friend bool operator==(HostError error, int code) { return error.hostErrno == code; }
};

} // namespace dos
