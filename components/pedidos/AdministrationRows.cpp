/*
 * Gives the keys the Put template binds as ?2, and the refusal messages both administrations
 * raise. Customer and article keys are their codes with the blanks around them dropped, while
 * voucher books and price lists use their numbers. Each message quotes names through Quoted. A
 * name the user gave is trimmed first, while a stored form is quoted unchanged.
 */
#include "components/pedidos/AdministrationRows.h"

namespace order_service {

// Built by appending: GCC 12's optimiser warns wrongly (-Wrestrict) on "'" + std::string(...).
std::string AdministrationRows::Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted += text;
    quoted += '\'';
    return quoted;
}

// The blanks around the code are dropped but its letter case is kept, unlike Catalogue::CodeKey,
// so the find statement receives the letters as typed.
std::string AdministrationRows::KeyOf(const CustomerRow& row) {
    return StoreRows::TrimBlanks(row.code);
}

int64_t AdministrationRows::KeyOf(const VoucherBookRow& row) {
    return row.code;
}

int64_t AdministrationRows::KeyOf(const PriceListRow& row) {
    return row.code;
}

std::string AdministrationRows::KeyOf(const ArticleRow& row) {
    return StoreRows::TrimBlanks(row.code);
}

// The name comes as the user gave it and is trimmed here; the Exists and Taken messages quote the
// stored form unchanged.
Exception AdministrationRows::UnknownCompany(std::string_view name) {
    return Exception("La empresa " + Quoted(StoreRows::TrimBlanks(name)) + " no existe");
}

Exception AdministrationRows::CompanyExists(std::string_view stored) {
    return Exception("La empresa " + Quoted(stored) + " ya existe");
}

Exception AdministrationRows::CompanyNameTaken(std::string_view stored) {
    return Exception("Ya hay una empresa " + Quoted(stored));
}

Exception AdministrationRows::UnknownUser(std::string_view user, std::string_view company) {
    return Exception("El usuario " + Quoted(StoreRows::TrimBlanks(user)) +
                     " no existe en la empresa " + Quoted(StoreRows::TrimBlanks(company)));
}

Exception AdministrationRows::UserExists(std::string_view stored, std::string_view company) {
    return Exception("El usuario " + Quoted(stored) + " ya existe en la empresa " +
                     Quoted(StoreRows::TrimBlanks(company)));
}

Exception AdministrationRows::UserNameTaken(std::string_view stored, std::string_view company) {
    return Exception("Ya hay un usuario " + Quoted(stored) + " en la empresa " +
                     Quoted(StoreRows::TrimBlanks(company)));
}

// store is inserted as given, so any quotes around it come from the caller.
Exception AdministrationRows::OlderSchema(const std::string& store, int64_t version) {
    return Exception("El almacén de pedidos " + store + " es de la versión " +
                     std::to_string(version) + ": actualícelo con 'pedidos-admin schema'");
}

Exception AdministrationRows::NewerSchema(const std::string& store, int64_t version) {
    return Exception("El almacén de pedidos " + store +
                     " es de una versión más nueva del servicio (versión " +
                     std::to_string(version) + ")");
}

}  // namespace order_service
