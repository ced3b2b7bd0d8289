/*
 * Runs one private PostgreSQL cluster per test process. The constructor finds the newest server
 * programs, makes a temporary folder, starts a watchdog shell, runs initdb with a random superuser
 * password, puts that password in PGPASSWORD and starts the server. Start and KillNow both go
 * through Run, which waits for pg_ctl and throws with its log on failure. The watchdog blocks
 * reading a pipe whose write end this process keeps; once every holder of that end has closed it,
 * as happens in the destructor or whenever the process exits, the watchdog stops the server at
 * once and deletes the folder.
 */
#include "PostgresServer.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "components/pedidos/PostgresDb.h"

extern char** environ;

namespace {

// Given to initdb with -U, and used by Connection when no user is named.
constexpr const char* kSuperuser = "pedidos";
// Only the socket's name: with no TCP listener, nothing else can clash with it.
constexpr const char* kPort = "5432";
// Owner given to the folder and password file when running as root, the same uid and gid the
// setpriv prefix switches to.
constexpr uid_t kNobody = 65534;

// The newest installed server's programs; Debian keeps them off PATH.
std::string FindBinaries() {
    // Holds a ".../<version>/bin" path, so a folder's version is read back from the parent of
    // `best`: with 15 and 16 installed, 16 wins.
    std::string best;
    std::error_code ignored;
    // A missing /usr/lib/postgresql gives an empty loop through `ignored`, then the throw below.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
        std::string bin = entry.path().string() + "/bin";
        if (std::filesystem::exists(bin + "/initdb") &&
            (best.empty() || std::stoi(entry.path().filename().string()) >
                                 std::stoi(std::filesystem::path(best).parent_path().filename()))) {
            best = bin;
        }
    }
    if (best.empty()) {
        throw std::runtime_error(
            "no PostgreSQL server under /usr/lib/postgresql: run scripts/install-deps.sh");
    }
    return best;
}

// Runs as "nobody" when this process is root: the server will not run as root.
std::string AsServerUser() {
    // Empty when not root, so the same command line serves both cases.
    return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups -- " : "";
}

// Runs `command` through /bin/sh -c. If stdinFd is 0 or more it becomes the shell's stdin;
// ownSession puts the shell in a new session, away from this process's terminal signals. The
// caller must waitpid the returned pid.
pid_t Spawn(const std::string& command, int stdinFd, bool ownSession) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownSession) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    }
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    // posix_spawn reports failure through its return value, not errno.
    int rc = posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        throw std::runtime_error("cannot start /bin/sh for: " + command);
    }
    return pid;
}

std::string RandomPassword() {
    std::random_device random;
    std::string password = "pw-";
    for (int i = 0; i < 24; ++i) {
        // Draws one of 36 letters and digits each time, giving "pw-" plus 24 characters.
        password += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    }
    return password;
}

}  // namespace

PostgresServer& PostgresServer::Shared() {
    // Built on first call, which also starts the server. Destroyed at normal exit, which closes
    // the watchdog's pipe.
    static PostgresServer server;
    return server;
}

PostgresServer::PostgresServer() : binaries_(FindBinaries()) {
    // mkdtemp rewrites the XXXXXX in place, so `pattern` becomes the folder's real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "pedidos-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    }
    folder_ = pattern;
    // The server, run as nobody, must be able to create its data folder in here.
    if (geteuid() == 0 && chown(folder_.c_str(), kNobody, kNobody) != 0) {
        throw std::runtime_error("cannot give " + folder_ + " to nobody");
    }

    // From here on, whatever happens to this process, the watchdog cleans up.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make the watchdog's pipe");
    }
    // "read _" returns only at end of file on the pipe. After that, the stop's output and failure
    // are silenced (the server may already be down), and `;` makes rm run regardless.
    watchdogPid_ = Spawn("read _; " + AsServerUser() + binaries_ + "/pg_ctl stop -D '" + folder_ +
                             "/data' -m immediate -s >/dev/null 2>&1; rm -rf '" + folder_ + "'",
                         pipeFds[0], true);
    // This process keeps only the write end. Its closing is the watchdog's signal.
    close(pipeFds[0]);
    watchdog_ = pipeFds[1];

    std::string password = RandomPassword();
    { std::ofstream(folder_ + "/pwfile") << password << "\n"; }
    if (geteuid() == 0 && chown((folder_ + "/pwfile").c_str(), kNobody, kNobody) != 0) {
        throw std::runtime_error("cannot give the password file to nobody");
    }
    Run("initdb", "-D '" + folder_ + "/data' -U " + kSuperuser + " --pwfile='" + folder_ +
                      "/pwfile' --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync");
    // After initdb the password lives only in this process's environment, which forked clients
    // inherit.
    std::filesystem::remove(folder_ + "/pwfile");
    setenv("PGPASSWORD", password.c_str(), 1);
    Start();
}

PostgresServer::~PostgresServer() {
    // End of file for the watchdog, which then stops the server and removes the folder. Waiting
    // for it lets that finish before the process exits.
    close(watchdog_);
    int status = 0;
    waitpid(watchdogPid_, &status, 0);
}

void PostgresServer::Run(const std::string& program, const std::string& arguments) const {
    // Runs of the same program append to one log, so a failure's message carries the earlier runs
    // too.
    std::string log = folder_ + "/" + program + ".log";
    pid_t pid = Spawn(
        AsServerUser() + binaries_ + "/" + program + " " + arguments + " >>'" + log + "' 2>&1", -1,
        false);
    int status = 0;
    // A failed wait, a death by signal and a nonzero exit all count as failure.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        throw std::runtime_error(program + " failed: " + text);
    }
}

void PostgresServer::Start() {
    // fsync off: these clusters are thrown away, and a killed server still recovers every
    // committed transaction (only the machine's own crash would need fsync).
    Run("pg_ctl", "start -w -s -D '" + folder_ + "/data' -l '" + folder_ +
                      "/server.log' -o \"-k '" + folder_ + "' -p " + kPort +
                      " -c listen_addresses='' -c fsync=off -c max_connections=60\"");
}

void PostgresServer::KillNow() {
    // Immediate mode skips the shutdown checkpoint. The next Start then runs crash recovery from
    // the WAL.
    Run("pg_ctl", "stop -s -D '" + folder_ + "/data' -m immediate");
}

std::string PostgresServer::Connection(const std::string& database, const std::string& user) const {
    // A host that is a folder path makes libpq use the Unix socket in that folder.
    return "host=" + folder_ + " port=" + kPort + " user=" + (user.empty() ? kSuperuser : user) +
           " dbname=" + database;
}

std::string PostgresServer::Password() {
    // Empty until the constructor has set PGPASSWORD.
    const char* password = getenv("PGPASSWORD");
    return password ? password : "";
}

void PostgresServer::Admin(const std::string& sql) const {
    // A fresh connection for each statement, closed when `db` leaves scope.
    order_service::PostgresDb db(Connection("postgres"));
    db.Exec(sql.c_str());
}
