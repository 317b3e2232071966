/*
 * Works out a window around a pet's square, then a bubble box inside that window, and finally
 * fixes the alpha of the pixels in that box. The box is in window coordinates, so the clamping
 * adds frame.left to compare with the screen.
 */
#include "native/win32/layout.h"

#include <algorithm>

WindowFrame windowFrame(int32_t x, int32_t y, int32_t size, int32_t side, const Rect32& workArea) {
  WindowFrame f;
  f.width = std::max(side, 300);
  f.height = std::max(size + 128, side);
  // Half the surplus goes on each side: size 100 and side 100 give a 300 x 228 window, starting
  // 100 left of x and 64 above y.
  f.left = workArea.left + x - (f.width - size) / 2;
  f.top = workArea.top + y - (f.height - size) / 2;
  return f;
}

BubbleBox bubbleBox(int32_t textWidth, const WindowFrame& frame, bool below,
                    const Rect32& workArea) {
  BubbleBox b;
  b.width = std::min(textWidth + 26, frame.width - 8);
  b.left = (frame.width - b.width) / 2;
  if (frame.left + b.left < workArea.left + 3) b.left = workArea.left + 3 - frame.left;
  if (frame.left + b.left + b.width > workArea.right - 3)
    b.left = workArea.right - 3 - b.width - frame.left;
  b.top = below ? frame.height - 50 : 16;
  return b;
}

void opaqueBubble(uint8_t* bits, int32_t width, int32_t height, const BubbleBox& box) {
  const int32_t top = std::max(box.top - 1, 0);
  // bottom() is already one row past the box, so with <= below, top 16 covers rows 15 to 49.
  const int32_t bottom = std::min(box.bottom(), height - 1);
  const int32_t left = std::max(box.left - 1, 0);
  const int32_t right = std::min(box.left + box.width, width - 1);
  for (int32_t row = top; row <= bottom; ++row) {
    uint8_t* p = bits + (int64_t{row} * width + left) * 4;
    for (int32_t col = left; col <= right; ++col, p += 4)
      if (p[0] || p[1] || p[2]) p[3] = 255;
  }
}
