#include "components/pedidos/ServiceSession.h"

#include "base/Exception.h"
#include "components/pedidos/FieldText.h"
#include "components/pedidos/PasswordHash.h"

namespace order_service {

namespace {

// Names no store holds, nor could be asked for: a login with one is refused before any
// store sees it. A password with a NUL would be cut short on its way to some stores, and
// so could match a shorter one.
bool CanBeLogin(std::string_view company, std::string_view user, std::string_view password) {
    constexpr size_t kNameSize = 100;
    return !FieldText::Problem(company, kNameSize, FieldText::Kind::Code) &&
           !FieldText::Problem(user, kNameSize, FieldText::Kind::Code) &&
           password.find('\0') == std::string_view::npos;
}

}  // namespace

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
    const std::string_view userName = user.empty() ? std::string_view(userName_) : user;
    try {
        OrderStore& store = Store();
        if (CanBeLogin(companyName_, userName, secret)) {
            account = store.Authenticate(companyName_, userName, secret);
        }
    } catch (...) {
        PasswordHash::Erase(secret);
        // A store that could not be reached is not kept: the next login reads the settings
        // again, so a corrected setting takes effect without a new object.
        store_.reset();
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
