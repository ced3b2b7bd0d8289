#include "components/pedidos/OrderIntake.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "base/QuotedInput.h"
#include "components/pedidos/Alongside.h"
#include "components/pedidos/FieldText.h"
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

namespace {

// The posted lines by order key (keys in order of first appearance), the lines without a key,
// and how many headers carry each key.
struct Grouped {
    std::unordered_map<int32_t, std::vector<const OrderLine*>> linesByKey;
    std::vector<int32_t> lineKeys;
    size_t keylessLines = 0;
    std::unordered_map<int32_t, int> headersByKey;
};

Grouped Group(const std::vector<OrderHeader>& headers, const std::vector<OrderLine>& lines) {
    Grouped g;
    for (const OrderLine& line : lines) {
        if (!line.key) {
            ++g.keylessLines;
            continue;
        }
        auto& group = g.linesByKey[*line.key];
        if (group.empty()) {
            g.lineKeys.push_back(*line.key);
        }
        group.push_back(&line);
    }
    for (const OrderHeader& header : headers) {
        if (header.key) {
            ++g.headersByKey[*header.key];
        }
    }
    return g;
}

// The orders whose texts no store may be given (OrderValidator::TextFailures), by their
// header's place, with what is wrong.
using TextRefusals = std::unordered_map<size_t, std::vector<std::string>>;

TextRefusals RefuseTexts(const std::vector<OrderHeader>& headers, const Grouped& grouped) {
    static const std::vector<const OrderLine*> kNoLines;
    TextRefusals refused;
    for (size_t i = 0; i < headers.size(); ++i) {
        const OrderHeader& header = headers[i];
        auto group = header.key ? grouped.linesByKey.find(*header.key) : grouped.linesByKey.end();
        std::vector<std::string> failures = OrderValidator::TextFailures(
            header, group == grouped.linesByKey.end() ? kNoLines : group->second);
        if (!failures.empty()) {
            refused.emplace(i, std::move(failures));
        }
    }
    return refused;
}

// The application's title as each order keeps it: as given when it is text a store takes,
// else shown with its control characters and invalid bytes escaped.
std::string StorableTitle(const std::string& title) {
    constexpr size_t kTitleSize = 255;
    if (!FieldText::Problem(title, kTitleSize, FieldText::Kind::Code)) {
        return title;
    }
    std::string quoted = QuotedInput(title);
    return quoted.substr(1, quoted.size() - 2);
}

// What the pass over the orders decided: an answer for each, the orders to store, and the
// answers that point at an order of this same submission.
struct Decisions {
    std::vector<OrderOutcome> outcomes;
    std::vector<PendingOrder> pending;
    std::vector<size_t> repeatedNow;
    bool anyRejected = false;
    int64_t nextNumber = 0;
};

// Answers every header in the order posted: refused for a missing or repeated key, "already
// entered" for a reference accepted before (here or earlier), else by the order rules; an
// accepted order takes the next number. Then the keys that have lines but no header, and the
// lines without a key.
// `d.pending` must have room for every header: `accepted` is called with its new size after
// each order is added to it, and another thread may read the orders added so far.
void Classify(const std::vector<OrderHeader>& headers, Grouped& grouped,
              const TextRefusals& textRefusals, OrderValidator& validator,
              const std::unordered_map<std::string, int64_t>& entered, Decisions& d,
              const std::function<void(size_t)>& accepted) {
    static const std::vector<const OrderLine*> kNoLines;
    d.outcomes.reserve(headers.size() + grouped.lineKeys.size() + 1);
    std::unordered_map<std::string, int64_t> acceptedNow;  // by reference key
    for (size_t index = 0; index < headers.size(); ++index) {
        const OrderHeader& header = headers[index];
        const auto badTexts = textRefusals.find(index);
        OrderOutcome& out = d.outcomes.emplace_back();
        out.key = header.key;
        out.reference = badTexts == textRefusals.end()
                            ? header.reference
                            : OrderValidator::ShownReference(header.reference);
        std::string referenceKey = Catalogue::CodeKey(header.reference);

        if (!header.key) {
            std::vector<std::string> failures{"Falta la clave del pedido (IdPedido)"};
            failures.insert(failures.end(), header.problems.begin(), header.problems.end());
            out.message = OrderIntake::JoinFailures(failures);
        } else if (grouped.headersByKey[*header.key] > 1) {
            out.message = "La clave de pedido " + std::to_string(*header.key) +
                          " está repetida en otro encabezado";
        } else if (badTexts != textRefusals.end()) {
            out.message = OrderIntake::JoinFailures(badTexts->second);
        } else if (auto now = acceptedNow.find(referenceKey);
                   !referenceKey.empty() && now != acceptedNow.end()) {
            out.status = OutcomeStatus::AlreadyEntered;
            out.orderNumber = now->second;
            out.message = "La referencia " + Quoted(header.reference) +
                          " está repetida en este envío: se ingresó una sola vez, con el número " +
                          std::to_string(now->second);
            d.repeatedNow.push_back(d.outcomes.size() - 1);
            continue;
        } else if (auto earlier = entered.find(referenceKey); earlier != entered.end()) {
            out.status = OutcomeStatus::AlreadyEntered;
            out.orderNumber = earlier->second;
            out.message = "El pedido con la referencia " + Quoted(header.reference) +
                          " ya estaba ingresado con el número " + std::to_string(earlier->second);
            continue;
        } else {
            auto group = grouped.linesByKey.find(*header.key);
            PricedOrder priced;
            std::vector<std::string> failures = validator.Check(
                header, group == grouped.linesByKey.end() ? kNoLines : group->second, priced);
            if (failures.empty()) {
                int64_t number = d.nextNumber++;
                out.status = OutcomeStatus::Accepted;
                out.orderNumber = number;
                out.message = "Pedido ingresado con el número " + std::to_string(number);
                acceptedNow.emplace(referenceKey, number);
                validator.Commit(priced);
                d.pending.push_back({d.outcomes.size() - 1, std::move(priced), number});
                accepted(d.pending.size());
                continue;
            }
            out.message = OrderIntake::JoinFailures(failures);
        }
        out.status = OutcomeStatus::Rejected;
        d.anyRejected = true;
    }

    for (int32_t key : grouped.lineKeys) {
        if (grouped.headersByKey.count(key)) {
            continue;
        }
        OrderOutcome& out = d.outcomes.emplace_back();
        out.key = key;
        out.message = "Hay renglones con la clave de pedido " + std::to_string(key) +
                      " pero ningún encabezado con esa clave";
        d.anyRejected = true;
    }
    if (grouped.keylessLines) {
        OrderOutcome& out = d.outcomes.emplace_back();
        out.message = "Hay " + std::to_string(grouped.keylessLines) +
                      (grouped.keylessLines == 1 ? " renglón" : " renglones") +
                      " sin clave de pedido";
        d.anyRejected = true;
    }
}

// All or nothing with a refused order: every order this submission would have entered is
// answered "not entered" instead.
void WithdrawAccepted(Decisions& d) {
    std::vector<size_t> withdrawn = d.repeatedNow;
    for (const PendingOrder& p : d.pending) {
        withdrawn.push_back(p.outcome);
    }
    for (size_t index : withdrawn) {
        OrderOutcome& out = d.outcomes[index];
        out.status = OutcomeStatus::NotEntered;
        out.orderNumber.reset();
        out.message =
            "No se ingresó: el envío se acepta completo o no se acepta, y tiene pedidos "
            "rechazados";
    }
}

// The orders decided on one thread, handed to the thread that stores them as they come: the
// first few at once, so the store starts early, then in runs that double, so a store that
// sends each run in a round trip of its own sends few.
class DecidedOrders {
  public:
    // After each order decided: `count` are ready.
    void Accepted(size_t count) {
        if (count >= next_) {
            next_ *= 2;
            Publish(count, false);
        }
    }
    // Every order is decided (`count` in all), or deciding failed.
    void Finish(size_t count) { Publish(count, true); }
    void Fail(std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        error_ = error;
        done_ = true;
        changed_.notify_one();
    }

