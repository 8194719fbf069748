#include "dispatch/dispatch_messages.h"

#include "core/wire_text.h"
#include "core/numbers.h"

namespace {

const QString kSep = QStringLiteral("|");

// A value never carries a line end onto the wire: CR and LF become blanks.
QString flatten(const QString &text) {
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// The memo travels as typed (blanks kept), only without the field separators.
QString memoField(const QString &text) { return StripFieldSeparators(flatten(text), QStringLiteral("x")); }

QString line(const QString &code, const QStringList &fields) {
    return DispatchMessages::joinLine(QStringList{code} + fields);
}

} // namespace

namespace DispatchMessages {

QString textField(const QString &text, const QString &placeholder) {
    return StripFieldSeparators(flatten(text).trimmed(), placeholder);
}

QString numberField(const QString &text) { return DigitsOrDefault(flatten(text), QStringLiteral("0")); }

QString idField(const QString &text) { return StripFieldSeparators(flatten(text), QString()); }

QString messageText(const QString &text) { return StripProtocolChars(flatten(text).trimmed()).trimmed(); }

QString joinLine(const QStringList &fields) { return fields.join(kSep) + QLatin1Char('\n'); }

QString conn(const QString &storeid, const QString &terminalid) {
    return line(QStringLiteral("CONN"), {idField(storeid), idField(terminalid)});
}

QString balanceRequest(const QString &storeid) {
    return line(QStringLiteral("TD1090"), {idField(storeid)});
}

QString overdueReport(const QString &storeid, const QString &saleno) {
    return line(QStringLiteral("TD4001"), {idField(storeid), idField(saleno.trimmed())});
}

QString urgeRequest(const QString &storeid, const QString &saleno) {
    return line(QStringLiteral("TD4002"), {idField(storeid), idField(saleno.trimmed())});
}

QString serverTimeRequest(const QString &storeid) {
    return line(QStringLiteral("TD3000"), {idField(storeid)});
}

QString addressRequest(const QString &storeid, const QString &terminalid, const QString &addr1,
                       const QString &addr2, const QString &addr3) {
    return line(QStringLiteral("TD1006"), {idField(storeid), idField(terminalid), textField(addr1),
                                           textField(addr2), textField(addr3),
                                           QStringLiteral("quenby")});
}

QString feeRequest(const FeeRequest &r) {
    const QString x = textField(r.x, QStringLiteral("0"));
    const QString y = textField(r.y, QStringLiteral("0"));
    const bool located = r.x.trimmed().size() >= 5 && r.y.trimmed().size() >= 5;
    const QString distance =
        located ? NumberOrDefault(flatten(r.distance), QStringLiteral("0")) : QStringLiteral("0");
    return line(QStringLiteral("TD7004"),
                {idField(r.storeid), r.now.toString(QStringLiteral("yyMMddHHmmss")),
                 numberField(r.amount), distance, r.arrival.toString(QStringLiteral("HH:mm")),
                 textField(r.addr1), textField(r.addr2), textField(r.addr3), x, y,
                 idField(r.terminalid)});
}

QString precheck(const QString &storeid, const QString &saleno, const QString &addr1,
                 const QString &addr2, const QString &addr3, const QString &x, const QString &y) {
    QString number = idField(saleno).trimmed();
    if (number.isEmpty())
        number = QStringLiteral(" ");
    return line(QStringLiteral("TD1000"),
                {idField(storeid), number, textField(addr1), textField(addr2), textField(addr3),
                 textField(x, QStringLiteral("0")), textField(y, QStringLiteral("0"))});
}

QString dispatchOrder(const DispatchStoreInfo &store, const DispatchOrderFields &o) {
    const QString kind = o.cancellation ? QStringLiteral("4") : QStringLiteral("1");
    const QString note = o.cancellation ? QStringLiteral(">> 주문취소 <<") : memoField(o.memo);
    return line(QStringLiteral("TD1010"),
                {
                    idField(store.identity.storeid),                            // 1
                    idField(o.saleno),                                 // 2
                    idField(o.requestStamp),                           // 3
                    textField(store.profile.company),                          // 4
                    textField(store.profile.tel1),                             // 5
                    textField(store.profile.addr1),                            // 6
                    textField(store.profile.addr2),                            // 7
                    textField(store.profile.addr3),                            // 8
                    idField(store.identity.terminalid),                         // 9
                    kind,                                              // 10
                    kind,                                              // 11
                    note,                                              // 12
                    QStringLiteral("77"),                              // 13
                    QStringLiteral("3"),                               // 14
                    numberField(o.amount),                             // 15
                    textField(o.paymentType, QStringLiteral("01")),    // 16
                    memoField(o.memo),                                 // 17
                    idField(o.arrival),                                // 18
                    o.cancellation ? QStringLiteral("0") : numberField(o.fee), // 19
                    textField(o.safeNumber, QStringLiteral("0")),      // 20
                    textField(o.addr1),                                // 21
                    textField(o.addr2),                                // 22
                    textField(o.addr3),                                // 23
                    numberField(o.distance),                           // 24
                    numberField(store.profile.position.x),                        // 25
                    numberField(store.profile.position.y),                        // 26
                    numberField(o.x),                                  // 27
                    numberField(o.y),                                  // 28
                    textField(o.roadName),                             // 29
                    textField(o.buildingNo),                           // 30
                });
}

QString requestStampForListRow(const QString &stored, const QDateTime &now) {
    if (stored.size() >= 15)
        return stored;
    const QDate business = now.time().hour() < 5 ? now.date().addDays(-1) : now.date();
    return business.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
           + now.toString(QStringLiteral("HH:mm"));
}

QString agencyMessage(const QString &storeid, const QString &text) {
    const QString cleaned = messageText(text);
    if (cleaned.isEmpty())
        return {};
    return line(QStringLiteral("TD2001"), {idField(storeid), cleaned});
}

QString riderMessage(const QString &storeid, const QString &riderPhone, const QString &text) {
    const QString cleaned = messageText(text);
    const QString phone = idField(riderPhone).trimmed();
    if (cleaned.isEmpty() || phone.isEmpty())
        return {};
    return line(QStringLiteral("TD1003"), {idField(storeid), phone, cleaned});
}

QString riderMessageAck(const QString &storeid, const QString &riderPhone) {
    return line(QStringLiteral("TPHONE002_2"), {idField(storeid), idField(riderPhone.trimmed())});
}

QString cancellationAck(const QString &storeid, const QString &saleno) {
    return line(QStringLiteral("TD1070"), {idField(storeid), idField(saleno)});
}

QString denialAck(const QString &storeid, const QString &saleno) {
    return line(QStringLiteral("TD1050"), {idField(storeid), idField(saleno)});
}

QString completionAck(const QString &code, const QString &storeid, const QString &saleno) {
    return line(idField(code), {idField(storeid), idField(saleno)});
}

QString cardRecordAck(const QString &storeid, const QString &field2, const QString &field3) {
    return line(QStringLiteral("TD3073"), {idField(storeid), idField(field2), idField(field3)});
}

} // namespace DispatchMessages
