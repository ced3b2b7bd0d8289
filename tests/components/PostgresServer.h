#pragma once
// A PostgreSQL server of the test program's own: initdb into a fresh temporary folder, the
// server listening only on a Unix socket in that folder (no TCP), run as the unprivileged
// user "nobody" when the tests run as root (the server refuses root), with a password
// login (scram) for one superuser. The password reaches libpq through PGPASSWORD, one of its
// own sources, so forked client processes find it too.
//
// A watchdog process, in its own session, stops the server and removes the folder when this
// process ends in any way: a failed assertion, a crash or a kill included.

#include <sys/types.h>
#include <string>

class PostgresServer {
  public:
    // The server of this test program, started on first use.
    static PostgresServer& Shared();

    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;
    ~PostgresServer();

    // A libpq keyword string for `database` on this server, as the superuser or `user`; no
    // password in it.
    std::string Connection(const std::string& database, const std::string& user = {}) const;
    // The superuser's password, which the tests also give the roles they make.
    static std::string Password();
    // Runs one statement as the superuser in the "postgres" database (CREATE DATABASE...).
    void Admin(const std::string& sql) const;

    // Kills the server as a power cut would (pg_ctl stop -m immediate); Start brings it back
    // through crash recovery.
    void KillNow();
    void Start();

    const std::string& Folder() const { return folder_; }

  private:
    PostgresServer();
    void Run(const std::string& program, const std::string& arguments) const;

    std::string binaries_;
    std::string folder_;
    int watchdog_ = -1;  // write end of the watchdog's pipe
    pid_t watchdogPid_ = -1;
};