    // Waits until more than `taken` are ready or all are; false once all are taken. Raises
    // what deciding raised.
    bool WaitBeyond(size_t taken, size_t* ready) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ready_ > taken || done_; });
        if (error_) {
            std::rethrow_exception(error_);
        }
        *ready = ready_;
        return ready_ > taken;
    }

  private:
    void Publish(size_t count, bool done) {
        std::lock_guard lock(mutex_);
        ready_ = count;
        done_ = done;
        changed_.notify_one();
    }

    size_t next_ = 64;  // touched by the deciding thread only
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t ready_ = 0;
    bool done_ = false;
    std::exception_ptr error_;
};

// Stores the orders as they are decided, then adds what each customer owes for them.
void StoreAsDecided(OrderStore& store, const Account& account, const PendingOrder* pending,
                    DecidedOrders& decided, const std::string& clientApp) {
    const std::string today = OrderStore::Today();
    std::unordered_map<int64_t, Money> owed;  // by customer: one update each, not one per order
    std::vector<NumberedOrder> run;
    size_t stored = 0;
    for (size_t ready = 0; decided.WaitBeyond(stored, &ready); stored = ready) {
        run.clear();
        for (const PendingOrder* p = pending + stored; p != pending + ready; ++p) {
            run.push_back({&p->priced, p->number});
            owed[p->priced.customer->id] += p->priced.total;
        }
        store.InsertOrders(account, run, clientApp, today);
    }
    for (const auto& [customer, amount] : owed) {
        store.AddToBalance(customer, amount);
    }
}

}  // namespace

