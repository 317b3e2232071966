// Where a pet's window and its speech bubble go. Plain arithmetic, no system calls.
#pragma once

#include <cstdint>

struct Rect32 {
  int32_t left, top, right, bottom;
};

// A pet window's size and screen position.
struct WindowFrame {
  int32_t width, height;  // W and H
  int32_t left, top;      // on the screen
};

// The window for a pet whose `size` square has its top-left at (x, y) in work-area
// coordinates, shown as a `side` square: wide enough for a bubble (at least 300) and
// tall enough for one above and one below (size + 128), the square in the middle.
WindowFrame windowFrame(int32_t x, int32_t y, int32_t size, int32_t side, const Rect32& workArea);

// A speech bubble in the window's bitmap coordinates.
struct BubbleBox {
  int32_t left, top, width;
  int32_t bottom() const { return top + 33; }
};

// The bubble for a text `textWidth` pixels wide in a `frame`: centred, at most 8 pixels
// narrower than the window, kept 3 pixels inside the work area (the right edge wins),
// at the top of the window or, when `below`, near its bottom.
BubbleBox bubbleBox(int32_t textWidth, const WindowFrame& frame, bool below,
                    const Rect32& workArea);

// GDI leaves alpha at 0 where it draws: makes every pixel of the bubble's box, grown by
// one pixel on each side, opaque where its colour is not black. Rows and columns
// outside the bitmap are skipped.
void opaqueBubble(uint8_t* bits, int32_t width, int32_t height, const BubbleBox& box);
