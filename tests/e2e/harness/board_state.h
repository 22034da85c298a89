// What a board holds after its runs, for tests that compare two boards or
// a board with what a whole run leaves: the list, the file directory FILES
// and the history without its times; and the live entries whose file FILES
// lacks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness/board.h"

struct Left {
    std::string list;
    std::vector<std::string> files;   // FILES's names, sorted
    std::vector<std::string> history; // BRIMFOLD.LOG's lines without the time
    bool operator==(const Left&) const = default;
};

inline Left LeftOn(const Board& board) {
    Left left;
    left.list = board.ReadFile("VANTRELL.SOF");
    for (const auto& entry : std::filesystem::directory_iterator(board.Path("FILES"))) {
        left.files.push_back(entry.path().filename().string());
    }
    std::sort(left.files.begin(), left.files.end());
    std::istringstream history(board.ReadFile("BRIMFOLD.LOG"));
    for (std::string line; std::getline(history, line);) {
        left.history.push_back(line.substr(line.find(' ') + 1));
    }
    return left;
}

// The files (NAME.EXT) that live entries of the list name and FILES lacks.
inline std::vector<std::string> MissingFilesOfLiveEntries(const Board& board) {
    std::vector<std::string> missing;
    for (std::size_t k = 1; k <= board.RecordCount(); ++k) {
        const std::string record = board.ReadRecord(k);
        if (record[0] == 0) {
            continue;
        }
        const std::string name = record.substr(1, std::uint8_t(record[0])) + "." +
                                 record.substr(10, std::uint8_t(record[9]));
        if (!board.Exists("FILES/" + name)) {
            missing.push_back(name);
        }
    }
    return missing;
}