std::vector<OrderOutcome> OrderIntake::Submit(const Account& account,
                                              const std::vector<OrderHeader>& headers,
                                              const std::vector<OrderLine>& lines,
                                              const SubmissionOptions& options,
                                              const AnswerWork& whileStoring) {
    Grouped grouped = Group(headers, lines);
    // Texts no store may be given refuse their own order here, so a store never fails the
    // whole submission on one of them.
    const TextRefusals textRefusals = RefuseTexts(headers, grouped);
    const std::string clientApp = StorableTitle(options.clientApp);

    std::unique_ptr<OrderStore::Submission> transaction = store_.BeginSubmission(account.companyId);
    Catalogue catalogue = store_.LoadCatalogue(account.companyId);
    OrderValidator validator(catalogue, options.switches);
    const int64_t nextNumber = store_.NextOrderNumber(account.companyId);
    // Every reference looked up at once: one round trip to a server, not one per order.
    std::vector<std::string> referenceKeys;
    referenceKeys.reserve(headers.size());
    for (size_t i = 0; i < headers.size(); ++i) {
        std::string key = Catalogue::CodeKey(headers[i].reference);
        if (!key.empty() && !textRefusals.count(i)) {
            referenceKeys.push_back(std::move(key));
        }
    }
    const std::unordered_map<std::string, int64_t> entered =
        store_.FindOrderNumbers(account.companyId, referenceKeys);

    // The orders are decided on a second thread and stored here as they come, then the answer
    // is written there while the rest is stored. All or nothing, nothing is stored before
    // every order is decided. The deciding thread touches nothing of the store's.
    Decisions decisions;
    decisions.nextNumber = nextNumber;
    decisions.pending.reserve(headers.size());
    const PendingOrder* pending = decisions.pending.data();
    DecidedOrders decided;
    std::exception_ptr answerError;
    std::atomic<bool> abandoned = false;
    std::future<void> deciding = StartAlongside([&] {
        try {
            Classify(headers, grouped, textRefusals, validator, entered, decisions,
                     [&](size_t count) {
                         if (options.acceptPartial) {
                             decided.Accepted(count);
                         }
                     });
            if (decisions.anyRejected && !options.acceptPartial) {
                // Nothing of this submission is written; the transaction rolls back on leaving.
                WithdrawAccepted(decisions);
            }
        } catch (...) {
            decided.Fail(std::current_exception());
            return;
        }
        decided.Finish(decisions.anyRejected && !options.acceptPartial ? 0
                                                                       : decisions.pending.size());
        try {
            if (whileStoring && !abandoned) {
                whileStoring(decisions.outcomes);
            }
        } catch (...) {
            answerError = std::current_exception();
        }
    });
    if (deciding.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) {
        deciding.get();  // no second thread: everything is decided and answered first
    }
    try {
        StoreAsDecided(store_, account, pending, decided, clientApp);
    } catch (...) {
        abandoned = true;
        throw;  // the future, leaving first, waits for the deciding thread
    }
    deciding.wait();
    if (!(decisions.anyRejected && !options.acceptPartial)) {
        if (!decisions.pending.empty()) {
            store_.SetNextOrderNumber(account.companyId, decisions.nextNumber);
        }
        transaction->Commit();
    }
    if (answerError) {
        std::rethrow_exception(answerError);
    }
    return std::move(decisions.outcomes);
}

}  // namespace order_service
