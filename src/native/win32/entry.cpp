// The program's entry point: the UTF-16 command line as UTF-8 arguments for the core.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "main/startup.h"
#include "native/win32/text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> args;
  int count = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) args.push_back(narrow(argv[i]));
    LocalFree(argv);
  }
  return toviMain(args);
}
