// Password hashing with libsodium's Argon2id.
#include "password_hash.h"

#include <sodium.h>

namespace {
// sodium_init() gives 0 the first time and 1 once the library is set up, so calling this before
// each operation is fine; only -1 is a failure.
bool sodium_ready() { return sodium_init() >= 0; }
}  // namespace

bool hash_password(const std::string& password, std::string& hash) {
  if (!sodium_ready()) return false;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return false;
  // The library ends the string with a NUL, so this copies the text alone. On failure the caller's
  // hash stays untouched.
  hash = out;
  return true;
}

bool is_password_hash(const std::string& text) {
  // libsodium also parses other Argon2 variants, so the prefix narrows the answer to Argon2id.
  if (!sodium_ready() || text.rfind("$argon2id$", 0) != 0) return false;
  // A string libsodium cannot parse is the only case in which it answers -1.
  return crypto_pwhash_str_needs_rehash(text.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

bool password_matches(const std::string& hash, const std::string& password) {
  return sodium_ready() &&
         crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}
