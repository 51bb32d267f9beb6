// Program entry of the platform: the program provides WinMain and receives its command line
// as one UTF-16 text. The process ends through exit() with the program's exit code; a
// WinMain that returns ends it with its result.
#pragma once

#include <string>

#include "ce/types.h"

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);

inline constexpr int SW_SHOWNORMAL = 1;

// The command line of the words a shell passed (words 1 onward of argv): words joined by one
// blank, a word that is empty or holds white space put in double quotes, so that splitting at
// white space outside quotes and dropping the quote characters gives the words back.
std::u16string CeBuildCommandLine(int wordCount, const char* const* words);
