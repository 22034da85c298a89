// What the end-to-end tests need of the host besides the program: tmux for
// the screen tests, libfaketime for a fixed date, strace, prlimit, man and
// the rest. A test that lacks one says so in one line that names it and the
// Debian package it comes in, instead of failing later on a timeout.
//
//     RequireProgram("tmux", "the screen tests run the program in tmux");
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// Thrown when something a test needs is not there; GoogleTest shows its
// text as the test's failure and ends the test.
struct MissingTool : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whether program is an executable on the PATH (or a path to one).
bool OnPath(std::string_view program);

// The Debian package that holds program, for the messages; the program's
// own name when the harness does not know it.
std::string PackageOf(std::string_view program);

// Throws MissingTool, "<program> is not installed (Debian package <p>):
// <why>", unless program is on the PATH.
void RequireProgram(std::string_view program, std::string_view why);
