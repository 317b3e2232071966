// The program's start-up natively on Linux, linked with the recording fake shell. The
// end-to-end tests run its preview mode and compare the pictures with those that
// ToviLite.exe writes under Wine: both builds must draw the same bytes.
#include <string>
#include <vector>

#include "main/startup.h"

int main(int argc, char** argv) { return toviMain(std::vector<std::string>(argv, argv + argc)); }
