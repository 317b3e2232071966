#include <string>
#include <vector>

#include "native/tovi.h"
#include "shell_fixture.h"

namespace {

std::wstring labelAt(HMENU menu, UINT position) {
  wchar_t text[512] = L"?";
  GetMenuStringW(menu, position, text, 512, MF_BYPOSITION);
  return text;
}

UINT typeAt(HMENU menu, UINT position, UINT* state = nullptr, UINT* id = nullptr) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
  GetMenuItemInfoW(menu, position, TRUE, &info);
  if (state) *state = info.fState;
  if (id) *id = info.wID;
  return info.fType;
}

// The items a menu of the core's kind is made of: a header with two entries, a
// separator, a plain item, a checked item, a second header with a checked entry.
void buildSample() {
  toviEntry("添加爬宠 · 1 / 6", 0, 1, -1);
  toviEntry("吐司 · 柯基", 1, 2, 0);
  toviEntry("复制当前伙伴", 1, 3, 0);
  toviEntry("", 0, 4, -2);
  toviEntry("投喂小饼干", 0, 5, 0);
  toviEntry("睡个午觉", 0, 6, 1);
  toviEntry("调整大小 · 176 px", 0, 7, -1);
  toviEntry("176 px", 1, 8, 1);
  toviEntry("退出绒绒湾", 0, 9, 0);
}

TEST_F(ShellTest, EntriesBuildAPopupMenuWithOneLevelOfSubmenus) {
  buildSample();
  ASSERT_TRUE(IsMenu(popupMenu));
  ASSERT_EQ(GetMenuItemCount(popupMenu), 6);

  HMENU add = GetSubMenu(popupMenu, 0);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(labelAt(popupMenu, 0), L"添加爬宠 · 1 / 6");
  ASSERT_EQ(GetMenuItemCount(add), 2);
  EXPECT_EQ(labelAt(add, 0), L"吐司 · 柯基");
  EXPECT_EQ(GetMenuItemID(add, 0), 2u);
  EXPECT_EQ(GetMenuItemID(add, 1), 3u);

  EXPECT_TRUE(typeAt(popupMenu, 1) & MFT_SEPARATOR);
  UINT state = 0, id = 0;
  typeAt(popupMenu, 2, &state, &id);
  EXPECT_EQ(id, 5u);
  EXPECT_FALSE(state & MFS_CHECKED);
  typeAt(popupMenu, 3, &state, &id);
  EXPECT_EQ(id, 6u);
  EXPECT_TRUE(state & MFS_CHECKED);
  EXPECT_EQ(labelAt(popupMenu, 3), L"睡个午觉");

  HMENU sizes = GetSubMenu(popupMenu, 4);
  ASSERT_NE(sizes, nullptr);
  EXPECT_NE(sizes, add);
  ASSERT_EQ(GetMenuItemCount(sizes), 1);
  typeAt(sizes, 0, &state, &id);
  EXPECT_EQ(id, 8u);
  EXPECT_TRUE(state & MFS_CHECKED);
  EXPECT_EQ(GetMenuItemID(popupMenu, 5), 9u);
  DestroyMenu(popupMenu);
}

// A label needing more than 255 UTF-16 units becomes an empty item; 255 still fit.
TEST_F(ShellTest, OverlongLabelsBecomeEmpty) {
  const std::string fits(255, 'm'), over(256, 'm');
  std::string han;
  for (int i = 0; i < 256; ++i) han += "宠";
  toviEntry(fits.c_str(), 0, 1, 0);
  toviEntry(over.c_str(), 0, 2, 0);
  toviEntry(han.c_str(), 0, 3, -1);
  toviEntry(han.c_str(), 1, 4, 1);
  ASSERT_EQ(GetMenuItemCount(popupMenu), 3);
  EXPECT_EQ(labelAt(popupMenu, 0), std::wstring(255, L'm'));
  EXPECT_EQ(labelAt(popupMenu, 1), L"");
  EXPECT_EQ(GetMenuItemID(popupMenu, 1), 2u);  // still an item, still choosable
  EXPECT_EQ(labelAt(popupMenu, 2), L"");
  HMENU sub = GetSubMenu(popupMenu, 2);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(labelAt(sub, 0), L"");
  DestroyMenu(popupMenu);
}

