// The board's own files: the list, the configuration and its stand-in, the
// history, the debug log, the drive map and the program itself. A GIVE never
// gives one, and an eviction never deletes one.
#pragma once

#include "common/paths.h"
#include "dos/dos.h"

// Mended: whether the file at path is one of the board's own files, known
// by its identity on the host, whatever name, case or link leads to it
// (or there is no file at all): with the file directory in the board
// directory, an old entry VANTRELL/SOF would otherwise delete the list, and
// a GIVE of VANTRELL.SOF put the list on itself.
dos::BoardFileLook LookForBoardFile(const PathText& path);
bool IsBoardFile(const PathText& path);

// For a run that looks at many files while it holds the list's turn (an
// adoption): the board's files are found once, now, and each later look at
// a file compares it with them (dos::KnowBoardFiles), with the same answers.
void KnowBoardFilesForTheRun();

// What the module keeps: the board's files found once, if they were.
struct BoardFilesState {
    bool known = false;
    dos::KnownBoardFiles files;
};
extern BoardFilesState boardFilesState;
// As at start-up, for the test support.
void ResetBoardFilesState();
