/*
 * Records on the order web server each request change that the dispatch server reports, and runs
 * the follow-ups only once that post is confirmed. A handler reads its fields with the
 * DispatchRead readers, builds form items starting from head, and hands them to post, which sends
 * them through the injected Poster and judges the reply. A confirmed post leads to the list
 * reload, sounds, alerts and acknowledgement lines through the seams; an unconfirmed post ends the
 * handler. Customer unlinking and the local address update run before the post, whatever its
 * outcome. The session can be replaced with setSession and is read at each post.
 */
#include "dispatch/dispatch_writebacks.h"

#include "customers/customer_table.h"

#include "dispatch/dispatch_log.h"
#include "dispatch/dispatch_messages.h"
#include "dispatch/dispatch_readers.h"
#include "core/numbers.h"
#include "core/local_tables.h"
#include "core/local_query.h"
#include "core/logs.h"

#include <exception>

namespace R = DispatchRead;
using web::FormItem;
using web::FormItems;

namespace {

const QString kRequestTitle = QStringLiteral("배달요청");
// Display time, in milliseconds, passed with every server alert here.
constexpr int kAlertMs = 1500;

// Form items are named by number, so Item(5, "1") becomes param5 with the value "1".
FormItem Item(int n, const QString &value) { return {QStringLiteral("param%1").arg(n), value}; }

// Rows at a status above 0 were already written back as accepted.
bool StatusAboveZero(const OpenRequestRow &row) {
    // A status that does not read as a number counts as not above zero.
    const std::optional<int> status = TryToInt(row.status);
    return status && *status > 0;
}

} // namespace

std::optional<QString> PaymentChangeNotice(const QString &rowType, const QString &doorType,
                                           const QString &amountShown) {
    struct Change {
        const char *row, *door;
        QString text;
    };
    // Only these six pairs count as changes. A pair of the same kind, such as "01" with "K", or
    // any other code, gives nothing.
    static const Change changes[] = {
        {"01", "C", QStringLiteral(" 원] 현금에서 카드결제로 변경되었습니다.")},
        {"01", "A", QStringLiteral(" 원] 현금에서 선결제로 변경되었습니다.")},
        {"02", "K", QStringLiteral(" 원] 카드에서 현금결제로 변경되었습니다.")},
        {"02", "A", QStringLiteral(" 원] 카드에서 선결제로 변경되었습니다.")},
        {"03", "K", QStringLiteral(" 원] 선결제에서 현금결제로 변경되었습니다.")},
        {"03", "C", QStringLiteral(" 원] 선결제에서 카드결제로 변경되었습니다.")},
    };
    const QString row = rowType.trimmed(), door = doorType.trimmed();
    for (const Change &c : changes)
        if (row == QLatin1String(c.row) && door == QLatin1String(c.door))
            return QStringLiteral("[주문금액:") + amountShown + c.text;
    return std::nullopt;
}

DispatchWriteBackRunner::DispatchWriteBackRunner(WriteBackSession session, Poster poster, LineSender send,
                                                 WriteBackList &list, WriteBackSounds &sounds,
                                                 WriteBackAlerts &alerts, LocalTables *db)
    : session_(std::move(session)), poster_(std::move(poster)), send_(std::move(send)), list_(list),
      sounds_(sounds), alerts_(alerts), db_(db) {}

DispatchWriteBackRunner::Poster DispatchWriteBackRunner::posterFor(web::WebClient &client) {
    // The lambda holds only a reference to the client, so the client must outlive every post.
    return [&client](web::WebRequest request) { return client.post(std::move(request)); };
}

FormItems DispatchWriteBackRunner::head(const QString &saleno) const {
    // Param2 is left out. cardRecord builds its own item list instead of using this head.
    return {Item(1, session_.storeid), Item(3, saleno), Item(4, session_.centerid)};
}

