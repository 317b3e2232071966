#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "native/tovi.h"
#include "shell_fixture.h"

namespace {

struct OpenCall {
  HWND owner;
  std::wstring verb, file;
  bool noParameters, noDirectory;
  INT show;
};
std::vector<OpenCall> opened;

HINSTANCE WINAPI recordOpen(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                            LPCWSTR directory, INT show) {
  opened.push_back({owner, verb ? verb : L"", file ? file : L"", parameters == nullptr,
                    directory == nullptr, show});
  return reinterpret_cast<HINSTANCE>(33);
}

struct OpenTest : ShellTest {
  ShellOpenFn saved = nullptr;
  void SetUp() override {
    ShellTest::SetUp();
    opened.clear();
    saved = shellOpen;
    shellOpen = &recordOpen;
  }
  void TearDown() override {
    shellOpen = saved;
    ShellTest::TearDown();
  }
};

TEST_F(OpenTest, OpensLinksAndPathsWithTheOpenVerb) {
  toviOpen("https://tovimere.example/#make");
  toviOpen("C:\\用户\\数据\\ToviLite-windows-amd64-7.zip");
  ASSERT_EQ(opened.size(), 2u);
  for (const OpenCall& c : opened) {
    EXPECT_EQ(c.owner, nullptr);
    EXPECT_EQ(c.verb, L"open");
    EXPECT_TRUE(c.noParameters);
    EXPECT_TRUE(c.noDirectory);
    EXPECT_EQ(c.show, SW_SHOWNORMAL);
  }
  EXPECT_EQ(opened[0].file, L"https://tovimere.example/#make");
  EXPECT_EQ(opened[1].file, L"C:\\\u7528\u6237\\\u6570\u636e\\ToviLite-windows-amd64-7.zip");
}

TEST_F(OpenTest, EmptyOrOverlongOpensNothing) {
  const std::string fits = "https://a.example/" + std::string(4095 - 18, 'x');
  const std::string over = fits + "x";
  toviOpen("");
  toviOpen(over.c_str());
  EXPECT_TRUE(opened.empty());
  toviOpen(fits.c_str());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].file.size(), 4095u);
}

TEST_F(ShellTest, ScreenReportsTheWorkArea) {
  workArea = RECT{};
  int32_t width = -1, height = -1;
  toviScreen(&width, &height);
  RECT expected{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &expected, 0));
  EXPECT_TRUE(EqualRect(&workArea, &expected));
  EXPECT_EQ(width, expected.right - expected.left);
  EXPECT_EQ(height, expected.bottom - expected.top);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
}

// A taskbar at the top or the left moves the work area's corner away from the screen's.
TEST_F(ShellTest, ScreenFollowsAWorkAreaAwayFromTheCorner) {
  RECT saved{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved, 0));
  RECT moved{40, 30, 1280, 800};
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &moved, 0));
  int32_t width = -1, height = -1;
  toviScreen(&width, &height);
  SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved, 0);
  EXPECT_TRUE(EqualRect(&workArea, &moved));
  EXPECT_EQ(width, 1240);
  EXPECT_EQ(height, 770);
}

TEST_F(ShellTest, CaptureWritesNothing) {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  const auto dir = std::filesystem::path(base) / "tovi-capture-test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  toviCapture(dir.string().c_str());
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

// --- The single-instance lock -----------------------------------------------------

// Runs this test program again as "--lock-child" and returns its exit status, or 999
// when it cannot be started. Wine now and then fails to start a process on a busy
// machine, so the start is tried three times, and each failed start prints Wine's error.
DWORD runLockChild() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --lock-child";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  bool started = false;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) Sleep(500);
    started = CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process);
    if (!started) std::printf("CreateProcessW failed: error %lu\n", GetLastError());
  }
  if (!started) return 999;
  WaitForSingleObject(process.hProcess, 30000);
  DWORD status = 998;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

// The first holder returns from toviLock; a second process ends inside it with 0.
TEST(Lock, SecondInstanceEndsWithStatusZero) {
  EXPECT_EQ(runLockChild(), 7u);  // nobody holds the lock: the child got past it
  toviLock(0);                    // this process takes it and goes on
  EXPECT_EQ(runLockChild(), 0u);
  EXPECT_EQ(runLockChild(), 0u);
  HANDLE probe = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\TovimereLiteOne");
  EXPECT_NE(probe, nullptr);
  if (probe) CloseHandle(probe);
}

}  // namespace
