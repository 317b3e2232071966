// The speech bubble: a white rounded box with a dark outline and the text centred in
// one line, drawn with GDI into the pet's bitmap.
#include <algorithm>
#include <cstring>

#include "native/win32/layout.h"
#include "native/win32/shell.h"
#include "native/win32/text.h"

namespace {

constexpr COLORREF ink = RGB(30, 43, 77);

uint32_t* pixelAt(const petWindow& entry, int32_t x, int32_t y) {
  return reinterpret_cast<uint32_t*>(entry.bits) + (int64_t{y} * entry.width + x);
}

// The region's rows of the bitmap, one after the other.
void copyOut(const petWindow& entry, const bubbleMemo& m, std::vector<uint32_t>& to) {
  const int32_t n = m.right - m.left;
  to.resize(static_cast<size_t>(n) * static_cast<size_t>(m.bottom - m.top));
  for (int32_t y = m.top; y < m.bottom; ++y)
    std::memcpy(to.data() + static_cast<size_t>(y - m.top) * n, pixelAt(entry, m.left, y),
                static_cast<size_t>(n) * 4);
}

bool sameAsBefore(const petWindow& entry, const bubbleMemo& m) {
  const int32_t n = m.right - m.left;
  for (int32_t y = m.top; y < m.bottom; ++y)
    if (!sameRow(pixelAt(entry, m.left, y), m.before.data() + static_cast<size_t>(y - m.top) * n, n))
      return false;
  return true;
}

void copyIn(const petWindow& entry, const bubbleMemo& m) {
  const int32_t n = m.right - m.left;
  for (int32_t y = m.top; y < m.bottom; ++y)
    std::memcpy(pixelAt(entry, m.left, y), m.after.data() + static_cast<size_t>(y - m.top) * n,
                static_cast<size_t>(n) * 4);
}

bool sameBubble(const bubbleMemo& m, const petWindow& entry, const char* text, bool below,
                int32_t screenLeft) {
  return !m.text.empty() && m.text == text && m.below == below && m.screenLeft == screenLeft &&
         EqualRect(&m.area, &workArea) && m.font == bubbleFont && m.width == entry.width &&
         m.height == entry.height;
}

}  // namespace

void drawBubble(petWindow& entry, const char* text, bool below, int32_t screenLeft) {
  bubbleMemo& memo = entry.bubble;
  if (sameBubble(memo, entry, text, below, screenLeft) && sameAsBefore(entry, memo)) {
    copyIn(entry, memo);
    return;
  }

  // A text that needs more than 255 units is dropped, but its bubble is still drawn.
  wchar_t line[256];
  widen(text, line, 256);

  HDC dc = entry.memDC;
  HGDIOBJ oldFont = bubbleFont ? SelectObject(dc, bubbleFont) : nullptr;
  SIZE extent{};
  GetTextExtentPoint32W(dc, line, lstrlenW(line), &extent);

  const WindowFrame frame{entry.width, entry.height, screenLeft, 0};
  const Rect32 area{workArea.left, workArea.top, workArea.right, workArea.bottom};
  const BubbleBox box = bubbleBox(extent.cx, frame, below, area);

  // What drawing may change: the box grown by one pixel, as far as it lies in the bitmap.
  memo.text.clear();
  memo.left = std::max(box.left - 1, 0);
  memo.top = std::max(box.top - 1, 0);
  memo.right = std::max(std::min(box.left + box.width + 1, entry.width), memo.left);
  memo.bottom = std::max(std::min(box.bottom() + 1, entry.height), memo.top);
  copyOut(entry, memo, memo.before);

  HPEN pen = CreatePen(PS_SOLID, 2, ink);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  RoundRect(dc, box.left, box.top, box.left + box.width, box.bottom(), 25, 25);

  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ink);
  RECT inside{box.left, box.top, box.left + box.width, box.bottom()};
  DrawTextW(dc, line, -1, &inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

  if (oldFont) SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  GdiFlush();  // everything drawn must be in the pixels before the opacity pass

  opaqueBubble(entry.bits, entry.width, entry.height, box);

  copyOut(entry, memo, memo.after);
  memo.text = text;
  memo.below = below;
  memo.screenLeft = screenLeft;
  memo.area = workArea;
  memo.font = bubbleFont;
  memo.width = entry.width;
  memo.height = entry.height;
}
