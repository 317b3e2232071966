/*
 * Checks that a release manifest is accepted only when its signature fits its build number, its
 * hash and the public key, and that its JSON form decodes strictly. The helper in signer.h plays
 * the publishing side, so it is first held against known signatures; the later tests then sign
 * their own manifests and pass them to valid, changed or unchanged.
 */
#include <gtest/gtest.h>

#include "cloud/release.h"
#include "signer.h"

namespace {

const std::string sha = "5d41402abc4b2a76b9719d911017c592aa1d2b3c4e5f60718293a4b5c6d7e8f9";

// The signer must be right before it can stand in for the publishing side: RFC 8032
// 7.1 gives the signatures of its TESTs 1 to 3.
TEST(Release, TheTestSignerReproducesTheRfcSignatures) {
  EXPECT_EQ(signHex(rfcKeys[0].secret, ""),
            "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
            "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
  // The message goes in as raw bytes, here the single byte 0x72, while the secret and the result
  // are hexadecimal text.
  EXPECT_EQ(signHex(rfcKeys[1].secret, "\x72"),
            "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
            "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
  EXPECT_EQ(signHex(rfcKeys[2].secret, "\xaf\x82"),
            "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
            "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a");
}

TEST(Release, TheSignedTextNamesThePlatformTheBuildAndTheHash) {
  // The signature may stay empty because neither text depends on it. Build 2 appears in both.
  release r{2, sha, ""};
  EXPECT_EQ(r.signedText(), "tovi-lite:windows-amd64:2:" + sha);
  EXPECT_EQ(r.archiveName(), "ToviLite-windows-amd64-2.zip");
}

TEST(Release, AGoodSignatureUnderEachRfcKeyAndOnlyThatKey) {
  // Of the nine pairs of signing key and checking key, only the three with equal indexes may pass.
  for (int k = 0; k < 3; ++k) {
    release r = signedRelease(rfcKeys[k], 2, sha);
    for (int other = 0; other < 3; ++other)
      EXPECT_EQ(r.valid(rfcKeys[other].publicKey), k == other) << k << " under " << other;
  }
}

TEST(Release, AnythingAlteredAfterSigningFails) {
  const std::string key = rfcKeys[0].publicKey;
  const release good = signedRelease(rfcKeys[0], 7, sha);
  // Proves that the untouched manifest passes, so a refusal further down comes from the one thing
  // that was changed.
  ASSERT_TRUE(good.valid(key));
  // Works on a copy, so changes do not pile up from case to case.
  auto with = [&](auto change) {
    release r = good;
    change(r);
    return r;
  };
  std::string otherSha = sha;
  // Picks a digit that is sure to differ and is still hexadecimal: the '4' at index 10 becomes
  // 'a'.
  otherSha[10] = otherSha[10] == 'a' ? 'b' : 'a';
  struct Case {
    const char* what;
    release r;
    std::string key;
  } cases[] = {
      {"build raised", with([](release& r) { r.Build = 8; }), key},
      {"build lowered", with([](release& r) { r.Build = 6; }), key},
      {"one hash digit", with([&](release& r) { r.SHA = otherSha; }), key},
      {"hash in capitals", with([](release& r) {
         // The signature covers the hash as text, so a change of case alone is enough to be
         // refused.
         for (char& c : r.SHA) c = static_cast<char>(std::toupper(c));
       }), key},
      {"hash one digit short", with([](release& r) { r.SHA.pop_back(); }), key},
      {"signature of 63 bytes", with([](release& r) { r.Sig = r.Sig.substr(0, 84); }), key},
      {"signature of 66 bytes", with([](release& r) { r.Sig = r.Sig.substr(0, 84) + "AAAA"; }),
       key},
      {"signature not base64", with([](release& r) { r.Sig[5] = '-'; }), key},
      {"signature with a line break", with([](release& r) { r.Sig.insert(40, "\n"); }), key},
      {"no signature", with([](release& r) { r.Sig.clear(); }), key},
      {"no key", good, ""},
      {"key of 31 bytes", good, "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHUQ=="},
      {"key not base64", good, "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo"},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.r.valid(c.key)) << c.what;
}

TEST(Release, ABuildThatIsNotPositiveFailsEvenWhenSigned) {
  // These signatures are genuine, so only a check of the build number itself can refuse them.
  for (int64_t build : {0, -1, -2}) {
    release r = signedRelease(rfcKeys[0], build, sha);
    EXPECT_FALSE(r.valid(rfcKeys[0].publicKey)) << build;
  }
}

TEST(Release, ASignedHashThatIsNotSixtyFourCharactersFails) {
  // Lengths 63, 65 and 0, each properly signed, leave the length as the only reason to fail.
  for (const std::string& hash : {sha.substr(0, 63), sha + "0", std::string()}) {
    release r = signedRelease(rfcKeys[0], 2, hash);
    EXPECT_FALSE(r.valid(rfcKeys[0].publicKey)) << hash.size();
  }
}

TEST(Release, KeysMatchWithoutRegardToCaseAndTypesAreStrict) {
  release signedOne = signedRelease(rfcKeys[0], 2, sha);
  release r;
  Json doc = *parseJson(R"({"build": 2, "sha": ")" + sha + R"(", "sig": ")" + signedOne.Sig +
                        R"(", "notes": "ignored"})");
  ASSERT_TRUE(decode(&doc, r));
  EXPECT_EQ(r.Build, 2);
  // Passing here shows that build, hash and signature all came through decoding unchanged.
  EXPECT_TRUE(r.valid(rfcKeys[0].publicKey));
  // All of these parse as JSON, so the refusal has to come from decode: a string or a fraction for
  // the build, wrong types for the texts, and an array in place of the object.
  for (const char* bad : {R"({"Build": "2"})", R"({"Build": 2.5})", R"({"SHA": 5})",
                          R"({"Sig": ["x"]})", "[]"}) {
    release q;
    Json doc = *parseJson(bad);
    EXPECT_FALSE(decode(&doc, q)) << bad;
  }
}

}  // namespace
