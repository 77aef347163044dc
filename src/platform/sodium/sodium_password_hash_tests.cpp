#include <gtest/gtest.h>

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
