// What the fuzz targets share: the end of the program turned into an
// exception that the target catches, a scratch board on the host, and host
// file helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct ProgramEnded {
    int exitCode;
};

// Once per process: a scripted console without keys, tones and pauses only
// recorded, the end of the program thrown as ProgramEnded, a fixed drive count.
void StartFuzzHost();

// Forgets what a run left behind: exit steps, file faults, pending results.
void ResetProgramState();

// A directory of its own, nested deep enough that a name of the list's
// sizes that climbs with ".." stays inside the scratch tree. Host path, no
// trailing "/".
const std::string& ScratchBoard();
// The DOS form of a host path: each "/" a "\".
std::string DosForm(const std::string& hostPath);

void WriteHostBytes(const std::string& path, std::string_view bytes);
std::string ReadHostBytes(const std::string& path);
