// Password hashing with libsodium's Argon2id at its interactive limits: about a tenth of a second
// and 64 MiB per hash, enough to make guessing a four-digit PIN from a copied store slow.
#include <sodium.h>

#include "../password_hash.h"

namespace password {
namespace {

bool ready() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

}  // namespace

std::string hash(const std::string& secret) {
  if (!ready()) return {};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return out;
}

// A stored form names its own cost, and a pack's descriptor comes from any web server: only the
// cost this app hashes at is computed, so that no stored text can ask for gigabytes or minutes.
bool verify(const std::string& stored, const std::string& secret) {
  if (!ready() || !is_hash(stored) || stored.size() >= crypto_pwhash_STRBYTES) return false;
  if (crypto_pwhash_str_needs_rehash(stored.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                     crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return false;
  return crypto_pwhash_str_verify(stored.c_str(), secret.data(), secret.size()) == 0;
}

bool is_hash(const std::string& text) { return text.rfind("$argon2id$", 0) == 0; }

}  // namespace password
