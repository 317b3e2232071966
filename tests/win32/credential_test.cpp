/*
 * Checks the token functions of the shell against the real Windows credential store. Tests save
 * through toviSave and look at the result through toviRead or, for the stored form, through
 * CredReadW. They share one store entry, which the fixture deletes around each test, so they must
 * not run at the same time.
 */
#include <windows.h>
#include <wincred.h>

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "native/tovi.h"

namespace {

constexpr wchar_t target[] = L"app.tovimere.lite/account";

struct Credential : ::testing::Test {
  // Deleting beforehand as well clears what an interrupted run left behind. Failure is ignored,
  // since usually nothing is stored.
  void SetUp() override { CredDeleteW(target, CRED_TYPE_GENERIC, 0); }
  void TearDown() override { CredDeleteW(target, CRED_TYPE_GENERIC, 0); }
};

// Every byte value but NUL, in a token that is not even valid UTF-8.
std::string allBytes() {
  // NUL is left out because it would end the C string that toviSave receives.
  std::string s;
  for (int b = 1; b < 256; ++b) s += char(b);
  return s;
}

TEST_F(Credential, TokenComesBackByteForByteWithOneNul) {
  for (const std::string& token : {std::string("tk_8f3a.b-Z"), allBytes(), std::string(1, 'x')}) {
    toviSave(token.c_str());
    char* back = toviRead();
    ASSERT_NE(back, nullptr);
    // _msize reports the size of the heap block, so this pins the allocation to the token plus one
    // byte.
    EXPECT_EQ(_msize(back), token.size() + 1);
    EXPECT_EQ(std::memcmp(back, token.data(), token.size()), 0);
    EXPECT_EQ(back[token.size()], '\0');
    std::free(back);
  }
}

TEST_F(Credential, StoredAsOneGenericCredential) {
  toviSave("secret-token");
  CREDENTIALW* record = nullptr;
  ASSERT_TRUE(CredReadW(target, CRED_TYPE_GENERIC, 0, &record));
  EXPECT_EQ(record->Type, DWORD(CRED_TYPE_GENERIC));
  EXPECT_STREQ(record->UserName, L"TovimereLite");
  EXPECT_EQ(record->Persist, DWORD(CRED_PERSIST_LOCAL_MACHINE));
  ASSERT_EQ(record->CredentialBlobSize, 12u);  // no terminator stored
  EXPECT_EQ(std::memcmp(record->CredentialBlob, "secret-token", 12), 0);
  CredFree(record);
}

TEST_F(Credential, SaveReplacesTheStoredToken) {
  // The first token is the longer one, so a leftover tail would show.
  toviSave("first-and-longer");
  toviSave("second");
  char* back = toviRead();
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back, "second");
  std::free(back);
}

TEST_F(Credential, EmptyTokenDeletesIt) {
  toviSave("to-be-removed");
  toviSave("");
  EXPECT_EQ(toviRead(), nullptr);
  toviSave("");  // nothing stored: nothing happens
  EXPECT_EQ(toviRead(), nullptr);
}

TEST_F(Credential, NothingStoredReadsNull) { EXPECT_EQ(toviRead(), nullptr); }

}  // namespace
