// The speech bubble: a white rounded box with a dark outline and the text centred in
// one line, drawn with GDI into the pet's bitmap.
#include "native/win32/layout.h"
#include "native/win32/shell.h"
#include "native/win32/text.h"

namespace {
constexpr COLORREF ink = RGB(30, 43, 77);
}

void drawBubble(petWindow& entry, const char* text, bool below, int32_t screenLeft) {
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
}
