// The program's entry: the command line, the data directory, the roster and the loop.
#pragma once

#include <string>
#include <vector>

// Runs the program with UTF-8 arguments (argument 0 is the program) and returns its
// exit status. The platform's entry point calls it on the UI thread.
int toviMain(const std::vector<std::string>& args);

// The N of "--bench" N DIR: a signed decimal that saturates at the 64-bit limits and
// counts as 0 when it does not parse.
long long parseCount(const std::string& text);
