#include <gtest/gtest.h>
#include <sodium.h>

#include "platform/password_hash.h"

TEST(PasswordHash, VerifiesOnlyTheSecretItWasMadeFrom) {
  std::string stored = password::hash("0042");
  ASSERT_TRUE(password::is_hash(stored));
  EXPECT_EQ(stored.find("0042"), std::string::npos);
  EXPECT_TRUE(password::verify(stored, "0042"));
  EXPECT_FALSE(password::verify(stored, "42"));
  EXPECT_FALSE(password::verify(stored, ""));
  // A random salt: the same secret never gives the same text twice.
  EXPECT_NE(password::hash("0042"), stored);
}

TEST(PasswordHash, RefusesTextsThatAreNotInTheStoredForm) {
  EXPECT_FALSE(password::is_hash("1234"));
  EXPECT_FALSE(password::verify("1234", "1234"));
  EXPECT_FALSE(password::verify("$argon2id$broken", "1234"));
}

// A stored form that names another cost than the app's own (a pack's descriptor may hold any
// text, costly or not) is refused without being computed: here a right one made at the lowest
// cost, which would verify if it were computed.
TEST(PasswordHash, RefusesAStoredFormOfAnotherCost) {
  ASSERT_GE(sodium_init(), 0);
  char cheap[crypto_pwhash_STRBYTES];
  ASSERT_EQ(
      crypto_pwhash_str(cheap, "s3cret", 6, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN),
      0);
  ASSERT_EQ(crypto_pwhash_str_verify(cheap, "s3cret", 6), 0);
  EXPECT_TRUE(password::is_hash(cheap));
  EXPECT_FALSE(password::verify(cheap, "s3cret"));
}
