#pragma once
#include <string>

// Whether libsodium can read a stored password hash at all; the app's verify refuses every
// password against a hash it cannot read, which would lock everyone out of the pack.
bool password_hash_parses(const std::string& stored);