// A label is plain text: an "&" in it (a picture pet's name, say) is kept to be shown,
// not taken as the mark of a shortcut letter.
TEST_F(ShellTest, AmpersandsInLabelsAreShown) {
  toviEntry("Tom & Jerry", 0, 1, 0);
  toviEntry("&&&", 0, 2, -1);
  toviEntry(std::string(255, '&').c_str(), 1, 3, 0);
  EXPECT_EQ(labelAt(popupMenu, 0), L"Tom && Jerry");
  EXPECT_EQ(labelAt(popupMenu, 1), L"&&&&&&");
  EXPECT_EQ(labelAt(GetSubMenu(popupMenu, 1), 0), std::wstring(510, L'&'));
  DestroyMenu(popupMenu);
}

// The item with id 1 starts a new menu: nothing of the previous build remains.
TEST_F(ShellTest, FirstItemStartsANewMenu) {
  buildSample();
  HMENU first = popupMenu;
  toviEntry("只有一项", 0, 1, 0);
  EXPECT_NE(popupMenu, first);
  EXPECT_EQ(GetMenuItemCount(popupMenu), 1);
  DestroyMenu(first);
  DestroyMenu(popupMenu);
}

// --- Showing the menu ------------------------------------------------------------

// Drives the menu's modal loop from inside: a thread timer fires there and types keys.
std::vector<WPARAM> keys;
std::vector<WPARAM> chars;  // typed as characters before the keys
HWND keyTarget = nullptr;
UINT_PTR keyTimer = 0;
// Seen from inside the menu's loop: where the menu is on the screen, and which window
// is in the foreground.
RECT menuRect{};
HWND foregroundInside = nullptr;
// With an item position instead of keys: the right button is pressed and released over
// that item of the top-level menu; the menu is closed a while later if it is still open.
int rightClickItem = -1;
UINT_PTR closeTimer = 0;

void CALLBACK closeMenu(HWND, UINT, UINT_PTR id, DWORD) {
  if (id != closeTimer) return;
  KillTimer(nullptr, closeTimer);
  EndMenu();
}

