/*
 * Both widening functions share one conversion and differ only in its flags; narrow measures
 * first, then converts.
 */
#include "native/win32/text.h"

#include <windows.h>

namespace {
bool convert(DWORD flags, const char* text, wchar_t* out, int32_t units) {
  // The length -1 includes the terminator, so even an empty string counts 1 and 0 means failure.
  if (MultiByteToWideChar(CP_UTF8, flags, text, -1, out, units) > 0) return true;
  out[0] = L'\0';
  return false;
}
}  // namespace

bool widen(const char* text, wchar_t* out, int32_t units) { return convert(0, text, out, units); }

bool widenExact(const char* text, wchar_t* out, int32_t units) {
  return convert(MB_ERR_INVALID_CHARS, text, out, units);
}

std::string narrow(const wchar_t* text) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // 1 is the terminator alone, 0 a failure; both give an empty string.
  if (bytes <= 1) return {};
  std::string s(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), bytes, nullptr, nullptr);
  s.pop_back();  // the terminator
  return s;
}