QCoro::Task<bool> DispatchWriteBackRunner::post(web::Action which, FormItems ownItems, bool anyRecords) {
    web::WebRequest request;
    request.action = web::ActionOf(which);
    const QString action = request.action.key1;
    request.items = std::move(ownItems);
    // A form-post failure must stay silent here: no error box for a write-back.
    request.onError = [action](const QString &text, int) {
        WriteInfoLog(QStringLiteral("WriteBack: %1 %2").arg(action, text));
    };
    try {
        const web::WebResult result = co_await poster_(std::move(request));
        // A failed request, or one without a reply, counts as unconfirmed.
        if (!result.ok || !result.reply) {
            qCInfo(lcDispatch) << "write-back" << action << "failed:" << result.errorText;
            co_return false;
        }
        bool confirmed = false;
        // Without anyRecords, the common reply check decides. With it, results must be "1" and the
        // records count must read as a number above zero, so a missing count fails.
        if (!anyRecords) {
            confirmed = web::JudgeCommon(*result.reply);
        } else {
            const std::optional<int> records = web::RecordsCount(*result.reply);
            confirmed = result.reply->textOr(QStringLiteral("results"), QString()).trimmed() == QLatin1String("1")
                && records && *records > 0;
        }
        if (!confirmed)
            qCInfo(lcDispatch) << "write-back" << action << "not confirmed by the order server";
        co_return confirmed;
    } catch (const std::exception &e) {
        WriteInfoLog(QStringLiteral("WriteBack: %1 %2").arg(action, QString::fromUtf8(e.what())));
        co_return false;
    }
}

void DispatchWriteBackRunner::unlinkCustomer(const QString &saleno, const QString &tag) {
    if (!db_)
        return;
    UnlinkCustomerSale(*db_, saleno, tag);
}

void DispatchWriteBackRunner::sendLine(const QString &line) {
    // The link logs a line it could not hand over; the dispatch server reports again.
    if (!send_ || !send_(line))
        qCInfo(lcDispatch) << "acknowledgement not sent:" << line.left(line.indexOf(QLatin1Char('|')));
}

std::optional<OpenRequestRow> DispatchWriteBackRunner::findRow(const QString &saleno) const {
    const QString wanted = saleno.trimmed();
    // Sale numbers are compared trimmed on both sides, and the first matching row wins.
    for (const OpenRequestRow &row : list_.openRequests())
        if (row.saleno.trimmed() == wanted)
            return row;
    return std::nullopt;
}

// --- the single actions ----------------------------------------------------------------

QCoro::Task<bool> DispatchWriteBackRunner::sendSuccess(QString saleno) {
    FormItems items = head(saleno) << Item(5, QStringLiteral("1"));
    // On confirmation the list is reloaded before the order sound plays; an unconfirmed post skips
    // both.
    const bool confirmed = co_await post(web::Action::SendSuccess, items);
    if (!confirmed)
        co_return false;
    co_await list_.LoadDeliveryList(saleno);
    sounds_.PlayEventSound(QStringLiteral("delivery_order"));
    co_return true;
}

QCoro::Task<bool> DispatchWriteBackRunner::deliveryCancel(QString saleno) {
    // The customer is unlinked before the post, so an unconfirmed cancellation still leaves the
    // customer unlinked.
    unlinkCustomer(saleno, QStringLiteral("SendCancel:"));
    FormItems items = head(saleno);
    const bool confirmed = co_await post(web::Action::DeliveryCancel, items);
    if (!confirmed)
        co_return false;
    co_await list_.LoadDeliveryList(saleno);
    // The acknowledgement goes out only after the reload has finished.
    sendLine(DispatchMessages::CancellationAck(session_.storeid, saleno));
    co_return true;
}

QCoro::Task<bool> DispatchWriteBackRunner::deliveryFault(QString saleno, bool withAlert) {
    // Without the alert, neither the unlink nor the alert happens; only the post and the reload
    // run.
    if (withAlert)
        unlinkCustomer(saleno, QStringLiteral("SendCancel:"));
    FormItems items = head(saleno);
    const bool confirmed = co_await post(web::Action::DeliveryFault, items);
    if (!confirmed)
        co_return false;
    co_await list_.LoadDeliveryList(saleno);
    if (withAlert)
        alerts_.showServerAlert(kRequestTitle, QStringLiteral("배달대행요청이 실패하였습니다."), kAlertMs);
    co_return true;
}

