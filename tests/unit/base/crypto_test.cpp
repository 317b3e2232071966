/*
 * Holds the hash, AES-GCM opening and Ed25519 verification to published vectors, then alters those
 * vectors to see them refused. The vectors are written as hex text and turned into bytes by a
 * helper just before use. Opening yields an optional message and verification a bool, so a refusal
 * is an ordinary result here. The last test runs verification and hashing from several threads
 * together.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/crypto.h"
#include "base/hex.h"

namespace {

// A typing error in a vector makes value() throw, so the test fails there instead of going on with
// wrong bytes.
Bytes hex(std::string_view text) { return fromHex(text).value(); }

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(Crypto, Sha256OfKnownTexts) {
  EXPECT_EQ(sha256Hex(text("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex(text("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256(text("abc"))[0], 0xba);
}

// The GCM specification's test case 16: AES-256, 96-bit nonce, additional data.
struct GcmCase {
  Bytes key = hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
  Bytes nonce = hex("cafebabefacedbaddecaf888");
  Bytes aad = hex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  Bytes plain = hex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e24"
      "49a6b525b16aedf5aa0de657ba637b39");
  // The sealed form is the ciphertext followed by the 16-byte tag: 60 bytes of plain text give 60
  // + 16 = 76 bytes.
  Bytes sealed = hex(
      "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b10"
      "56828838c5f61e6393ba7a0abcc9f662" "76fc6ece0f4e1768cddf8853bb2d551b");
};

TEST(Crypto, AesGcmOpensTheReferenceMessage) {
  GcmCase c;
  // An empty optional never equals a value, so this one comparison covers both a refusal and a
  // wrong message.
  EXPECT_EQ(openAesGcm(c.key, c.nonce, c.aad, c.sealed), c.plain);
}

TEST(Crypto, AesGcmRefusesAnythingAltered) {
  GcmCase good;
  // Takes its bytes by value, so the good case stays intact for the rows that follow.
  auto flip = [](Bytes b, std::size_t i) {
    b[i] ^= 1;
    return b;
  };
  // One input differs from the good case in each row, so a refusal can be put down to that input.
  // "cut short" drops the first ciphertext byte and keeps the tag whole, whereas 15 bytes cannot
  // even hold a tag.
  struct Case {
    const char* what;
    Bytes key, nonce, aad, sealed;
  } cases[] = {
      {"ciphertext", good.key, good.nonce, good.aad, flip(good.sealed, 3)},
      {"tag", good.key, good.nonce, good.aad, flip(good.sealed, good.sealed.size() - 1)},
      {"additional data", good.key, good.nonce, flip(good.aad, 0), good.sealed},
      {"additional data of other case", good.key, good.nonce, text("FEEDFACE"), good.sealed},
      {"key", flip(good.key, 31), good.nonce, good.aad, good.sealed},
      {"nonce", good.key, flip(good.nonce, 0), good.aad, good.sealed},
      {"short key", Bytes(good.key.begin(), good.key.end() - 1), good.nonce, good.aad, good.sealed},
      {"long nonce", good.key, hex("cafebabefacedbaddecaf88800"), good.aad, good.sealed},
      {"shorter than a tag", good.key, good.nonce, good.aad, Bytes(15, 0)},
      {"cut short", good.key, good.nonce, good.aad, Bytes(good.sealed.begin() + 1, good.sealed.end())},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(openAesGcm(c.key, c.nonce, c.aad, c.sealed).has_value()) << c.what;
  }
}

TEST(Crypto, AesGcmOpensAnEmptyMessage) {
  // The sealed form of nothing is the tag alone; python's AESGCM made this one.
  GcmCase c;
  Bytes tag = hex("fd2caa16a5832e76aa132c1453eeda7e");
  auto opened = openAesGcm(c.key, c.nonce, Bytes{}, tag);
  // Success with an empty message must stay distinct from refusal, hence the check for a value
  // before the check for emptiness.
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(opened->empty());
}

// RFC 8032, section 7.1, tests 1 to 3.
struct EdCase {
  // All three fields are hex text; the empty message of the first vector decodes to no bytes.
  const char* key;
  const char* message;
  const char* signature;
} const ed25519Vectors[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

TEST(Crypto, Ed25519AcceptsTheRfcVectors) {
  for (const auto& v : ed25519Vectors) {
    EXPECT_TRUE(verifyEd25519(hex(v.key), hex(v.message), hex(v.signature))) << v.message;
  }
}

TEST(Crypto, Ed25519RefusesOtherMessagesKeysAndSizes) {
  // This vector has a two-byte message, which leaves something to alter: af83 differs from af82 in
  // a single bit.
  const auto& v = ed25519Vectors[2];
  Bytes key = hex(v.key), message = hex(v.message), sig = hex(v.signature);
  Bytes otherMessage = hex("af83");
  Bytes otherKey = hex(ed25519Vectors[1].key);
  Bytes badSig = sig;
  badSig[10] ^= 0x40;
  EXPECT_FALSE(verifyEd25519(key, otherMessage, sig));
  EXPECT_FALSE(verifyEd25519(otherKey, message, sig));
  EXPECT_FALSE(verifyEd25519(key, message, badSig));
  // Signatures of 63 and 65 bytes are refused although their first 63 or 64 bytes are right, so
  // the length has to match exactly.
  EXPECT_FALSE(verifyEd25519(key, message, Bytes(sig.begin(), sig.end() - 1)));
  Bytes longSig = sig;
  longSig.push_back(0);
  EXPECT_FALSE(verifyEd25519(key, message, longSig));
  EXPECT_FALSE(verifyEd25519(Bytes(key.begin(), key.end() - 1), message, sig));
}

TEST(Crypto, SafeFromManyThreadsAtOnce) {
  // The first use initialises the library; racing first uses must all see it ready.
  std::vector<std::thread> threads;
  // Ints rather than bools: vector<bool> packs its elements into shared words, and threads writing
  // neighbouring elements would race.
  std::vector<int> good(8, 0);
  for (int t = 0; t < 8; ++t) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&good, t] {
      const auto& v = ed25519Vectors[t % 3];
      good[t] = verifyEd25519(hex(v.key), hex(v.message), hex(v.signature)) &&
                sha256Hex(text("abc")).starts_with("ba7816bf");
    });
  }
  // Joining comes before the results are read, and a thread still joinable when destroyed would
  // end the program.
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(good[t], 1) << t;
}

}  // namespace
