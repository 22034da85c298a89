// A run on a full disk: the board is copied onto a tmpfs of its own, just
// large enough, in a mount namespace of the run's own; the tmpfs is then
// filled, the program runs there, and what it may have changed (the list,
// the history, the file directory) is copied back for the test to look at.
//
//     if (!CanMountATmpfs()) GTEST_SKIP() << kNoTmpfs;
//     board.Run(args, {.wrapper = OnAFullDisk(ListCopy::asItIs)});
#pragma once

#include <string>
#include <vector>

// The skip message of a test that cannot mount a tmpfs here.
inline constexpr const char* kNoTmpfs = "a tmpfs of its own needs root and unshare -m";

// Root, and a mount namespace of its own to mount the tmpfs in.
bool CanMountATmpfs();

// How the list goes onto the tmpfs: as it is, every block of it there, so
// that a record written in place needs no room; or sparse, its blocks of
// zeros left out, so that writing a record there does.
enum class ListCopy { asItIs, sparse };

// The wrapper (RunOptions::wrapper) that runs the program so.
std::vector<std::string> OnAFullDisk(ListCopy list);
