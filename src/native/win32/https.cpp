// toviHTTPS: exactly one HTTPS exchange with WinHTTP, its handles opened and closed
// within the call, so that nothing (connection, cookie, credential) outlives it.
#include <windows.h>
#include <winhttp.h>

#include <cstdlib>
#include <iterator>
#include <cstring>

#include "native/tovi.h"
#include "native/win32/text.h"

namespace {

constexpr int32_t urlUnits = 4096;     // 4095 units and the terminator
constexpr DWORD hostUnits = 256;       // host names of up to 255 units
constexpr int32_t headerUnits = 512;   // the authorisation header and its terminator
constexpr DWORD chunkBytes = 32768;
constexpr ULONGLONG bodyDeadlineMs = 35000;
constexpr wchar_t bearer[] = L"Authorization: Bearer ";
constexpr wchar_t jsonType[] = L"Content-Type: application/json";

// The exchange's three handles, closed request first and session last on every path.
struct Handles {
  HINTERNET session = nullptr, connection = nullptr, request = nullptr;
  ~Handles() {
    if (request) WinHttpCloseHandle(request);
    if (connection) WinHttpCloseHandle(connection);
    if (session) WinHttpCloseHandle(session);
  }
};

// Reads the reply body of a 200. True with the gathered bytes (null when empty) in
// *body and their count in *total; false on a failed read, a body over `limit`, memory
// running out or a body still arriving after the deadline, with nothing kept.
bool readBody(HINTERNET request, int32_t limit, char** body, int32_t* total) {
  ULONGLONG start = GetTickCount64();
  auto* chunk = static_cast<char*>(std::malloc(chunkBytes));
  if (!chunk) return false;
  char* gathered = nullptr;
  int32_t size = 0;
  bool complete = false;
  for (;;) {
    // A read asks only for what has arrived: some WinHTTP versions would otherwise wait
    // for a whole chunk, and a slow trickle would never meet the deadline check.
    DWORD available = 0, n = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) break;
    DWORD want = available == 0 || available > chunkBytes ? chunkBytes : available;
    if (!WinHttpReadData(request, chunk, want, &n)) break;
    // Tested before the buffer grows, so a reply over the cap never takes more memory.
    if (static_cast<int64_t>(size) + static_cast<int64_t>(n) > limit) break;
    if (n == 0) {
      complete = true;
      break;
    }
    auto* grown = static_cast<char*>(std::realloc(gathered, size_t(size) + n));
    if (!grown) break;
    gathered = grown;
    std::memcpy(gathered + size, chunk, n);
    size += static_cast<int32_t>(n);
    if (GetTickCount64() - start > bodyDeadlineMs) break;
  }
  std::free(chunk);
  if (!complete) {
    std::free(gathered);
    return false;
  }
  *body = gathered;
  *total = size;
  return true;
}

}  // namespace

extern "C" int32_t toviHTTPS(const char* url, const char* token, const char* body,
                             int32_t limit, char** response, int32_t* length) {
  // 1. The URL in UTF-16, whole and well formed.
  wchar_t wideUrl[urlUnits];
  if (!widenExact(url, wideUrl, urlUnits)) return 0;

  // 2. Split it: HTTPS on port 443 only, a host that fits, a path, a target that fits.
  wchar_t host[hostUnits];
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = hostUnits;
  parts.dwUrlPathLength = DWORD(-1);
  parts.dwExtraInfoLength = DWORD(-1);
  if (!WinHttpCrackUrl(wideUrl, 0, 0, &parts)) return 0;
  if (parts.nScheme != INTERNET_SCHEME_HTTPS || parts.nPort != INTERNET_DEFAULT_HTTPS_PORT)
    return 0;
  if (parts.dwHostNameLength >= hostUnits || !parts.lpszUrlPath || parts.dwUrlPathLength == 0)
    return 0;
  DWORD extra = parts.lpszExtraInfo ? parts.dwExtraInfoLength : 0;
  if (parts.dwUrlPathLength + extra > DWORD(urlUnits - 1)) return 0;
  wchar_t target[urlUnits];
  std::memcpy(target, parts.lpszUrlPath, parts.dwUrlPathLength * sizeof(wchar_t));
  if (extra) std::memcpy(target + parts.dwUrlPathLength, parts.lpszExtraInfo, extra * sizeof(wchar_t));
  target[parts.dwUrlPathLength + extra] = L'\0';

  // 3. A session of its own, with the proxy the system detects and the four time-outs.
  Handles h;
  h.session = WinHttpOpen(L"TovimereLite/1", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (!h.session || !WinHttpSetTimeouts(h.session, 10000, 12000, 15000, 20000)) return 0;

  // 4 and 5. Connect and open the request; the target goes out exactly as built.
  h.connection = WinHttpConnect(h.session, host, INTERNET_DEFAULT_HTTPS_PORT, 0);
  if (!h.connection) return 0;
  bool post = body[0] != '\0';
  h.request = WinHttpOpenRequest(h.connection, post ? L"POST" : L"GET", target, nullptr,
                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                 WINHTTP_FLAG_SECURE | WINHTTP_FLAG_ESCAPE_DISABLE);
  if (!h.request) return 0;

  // 6. Neither cookies nor redirects.
  DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
  if (!WinHttpSetOption(h.request, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features))
    return 0;

  // 7. The bearer token, at most 489 units after the header name.
  if (token[0]) {
    wchar_t header[headerUnits];
    constexpr int32_t nameUnits = int32_t(std::size(bearer)) - 1;
    std::memcpy(header, bearer, nameUnits * sizeof(wchar_t));
    if (!widenExact(token, header + nameUnits, headerUnits - nameUnits)) return 0;
    if (!WinHttpAddRequestHeaders(h.request, header, DWORD(-1), WINHTTP_ADDREQ_FLAG_ADD))
      return 0;
  }

  // 8. A body is JSON.
  if (post && !WinHttpAddRequestHeaders(h.request, jsonType, DWORD(-1), WINHTTP_ADDREQ_FLAG_ADD))
    return 0;

  // 9. Send and receive.
  DWORD bodyBytes = post ? DWORD(std::strlen(body)) : 0;
  LPVOID data = post ? const_cast<char*>(body) : WINHTTP_NO_REQUEST_DATA;
  if (!WinHttpSendRequest(h.request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, bodyBytes,
                          bodyBytes, 0) ||
      !WinHttpReceiveResponse(h.request, nullptr))
    return 0;

  // 10. Any status but 200 is returned as it is, the body unread.
  DWORD status = 0, statusSize = sizeof status;
  if (!WinHttpQueryHeaders(h.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                           WINHTTP_NO_HEADER_INDEX))
    return 0;
  if (status != 200) return static_cast<int32_t>(status);

  // 11. The body, whole, within the cap and the deadline.
  char* gathered = nullptr;
  int32_t total = 0;
  if (!readBody(h.request, limit, &gathered, &total)) return 0;
  *response = gathered;
  *length = total;
  return 200;
}
