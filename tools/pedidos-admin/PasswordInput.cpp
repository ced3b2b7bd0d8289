/*
 * Reads a new password from standard input. On a terminal it is typed twice with echo off and both
 * copies must match; otherwise it is the first line of the input. Every refusal erases the text it
 * read before raising. The NoEcho guard restores the terminal even when the read throws.
 */
#include "tools/pedidos-admin/PasswordInput.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "base/Exception.h"
#include "components/pedidos/PasswordHash.h"

namespace pedidos_admin {

namespace {

using order_service::PasswordHash;

// Echo off for as long as it lives, put back however the reading ends.
class NoEcho {
  public:
    // When tcgetattr fails, for example because the descriptor is not a terminal, nothing is
    // changed and active_ stays false, so the destructor leaves the settings alone.
    explicit NoEcho(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // ECHONL still echoes the Enter key, so the next prompt starts on a new line even
            // though the typed characters are hidden.
            quiet.c_lflag |= ECHONL;
            active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        }
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;
    // The saved settings are restored only if they were actually changed. TCSAFLUSH also discards
    // any input still waiting to be read.
    ~NoEcho() {
        if (active_) {
            tcsetattr(fd_, TCSAFLUSH, &saved_);
        }
    }

  private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

// One line, without its line end; false when the input ends before any character.
bool ReadLine(std::FILE* in, std::string& line) {
    line.clear();
    // A final line with no newline still counts when it is not empty. A trailing CR is dropped, so
    // CR LF input gives the same password as LF.
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return true;
        }
        line += static_cast<char>(c);
    }
    return !line.empty();
}

}  // namespace

std::string PasswordInput::Read(const std::string& who, std::FILE* in) {
    const int fd = fileno(in);
    std::string password;
    // Without a terminal there is nothing to prompt and no way to ask twice, so a single non-empty
    // line is all that is read.
    if (!isatty(fd)) {
        if (!ReadLine(in, password) || password.empty()) {
            PasswordHash::Erase(password);
            throw Exception("Falta la contraseña de " + who +
                            ": escríbala en la primera línea de la entrada estándar");
        }
        return password;
    }
    std::string again;
    {
        NoEcho quiet(fd);
        std::cerr << "Contraseña para " << who << ": " << std::flush;
        bool typed = ReadLine(in, password);
        std::cerr << "Repítala: " << std::flush;
        // The second line is read even if the first read hit end of input, so both prompts are
        // always shown. The order of the && operands makes that happen.
        typed = ReadLine(in, again) && typed;
        if (!typed || password.empty()) {
            PasswordHash::Erase(password);
            PasswordHash::Erase(again);
            throw Exception("No se escribió ninguna contraseña para " + who);
        }
    }
    // The comparison happens after the scope above ends, so echo is back on before any message
    // about a mismatch is printed.
    const bool same = password == again;
    PasswordHash::Erase(again);
    if (!same) {
        PasswordHash::Erase(password);
        throw Exception("Las dos contraseñas escritas para " + who + " no son iguales");
    }
    return password;
}

}  // namespace pedidos_admin