void rightClick(int item) {
  RECT r{};
  GetMenuItemRect(nullptr, popupMenu, item, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  INPUT press[2]{};
  press[0].type = press[1].type = INPUT_MOUSE;
  press[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
  press[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
  SendInput(2, press, sizeof(INPUT));
  closeTimer = SetTimer(nullptr, 0, 500, closeMenu);
}

void CALLBACK typeKeys(HWND, UINT, UINT_PTR id, DWORD) {
  if (id != keyTimer) return;
  KillTimer(nullptr, keyTimer);
  menuRect = RECT{};
  if (HWND shown = FindWindowW(L"#32768", nullptr)) GetWindowRect(shown, &menuRect);
  foregroundInside = GetForegroundWindow();
  if (rightClickItem >= 0) {
    rightClick(rightClickItem);
    return;
  }
  if (keys.empty() && chars.empty()) {
    EndMenu();
    return;
  }
  for (WPARAM c : chars) PostMessageW(keyTarget, WM_CHAR, c, 0);
  for (WPARAM k : keys) PostMessageW(keyTarget, WM_KEYDOWN, k, 0);
}

struct MenuTest : ShellTest {
  std::vector<uint8_t> blank = std::vector<uint8_t>(288 * 288 * 4);
  HWND w = nullptr;
  bool menuGoneAtPick = false;
  int picksWhileInside = 0;

  void SetUp() override {
    ShellTest::SetUp();
    toviShow(1, 400, 300, 96, 144, 288, 0, blank.data(), "", 0);
    w = petWindows[1].window;
    ASSERT_NE(w, nullptr);
    core.onPick = [this](int32_t) { menuGoneAtPick = !IsMenu(popupMenu); };
  }
  // Opens the menu of slot 1 and types `typed` into it (nothing: the menu is dismissed).
  void open(std::vector<WPARAM> typed, std::vector<WPARAM> typedChars = {}) {
    keys = std::move(typed);
    chars = std::move(typedChars);
    keyTarget = w;
    keyTimer = SetTimer(nullptr, 0, 50, typeKeys);
    toviMenu(1);
  }
  bool nullPosted() {
    MSG msg;
    return PeekMessageW(&msg, w, WM_NULL, WM_NULL, PM_REMOVE) && msg.message == WM_NULL &&
           msg.wParam == 0 && msg.lParam == 0;
  }
};

TEST_F(MenuTest, ChosenItemIsPickedAfterTheMenuIsGone) {
  toviEntry("投喂小饼干", 0, 1, 0);
  toviEntry("睡个午觉", 0, 2, 1);
  toviEntry("退出绒绒湾", 0, 3, 0);
  HMENU shown = popupMenu;
  open({VK_DOWN, VK_DOWN, VK_RETURN});
  EXPECT_EQ(core.picks, (std::vector<int32_t>{2}));
  EXPECT_TRUE(menuGoneAtPick);
  EXPECT_FALSE(IsMenu(shown));
  EXPECT_TRUE(nullPosted());
}

// The menu opens with its top-left corner at the pointer, over a pet window brought to
// the foreground, so that a click elsewhere closes it.
TEST_F(MenuTest, OpensAtThePointerInTheForeground) {
  SetCursorPos(420, 330);
  buildSample();
  open({});
  EXPECT_EQ(menuRect.left, 420);
  EXPECT_EQ(menuRect.top, 330);
  EXPECT_GT(menuRect.right - menuRect.left, 0);
  EXPECT_EQ(foregroundInside, w);
}

// The menu opens on a right click, and the right button chooses in it as well.
TEST_F(MenuTest, RightButtonChoosesAnItem) {
  toviEntry("投喂小饼干", 0, 1, 0);
  toviEntry("睡个午觉", 0, 2, 1);
  toviEntry("退出绒绒湾", 0, 3, 0);
  rightClickItem = 2;
  open({});
  rightClickItem = -1;
  KillTimer(nullptr, closeTimer);
  EXPECT_EQ(core.picks, (std::vector<int32_t>{3}));
}

TEST_F(MenuTest, ItemOfASubmenuCanBeChosen) {
  buildSample();
  HMENU add = GetSubMenu(popupMenu, 0);
  open({VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
  EXPECT_EQ(core.picks, (std::vector<int32_t>{3}));
  EXPECT_FALSE(IsMenu(add));  // submenus go with their menu
}

TEST_F(MenuTest, DismissedMenuPicksNothing) {
  buildSample();
  HMENU shown = popupMenu;
  open({});
  EXPECT_TRUE(core.picks.empty());
  EXPECT_FALSE(IsMenu(shown));
  EXPECT_TRUE(nullPosted());
}

TEST_F(MenuTest, EscapeDismissesTheMenu) {
  buildSample();
  open({VK_ESCAPE});
  EXPECT_TRUE(core.picks.empty());
}

// With "&J" a shortcut, typing j would choose the first item; shown as text, it chooses
// nothing, and the keys after it still work.
TEST_F(MenuTest, AmpersandMakesNoShortcut) {
  toviEntry("Tom &Jerry", 0, 1, 0);
  toviEntry("退出绒绒湾", 0, 2, 0);
  open({VK_DOWN, VK_DOWN, VK_RETURN}, {L'j'});
  EXPECT_EQ(core.picks, (std::vector<int32_t>{2}));
}

// The chosen command may take the very window whose menu it was off the desktop.
TEST_F(MenuTest, PickMayHideTheMenusWindow) {
  toviEntry("移除这只爬宠", 0, 1, 0);
  core.onPick = [](int32_t) { toviHide(1); };
  open({VK_DOWN, VK_RETURN});
  EXPECT_EQ(core.picks, (std::vector<int32_t>{1}));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(petWindows[1].window, nullptr);
}

}  // namespace
