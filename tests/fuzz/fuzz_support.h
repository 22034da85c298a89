// What the fuzz targets share: the end of the program turned into an
// exception that the target catches, a scratch board on the host, host file
// helpers, and one GIVE laid out on the scratch board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/run_request.h"
#include "dos/dos.h"
#include "seams/seam.h"

using seam::ProgramEnded;

// Once per process: a scripted console without keys, tones and pauses only
// recorded, the end of the program thrown as ProgramEnded, a fixed drive count.
void StartFuzzHost();

// Forgets what a run left behind: exit steps, file faults, pending results.
void ResetProgramState();

// A directory of its own, nested deep enough that a name of the list's
// sizes that climbs with ".." stays inside the scratch tree, which is
// removed when the process ends. Host path, no trailing "/".
const std::string& ScratchBoard();
// The DOS form of a host path: each "/" a "\".
std::string DosForm(const std::string& hostPath);

void WriteHostBytes(const std::string& path, std::string_view bytes);
std::string ReadHostBytes(const std::string& path);
// Every file under dir, as paths relative to it, in order.
std::vector<std::string> FilesUnder(const std::string& dir);

// ---- one GIVE ----------------------------------------------------------------------

// A placement target's input begins with a header that describes the GIVE:
// flags, limit (4 bytes), year, month, day, root length and four root
// letters, extension length and three letters. The list follows.
inline constexpr std::size_t kGiveHeaderSize = 16;

struct GiveParameters {
    std::uint8_t flags; // bits 0 and 1 are taken here; the others are the target's
    bool givenFileExists;
    std::int32_t limit;
    dos::Date date;
    std::string givenName; // as given on the command line: ROOT.EXT, letters A to F
};

GiveParameters DecodeGive(const std::uint8_t* header);

// Lays the scratch board out for one GIVE: the list's bytes, a fresh file
// directory FILES holding the given file when it exists, the other files
// named (paths relative to the board), a configuration with the limit, the
// date, and the program's state as at the start of a run.
void PrepareGive(const GiveParameters& give, std::string_view list,
                 const std::vector<std::string>& otherFiles);
// Runs the GIVE (level 5, area Y) on the board PrepareGive laid out, with
// place as its placement: the exit code when the program ended on the way,
// else -1.
int RunGive(const GiveParameters& give, void (*place)(const RunRequest& request));
std::string GiveListPath();
