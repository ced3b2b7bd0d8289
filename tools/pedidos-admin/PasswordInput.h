#pragma once
// A new password as an administrator gives it: typed at the terminal without echo, twice, or
// one line of standard input when that is not a terminal (a script, a pipe from a password
// manager). Never from the command line, where every user of the machine could read it.

#include <cstdio>
#include <string>

namespace pedidos_admin {

class PasswordInput {
  public:
    // Reads the password for `who` ("ana de ACME"), prompting on standard error. Raises an
    // Exception when the two typings differ, when nothing is given, or when standard input
    // ends first. `in` is standard input; tests pass a file of their own.
    static std::string Read(const std::string& who, std::FILE* in = stdin);
};

}  // namespace pedidos_admin
