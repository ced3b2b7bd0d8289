#pragma once
// Salted, memory-hard password hashes (libsodium's Argon2id string form). The store keeps
// only these strings; a password is never written anywhere in the clear.

#include <string>
#include <string_view>

namespace order_service {

class PasswordHash {
  public:
    // A new hash with a fresh random salt, so equal passwords give different strings.
    // Raises an Exception when libsodium cannot start or the machine lacks the memory the
    // hash needs.
    static std::string Create(std::string_view password);

    // True when `password` is the one `hash` was made from. A malformed hash (a damaged
    // store row) never matches.
    static bool Verify(const std::string& hash, std::string_view password);

    // Overwrites a password held in memory (in a way the compiler may not drop) and empties it.
    static void Erase(std::string& secret);
};

}  // namespace order_service
