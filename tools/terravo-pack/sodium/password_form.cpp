// Reading stored Argon2id strings with libsodium.
#include "password_form.h"

#include <sodium.h>

bool password_hash_parses(const std::string& stored) {
  if (sodium_init() < 0 || stored.size() >= crypto_pwhash_STRBYTES) return false;
  // -1 is libsodium's answer for a string it cannot parse; 0 and 1 say whether to rehash.
  return crypto_pwhash_str_needs_rehash(stored.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}
