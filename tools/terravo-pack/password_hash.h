#pragma once
#include <string>

// Pack passwords are kept in the publicly served descriptor as an Argon2id hash string (libsodium's
// crypto_pwhash_str at its interactive limits), never as the password itself.
bool hash_password(const std::string& password, std::string& hash);
// The text has the form of such a hash string (it says nothing of which password it hides).
bool is_password_hash(const std::string& text);
bool password_matches(const std::string& hash, const std::string& password);
