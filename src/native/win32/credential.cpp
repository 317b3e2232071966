// The account token, kept as one generic credential of the user's credential store.
#include <windows.h>
#include <wincred.h>

#include <cstdlib>
#include <cstring>

#include "native/tovi.h"
#include "native/win32/shell.h"

namespace {
constexpr wchar_t credentialTarget[] = L"app.tovimere.lite/account";
}

extern "C" void toviSave(const char* token) {
  if (!*token) {
    CredDeleteW(credentialTarget, CRED_TYPE_GENERIC, 0);
    return;
  }
  CREDENTIALW record{};
  record.Type = CRED_TYPE_GENERIC;
  record.TargetName = const_cast<wchar_t*>(credentialTarget);
  record.UserName = const_cast<wchar_t*>(windowClass);
  // The token's bytes without a terminator.
  record.CredentialBlobSize = static_cast<DWORD>(std::strlen(token));
  record.CredentialBlob = reinterpret_cast<BYTE*>(const_cast<char*>(token));
  record.Persist = CRED_PERSIST_LOCAL_MACHINE;
  CredWriteW(&record, 0);
}

extern "C" char* toviRead(void) {
  CREDENTIALW* record = nullptr;
  if (!CredReadW(credentialTarget, CRED_TYPE_GENERIC, 0, &record)) return nullptr;
  // One byte longer than the blob and zeroed, so the copy ends with a NUL.
  auto* copy = static_cast<char*>(std::calloc(size_t(record->CredentialBlobSize) + 1, 1));
  if (copy && record->CredentialBlobSize)
    std::memcpy(copy, record->CredentialBlob, record->CredentialBlobSize);
  CredFree(record);
  return copy;
}
