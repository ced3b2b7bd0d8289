/*
 * Wraps libsodium's password hashing. Each call starts the library first; Create hashes with the
 * interactive limits, Verify checks a stored string, and Erase zeroes a secret before clearing it.
 */
#include "components/pedidos/PasswordHash.h"

#include <sodium.h>

#include "base/Exception.h"

namespace order_service {

namespace {

void StartSodium() {
    // sodium_init is safe to call repeatedly and from several threads; 1 means "already".
    if (sodium_init() < 0) {
        throw Exception("No se pudo iniciar la biblioteca criptográfica (libsodium)");
    }
}

}  // namespace

std::string PasswordHash::Create(std::string_view password) {
    StartSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw Exception("No hay memoria suficiente para calcular el resumen de la contraseña");
    }
    return std::string(out);
}

bool PasswordHash::Verify(const std::string& hash, std::string_view password) {
    StartSodium();
    // A stored string must fit the library's buffer together with its terminator, so a longer one
    // is refused before verification reads it.
    if (hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHash::Erase(std::string& secret) {
    sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

}  // namespace order_service