QCoro::Task<bool> DispatchWriteBackRunner::doubleSaleno(QString saleno) {
    FormItems items = head(saleno);
    const bool confirmed = co_await post(web::Action::DoubleSaleno, items);
    if (!confirmed)
        co_return false;
    co_await list_.LoadDeliveryList(saleno);
    alerts_.showServerAlert(kRequestTitle, QStringLiteral("동일한 전표번호가 존재합니다."), kAlertMs);
    co_return true;
}

// --- the received codes ----------------------------------------------------------------

QCoro::Task<> DispatchWriteBackRunner::dispatchAnswer(const QStringList &fields) {
    const R::DispatchAnswer a = R::ReadDispatchAnswer(fields);
    // A cancellation in field 3 is decided first. If field 2 also says "no", nothing is done;
    // otherwise the request is cancelled. A plain "no" in field 2 is handled as a fault, with the
    // alert.
    if (a.cancellation) {
        if (!a.failed)
            co_await deliveryCancel(a.saleno);
        co_return;
    }
    if (a.failed) {
        co_await deliveryFault(a.saleno, true);
        co_return;
    }
    const QString wanted = a.saleno.trimmed();
    // A row with this sale number and a status above zero was already accepted, so a repeated
    // answer posts nothing.
    for (const OpenRequestRow &row : list_.openRequests())
        if (row.saleno.trimmed() == wanted && StatusAboveZero(row))
            co_return;
    co_await sendSuccess(a.saleno);
}

QCoro::Task<> DispatchWriteBackRunner::duplicateAnswer(const QStringList &fields) {
    const R::DuplicateAnswer a = R::ReadDuplicateAnswer(fields);
    if (a.duplicate)
        co_await doubleSaleno(a.saleno);
}

QCoro::Task<> DispatchWriteBackRunner::denied(const QString &salenoRef) {
    // The coroutine keeps its own copy, because a reference parameter still points at the caller's
    // string after the first suspension.
    const QString saleno = salenoRef;
    unlinkCustomer(saleno, QStringLiteral("SendCancel:"));
    FormItems items = head(saleno);
    const bool confirmed = co_await post(web::Action::DeliveryDeny, items);
    if (!confirmed)
        co_return;
    // Here the acknowledgement, sound and alert come before the reload, unlike in the other
    // handlers.
    sendLine(DispatchMessages::DenialAck(session_.storeid, saleno));
    sounds_.PlayEventSound(QStringLiteral("delivery_deny"));
    alerts_.showServerAlert(kRequestTitle, QStringLiteral("대행업무를 수행할 수 없습니다.\r업소에서 처리바랍니다."),
                            kAlertMs);
    co_await list_.LoadDeliveryList(saleno);
}

QCoro::Task<> DispatchWriteBackRunner::timeChanged(const QString &salenoRef, const QString &newTimeRef) {
    const QString saleno = salenoRef, newTime = newTimeRef;
    // The new time is posted as param22, next to the head.
    FormItems items = head(saleno) << Item(22, newTime);
    const bool confirmed = co_await post(web::Action::CallTimeEdit, items);
    if (confirmed)
        co_await list_.LoadDeliveryList(saleno);
}

QCoro::Task<> DispatchWriteBackRunner::riderAssigned(const QStringList &fields) {
    const R::RiderAssigned r = R::ReadRiderAssigned(fields);
    FormItems items = head(r.saleno) << Item(21, r.riderPhone) << Item(22, r.riderField);
    const bool confirmed = co_await post(web::Action::SawonSave, items);
    if (!confirmed)
        co_return;
    co_await list_.LoadDeliveryList(r.saleno);
    // The completion sound needs a rider phone longer than nine characters. An 11-character number
    // plays it; an empty field does not.
    if (r.riderPhone.size() > 9)
        sounds_.PlayEventSound(QStringLiteral("officeman_complete"));
}

