// The board's DOS side for real: a fresh, headless DOSBox (no window, no
// sound) with drive C: mounted on a host directory, a few DOS commands, and
// their results read back from the host. DOSBox keeps what it has read of a
// directory, so every look starts a DOSBox of its own.
//
//     std::vector<bool> found = DosBoxFinds(drive, {"C:\\BBS\\FILES\\", "C:\\BBS\\X.ZIP"});
#pragma once

#include <string>
#include <vector>

// Throws MissingTool, naming dosbox and its package, when it is not installed.
void RequireDosBox();

// Runs the commands in a DOSBox whose drive C: is hostDirectory, then ends
// it. Throws MissingTool without dosbox; a DOSBox that has not ended after
// 60 seconds is killed and is a failure of the test.
void RunDosBox(const std::string& hostDirectory, const std::vector<std::string>& commands);

// Whether DOSBox finds each name on drive C: (hostDirectory): a name that
// ends in "\" is a directory, any other a file.
std::vector<bool> DosBoxFinds(const std::string& hostDirectory,
                              const std::vector<std::string>& dosNames);

// A drive of a DOSBox and the host directory it is mounted on.
struct DosBoxDrive {
    char letter;
    std::string hostDirectory;
};

// The directory that DOSBox's "dir" names for each DOS name of a
// directory, looked at from the current directory from ("C:\BBS"), with
// each drive mounted as given: "C:\VICTIM\" for "Directory of
// C:\VICTIM\.", "" when it finds none. Its answers go to a drive of their
// own, so a drive may be the host's root.
std::vector<std::string> DosBoxDirectories(const std::vector<DosBoxDrive>& drives,
                                           const std::string& from,
                                           const std::vector<std::string>& dosNames);
