#pragma once
// The two kinds of store for the benchmarks: fresh copies of a seeded store, made once and
// copied for each run, on a SQLite file or on a PostgreSQL server of the benchmark's own.

#include <memory>
#include <string>

class BenchStores {
  public:
    enum Kind { Sqlite = 0, Postgres = 1 };

    // The stores of one kind, made on first use.
    static BenchStores& Of(Kind kind);

    virtual ~BenchStores() = default;
    // The store setting of a fresh seeded copy, dropped with the next call or at exit. On
    // PostgreSQL it logs in as the demo user's role, its password in it.
    virtual std::string FreshCopy() = 0;
    // Where the latest copy's tables can be written directly: the SQLite file itself, or
    // the PostgreSQL superuser's connection (no operator may).
    virtual std::string DirectAccess() const = 0;
    // "SQLite" or "PostgreSQL".
    virtual const char* Name() const = 0;
};
