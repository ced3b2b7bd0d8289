#include "components/pedidos/OrderIntake.h"

#include <unordered_map>

#include "components/pedidos/OrderValidator.h"

namespace order_service {

namespace {

// Leaves room in the result's message field (1024 characters) for the closing count.
constexpr size_t kMessageLimit = 960;

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string CutUtf8(const std::string& text, size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end) + "…";
}

// An order that passed every check and waits for the transaction.
struct PendingOrder {
    size_t outcome;  // its row in the answer
    PricedOrder priced;
    int64_t number;
};

}  // namespace

std::string OrderIntake::JoinFailures(const std::vector<std::string>& failures) {
    std::string message;
    for (size_t i = 0; i < failures.size(); ++i) {
        std::string next = (i ? "; " : "") + failures[i];
        if (message.size() + next.size() > kMessageLimit) {
            if (i == 0) {
                return CutUtf8(failures[0], kMessageLimit);
            }
            size_t rest = failures.size() - i;
            return message + " (y " + std::to_string(rest) +
                   (rest == 1 ? " problema" : " problemas") + " más)";
        }
        message += next;
    }
    return message;
}

std::vector<OrderOutcome> OrderIntake::Submit(const Account& account,
                                              const std::vector<OrderHeader>& headers,
                                              const std::vector<OrderLine>& lines,
                                              const SubmissionOptions& options) {
    std::unordered_map<int32_t, std::vector<const OrderLine*>> linesByKey;
    std::vector<int32_t> lineKeys;  // in order of first appearance
    size_t keylessLines = 0;
    for (const OrderLine& line : lines) {
        if (!line.key) {
            ++keylessLines;
            continue;
        }
        auto& group = linesByKey[*line.key];
        if (group.empty()) {
            lineKeys.push_back(*line.key);
        }
        group.push_back(&line);
    }
    std::unordered_map<int32_t, int> headersByKey;
    for (const OrderHeader& header : headers) {
        if (header.key) {
            ++headersByKey[*header.key];
        }
    }

    std::unique_ptr<OrderStore::Submission> transaction = store_.BeginSubmission(account.companyId);
    Catalogue catalogue = store_.LoadCatalogue(account.companyId);
    OrderValidator validator(catalogue, options.switches);
    int64_t nextNumber = store_.NextOrderNumber(account.companyId);
    // Every reference looked up at once: one round trip to a server, not one per order.
    std::vector<std::string> referenceKeys;
    referenceKeys.reserve(headers.size());
    for (const OrderHeader& header : headers) {
        if (std::string key = Catalogue::CodeKey(header.reference); !key.empty()) {
            referenceKeys.push_back(std::move(key));
        }
    }
    const std::unordered_map<std::string, int64_t> entered =
        store_.FindOrderNumbers(account.companyId, referenceKeys);

    std::vector<OrderOutcome> outcomes;
    outcomes.reserve(headers.size() + lineKeys.size() + 1);
    std::vector<PendingOrder> pending;
    std::unordered_map<std::string, int64_t> acceptedNow;  // by reference key
    std::vector<size_t> repeatedNow;  // answers that point at an order of this submission
    bool anyRejected = false;
    static const std::vector<const OrderLine*> kNoLines;

    for (const OrderHeader& header : headers) {
        OrderOutcome& out = outcomes.emplace_back();
        out.key = header.key;
        out.reference = header.reference;
        std::string referenceKey = Catalogue::CodeKey(header.reference);

        if (!header.key) {
            std::vector<std::string> failures{"Falta la clave del pedido (IdPedido)"};
            failures.insert(failures.end(), header.problems.begin(), header.problems.end());
            out.message = JoinFailures(failures);
        } else if (headersByKey[*header.key] > 1) {
            out.message = "La clave de pedido " + std::to_string(*header.key) +
                          " está repetida en otro encabezado";
        } else if (auto now = acceptedNow.find(referenceKey);
                   !referenceKey.empty() && now != acceptedNow.end()) {
            out.status = OutcomeStatus::AlreadyEntered;
            out.orderNumber = now->second;
            out.message = "La referencia " + Quoted(header.reference) +
                          " está repetida en este envío: se ingresó una sola vez, con el número " +
                          std::to_string(now->second);
            repeatedNow.push_back(outcomes.size() - 1);
            continue;
        } else if (auto earlier = entered.find(referenceKey); earlier != entered.end()) {
            out.status = OutcomeStatus::AlreadyEntered;
            out.orderNumber = earlier->second;
            out.message = "El pedido con la referencia " + Quoted(header.reference) +
                          " ya estaba ingresado con el número " + std::to_string(earlier->second);
            continue;
        } else {
            auto group = linesByKey.find(*header.key);
            PricedOrder priced;
            std::vector<std::string> failures = validator.Check(
                header, group == linesByKey.end() ? kNoLines : group->second, priced);
            if (failures.empty()) {
                int64_t number = nextNumber++;
                out.status = OutcomeStatus::Accepted;
                out.orderNumber = number;
                out.message = "Pedido ingresado con el número " + std::to_string(number);
                acceptedNow.emplace(referenceKey, number);
                validator.Commit(priced);
                pending.push_back({outcomes.size() - 1, std::move(priced), number});
                continue;
            }
            out.message = JoinFailures(failures);
        }
        out.status = OutcomeStatus::Rejected;
        anyRejected = true;
    }

    for (int32_t key : lineKeys) {
        if (headersByKey.count(key)) {
            continue;
        }
        OrderOutcome& out = outcomes.emplace_back();
        out.key = key;
        out.message = "Hay renglones con la clave de pedido " + std::to_string(key) +
                      " pero ningún encabezado con esa clave";
        anyRejected = true;
    }
    if (keylessLines) {
        OrderOutcome& out = outcomes.emplace_back();
        out.message = "Hay " + std::to_string(keylessLines) +
                      (keylessLines == 1 ? " renglón" : " renglones") + " sin clave de pedido";
        anyRejected = true;
    }

    if (anyRejected && !options.acceptPartial) {
        // Nothing of this submission is written; the transaction rolls back on leaving.
        for (const PendingOrder& p : pending) {
            repeatedNow.push_back(p.outcome);
        }
        for (size_t index : repeatedNow) {
            OrderOutcome& out = outcomes[index];
            out.status = OutcomeStatus::NotEntered;
            out.orderNumber.reset();
            out.message =
                "No se ingresó: el envío se acepta completo o no se acepta, y tiene pedidos "
                "rechazados";
        }
        return outcomes;
    }

    std::unordered_map<int64_t, Money> owed;  // by customer: one update each, not one per order
    std::vector<NumberedOrder> accepted;
    accepted.reserve(pending.size());
    for (const PendingOrder& p : pending) {
        accepted.push_back({&p.priced, p.number});
        owed[p.priced.customer->id] += p.priced.total;
    }
    store_.InsertOrders(account, accepted, options.clientApp, OrderStore::Today());
    for (const auto& [customer, amount] : owed) {
        store_.AddToBalance(customer, amount);
    }
    if (!pending.empty()) {
        store_.SetNextOrderNumber(account.companyId, nextNumber);
    }
    transaction->Commit();
    return outcomes;
}

}  // namespace order_service
