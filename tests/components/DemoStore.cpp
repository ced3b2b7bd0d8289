#include "DemoStore.h"

#include <filesystem>

namespace {

const std::string& TemplatePath() {
    static TempFolder folder;
    static const std::string path = [] {
        std::string p = folder.File("template.sqlite");
        order_service::ServiceSettings settings;
        settings.StorePath = p;
        order_service::OrderStore made(settings);
        return p;
    }();
    return path;
}

}  // namespace

DemoStore::DemoStore() : path_(folder_.File("pedidos.sqlite")) {
    std::filesystem::copy_file(TemplatePath(), path_);
}

order_service::ServiceSettings DemoStore::Settings() const {
    order_service::ServiceSettings settings;
    settings.StorePath = path_;
    return settings;
}

std::unique_ptr<order_service::OrderStore> DemoStore::Open() const {
    return std::make_unique<order_service::OrderStore>(Settings());
}

order_service::Account DemoStore::DemoAccount(order_service::OrderStore& store) {
    order_service::SqliteDb::Statement st(
        store.Db(),
        "SELECT c.id, c.name, u.id, u.name FROM companies c JOIN users u ON u.company_id = c.id"
        " WHERE c.name = 'ZEMRA' AND u.name = 'Supervisor'");
    st.Step();
    return {st.Int(0), st.Text(1), st.Int(2), st.Text(3)};
}

std::string DemoStore::Query(order_service::OrderStore& store, const std::string& sql) {
    order_service::SqliteDb::Statement st(store.Db(), sql.c_str());
    return st.Step() ? st.Text(0) : std::string();
}
