#include "components/pedidos/ServiceSession.h"

#include "base/Exception.h"
#include "components/pedidos/PasswordHash.h"

namespace order_service {

ServiceSession::ServiceSession(SettingsSource settings) : settings_(settings) {}

ServiceSession::~ServiceSession() {
    PasswordHash::Erase(password_);
}

void ServiceSession::SetPassword(std::string password) {
    // Copied, not moved: a moved-from short string can keep its characters in place.
    PasswordHash::Erase(password_);
    password_ = password;
    PasswordHash::Erase(password);
}

OrderStore& ServiceSession::Store() {
    if (!store_) {
        ServiceSettings settings = settings_();
        try {
            store_ = OrderStore::Open(settings);
        } catch (...) {
            PasswordHash::Erase(settings.DemoPassword);
            throw;
        }
        PasswordHash::Erase(settings.DemoPassword);
    }
    return *store_;
}

bool ServiceSession::Login(std::string_view user, std::string_view password) {
    account_.reset();
    std::string secret = password.empty() ? password_ : std::string(password);
    PasswordHash::Erase(password_);
    std::optional<Account> account;
    try {
        account = Store().Authenticate(companyName_, user.empty() ? userName_ : user, secret);
    } catch (...) {
        PasswordHash::Erase(secret);
        throw;
    }
    PasswordHash::Erase(secret);
    if (!account) {
        return false;
    }
    companyName_ = account->companyName;
    userName_ = account->userName;
    account_ = std::move(account);
    return true;
}

std::vector<OrderOutcome> ServiceSession::Submit(const std::vector<OrderHeader>& headers,
                                                 const std::vector<OrderLine>& lines,
                                                 const ValidationSwitches& switches,
                                                 bool acceptPartial,
                                                 const AnswerWork& whileStoring) {
    if (!account_) {
        throw Exception("No hay una sesión iniciada en el servicio de pedidos");
    }
    SubmissionOptions options{switches, acceptPartial, titleApp_};
    return OrderIntake(Store()).Submit(*account_, headers, lines, options, whileStoring);
}

}  // namespace order_service
