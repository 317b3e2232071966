// Handing a pet window's bitmap to the system. Each window keeps a copy of what it
// shows, so a frame pushes only the rectangle that differs from it, and nothing at all
// when the new frame is the same as the one on screen. What the screen shows is the
// bitmap either way.
#include <emmintrin.h>

#include <cstring>

#include "native/win32/shell.h"

PresentFn presentWindow = &UpdateLayeredWindowIndirect;

// Sixteen bytes at a time: the C library's memcmp under Wine goes byte by byte.
bool sameRow(const uint32_t* a, const uint32_t* b, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(x, y)) != 0xFFFF) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

namespace {

// The smallest rectangle holding every pixel that differs between the two images of
// width x height pixels; false when they are the same.
bool changedBox(const uint32_t* now, const uint32_t* shown, int32_t width, int32_t height,
                RECT& box) {
  auto rowDiffers = [&](int32_t row) {
    const size_t at = static_cast<size_t>(row) * width;
    return !sameRow(now + at, shown + at, width);
  };
  int32_t first = 0;
  while (first < height && !rowDiffers(first)) ++first;
  if (first == height) return false;
  int32_t last = height - 1;
  while (!rowDiffers(last)) --last;
  int32_t left = width, right = -1;
  for (int32_t row = first; row <= last; ++row) {
    const uint32_t* a = now + static_cast<size_t>(row) * width;
    const uint32_t* b = shown + static_cast<size_t>(row) * width;
    for (int32_t col = 0; col < left; ++col)
      if (a[col] != b[col]) {
        left = col;
        break;
      }
    for (int32_t col = width - 1; col > right; --col)
      if (a[col] != b[col]) {
        right = col;
        break;
      }
  }
  box = RECT{left, first, right + 1, last + 1};
  return true;
}

}  // namespace

void clearForFrame(petWindow& entry, int32_t side, bool bubble) {
  // Outside the image the bitmap is still clear unless the last frame drew a bubble or
  // an image of another size; the image itself is overwritten whole.
  if (side <= 0 || entry.clearAround != side)
    std::memset(entry.bits, 0, static_cast<size_t>(entry.width) * static_cast<size_t>(entry.height) * 4);
  entry.clearAround = bubble ? 0 : side;
}

void present(petWindow& entry, int32_t screenLeft, int32_t screenTop) {
  const auto pixels = static_cast<size_t>(entry.width) * static_cast<size_t>(entry.height);
  RECT dirty{0, 0, entry.width, entry.height};
  const bool sameWindow = entry.shown.size() == pixels && entry.shownLeft == screenLeft &&
                          entry.shownTop == screenTop;
  const auto* now = reinterpret_cast<const uint32_t*>(entry.bits);
  if (sameWindow && !changedBox(now, entry.shown.data(), entry.width, entry.height, dirty))
    return;

  POINT at{screenLeft, screenTop};
  SIZE extent{entry.width, entry.height};
  POINT origin{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UPDATELAYEREDWINDOWINFO info{};
  info.cbSize = sizeof info;
  info.pptDst = &at;
  info.psize = &extent;
  info.hdcSrc = entry.memDC;
  info.pptSrc = &origin;
  info.pblend = &blend;
  info.dwFlags = ULW_ALPHA;
  info.prcDirty = &dirty;
  if (!presentWindow(entry.window, &info)) {
    entry.shown.clear();  // unknown what the window shows: the next frame pushes it whole
    return;
  }
  // Allocates only when the bitmap's size has changed.
  entry.shown.resize(pixels);
  entry.shownLeft = screenLeft;
  entry.shownTop = screenTop;
  const auto rowPixels = static_cast<size_t>(dirty.right - dirty.left);
  for (int32_t row = dirty.top; row < dirty.bottom; ++row) {
    const size_t from = static_cast<size_t>(row) * entry.width + dirty.left;
    std::memcpy(entry.shown.data() + from, now + from, rowPixels * 4);
  }
}