QCoro::Task<> DispatchWriteBackRunner::deliveryStarted(const QStringList &fields) {
    const R::DeliveryStarted s = R::ReadDeliveryStarted(fields);
    FormItems items = head(s.saleno) << Item(22, s.state);
    const bool confirmed = co_await post(web::Action::DeliveryStart, items);
    if (!confirmed)
        co_return;
    co_await list_.LoadDeliveryList(s.saleno);
    // State "1" means the rider has set off; other states are recorded without a sound.
    if (s.state == QLatin1String("1"))
        sounds_.PlayEventSound(QStringLiteral("officeman_start"));
}

QCoro::Task<> DispatchWriteBackRunner::delivered(const DispatchLine &lineRef) {
    // The whole received line is copied before any suspension. It is posted as param11, beside the
    // code as param6 and param5 "6".
    const QString text = lineRef.text;
    const R::Delivered d = R::ReadDelivered(lineRef.fields);
    unlinkCustomer(d.saleno, QStringLiteral("TD3071:"));
    const FormItems items = head(d.saleno) << Item(5, QStringLiteral("6")) << Item(6, d.code) << Item(11, text);
    const bool confirmed = co_await post(web::Action::DeliverySuccess, items);
    if (!confirmed)
        co_return;
    // The acknowledgement echoes the received code, so TD3071 and TD3072 are each answered under
    // their own code.
    sendLine(DispatchMessages::CompletionAck(d.code, session_.storeid, d.saleno));
    std::optional<QString> notice;
    // The row is looked up before the reload. The notice therefore compares the payment type the
    // list held before delivery with the type reported at the door. The delivery sound also plays
    // only when the row is found.
    if (const std::optional<OpenRequestRow> row = findRow(d.saleno)) {
        notice = PaymentChangeNotice(row->paymentType, d.paymentType, row->amount);
        sounds_.PlayEventSound(QStringLiteral("delivery_complete"));
    }
    co_await list_.LoadDeliveryList(d.saleno);
    // Any notice goes to the message box only after the reload, under code TD1070 with flag "0".
    if (notice)
        list_.ShowIncomingMessage(QStringLiteral("TD1070"), *notice, QStringLiteral("0"));
}

QCoro::Task<> DispatchWriteBackRunner::cardRecord(const QStringList &fields) {
    const R::CardRecord c = R::ReadCardRecord(fields);
    const QString storeid = session_.storeid.trimmed();
    // Field 2 goes to param3, 3 to param6, 5 to param7, 6 to param8, 4 to param9 and 7 to param10,
    // all trimmed, as are the store and centre. readable and beforeLogging are not consulted here.
    const FormItems items{Item(1, storeid),          Item(3, c.f2.trimmed()), Item(4, session_.centerid.trimmed()),
                          Item(6, c.f3.trimmed()),   Item(7, c.f5.trimmed()), Item(8, c.f6.trimmed()),
                          Item(9, c.f4.trimmed()),   Item(10, c.f7.trimmed())};
    const bool confirmed = co_await post(web::Action::DeliveryCardLog2, items);
    if (confirmed)
        sendLine(DispatchMessages::CardRecordAck(session_.storeid, c.f2, c.f3));
}

QCoro::Task<> DispatchWriteBackRunner::addressCorrected(const QStringList &fields) {
    const R::AddressCorrection a = R::ReadAddressCorrection(fields);
    // customerNumber gives "0" when the row is missing or has no number, and that skips the local
    // update.
    const QString customer = list_.customerNumber(a.saleno);
    const std::optional<int> number = TryToInt(customer);
    // The local address is written before the post and stays written even if the post is not
    // confirmed.
    if (db_ && number && *number > 0) {
        UpdateCustomerAddress(*db_, *number, a.saleno, a.addr1, a.addr2, a.addr3);
    }
    const FormItems items = head(a.saleno) << Item(11, a.addr1) << Item(12, a.addr2) << Item(13, a.addr3)
                                           << Item(14, a.fourth);
    // Only this post passes anyRecords, so any records count above zero confirms it.
    const bool confirmed = co_await post(web::Action::SawonAddrEdit, items, true);
    if (confirmed)
        co_await list_.LoadDeliveryList(a.saleno);
}
