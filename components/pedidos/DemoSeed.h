#pragma once
// The demo company a new store starts with, so the window's default login works on a fresh
// machine and every validation switch can be seen to act: company "ZEMRA" with the user
// "Supervisor"; customers in good standing, one close to its credit limit, one disabled and
// one without a limit; voucher books of the order type and of another type; price lists
// enabled and disabled; articles with prices.

#include <string>

namespace order_service {

class DemoSeed {
  public:
    // The voucher-book kind that numbers orders; other kinds number other vouchers.
    static constexpr const char* kOrderVoucherKind = "PED";

    // Writes the demo company into a store whose schema was just made, inside the caller's
    // transaction; `Db` is SqliteDb or PostgresDb. The user's password arrives already hashed.
    template <class Db>
    static void Write(Db& db, const std::string& supervisorPasswordHash);
};

}  // namespace order_service
