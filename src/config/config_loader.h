// Loading VANTRELL.CFG, or recreating it with defaults and the data directories.
#pragma once

#include <cstdint>

#include "common/counted_string.h"

void LoadConfiguration();
void RecreateConfiguration();
CountedString<80> ConfigFilePath();
void MakeDirectory(const CountedString<80>& directory);
std::uint8_t LogicalDriveCount();
