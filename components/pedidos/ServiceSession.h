#pragma once
// What one order-service object knows between calls: the login values written to it, the
// open login, and the store, opened on the first login and kept for the object's life.
// Both automation objects of the service (the service and its login object) share one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/pedidos/OrderIntake.h"
#include "components/pedidos/OrderStore.h"
#include "components/pedidos/ServiceSettings.h"

namespace order_service {

class ServiceSession {
  public:
    // Settings are read when the store is first needed, so a test or an administrator can
    // place it before the first login.
    using SettingsSource = ServiceSettings (*)();

    explicit ServiceSession(SettingsSource settings = &LoadSettings);
    ~ServiceSession();

    // The login values. The names read back as written until a login succeeds, then as the
    // store spells them.
    const std::string& CompanyName() const { return companyName_; }
    void SetCompanyName(std::string name) { companyName_ = std::move(name); }
    const std::string& UserName() const { return userName_; }
    void SetUserName(std::string name) { userName_ = std::move(name); }
    // Held only until the next login, which wipes it from memory.
    void SetPassword(std::string password);
    const std::string& TitleApp() const { return titleApp_; }
    void SetTitleApp(std::string title) { titleApp_ = std::move(title); }
    int32_t HandleApp() const { return handleApp_; }
    void SetHandleApp(int32_t handle) { handleApp_ = handle; }

    // Ends any open login, then logs in. A non-empty `user` or `password` takes the place of
    // the user name or the password set before. False for an unknown company or user or a
    // wrong password. Raises an Exception when the store cannot be opened or read.
    bool Login(std::string_view user, std::string_view password);
    void Logoff() { account_.reset(); }
    bool IsLogged() const { return account_.has_value(); }

    // Submits orders for the open login (OrderIntake::Submit, `whileStoring` included).
    // Raises an Exception when there is none or the store fails.
    std::vector<OrderOutcome> Submit(const std::vector<OrderHeader>& headers,
                                     const std::vector<OrderLine>& lines,
                                     const ValidationSwitches& switches, bool acceptPartial,
                                     const AnswerWork& whileStoring = {});

  private:
    static ServiceSettings LoadSettings() { return ServiceSettings::Load(); }
    OrderStore& Store();

    SettingsSource settings_;
    std::unique_ptr<OrderStore> store_;
    std::optional<Account> account_;
    std::string companyName_;
    std::string userName_;
    std::string password_;
    std::string titleApp_;
    int32_t handleApp_ = 0;
};

}  // namespace order_service
