#pragma once
#include <string>

// Hashing of short secrets (the PIN, a pack's password) with a random salt. The stored text holds
// the algorithm, its parameters and the salt, so it alone verifies a later entry.
namespace password {

// The stored form of a secret; "" when hashing failed (out of memory).
std::string hash(const std::string& secret);
// Whether `secret` is the one `stored` was made from.
bool verify(const std::string& stored, const std::string& secret);
// Whether a text is in the stored form (and not, say, a secret kept as it was typed).
bool is_hash(const std::string& text);

}  // namespace password
