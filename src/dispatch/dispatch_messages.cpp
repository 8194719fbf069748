/*
 * Builds each outgoing dispatch line from a code and cleaned fields. Every builder cleans each
 * value with the field function for its kind, then Line puts the code first and JoinLine joins
 * with "|" and adds the single LF that ends the line. Flatten runs inside every cleaner, so no
 * value can carry a line break onto the wire and split one line into two.
 */
#include "dispatch/dispatch_messages.h"

#include "core/wire_text.h"
#include "core/numbers.h"

namespace {

const QString kSep = QStringLiteral("|");

// A value never carries a line end onto the wire: CR and LF become blanks.
QString Flatten(const QString &text) {
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// The memo travels as typed (blanks kept), only without the field separators.
QString MemoField(const QString &text) { return StripFieldSeparators(Flatten(text), QStringLiteral("x")); }

QString Line(const QString &code, const QStringList &fields) {
    return DispatchMessages::JoinLine(QStringList{code} + fields);
}

} // namespace

namespace DispatchMessages {

QString TextField(const QString &text, const QString &placeholder) {
    // Trimming comes before stripping, so a text of only blanks becomes the placeholder: "  "
    // gives "x" by default, or "0" where the caller passes "0", as for coordinates.
    return StripFieldSeparators(Flatten(text).trimmed(), placeholder);
}

QString NumberField(const QString &text) { return DigitsOrDefault(Flatten(text), QStringLiteral("0")); }

QString IdField(const QString &text) { return StripFieldSeparators(Flatten(text), QString()); }

// The second trim removes blanks that stripping exposes: "# hi" trims to itself, loses "#" to
// become " hi", and ends as "hi".
QString MessageText(const QString &text) { return StripProtocolChars(Flatten(text).trimmed()).trimmed(); }

// For example {"TD1090", "S1"} gives "TD1090|S1\n"; an empty field still keeps its place as two
// adjacent separators.
QString JoinLine(const QStringList &fields) { return fields.join(kSep) + QLatin1Char('\n'); }

QString Conn(const QString &storeid, const QString &terminalid) {
    return Line(QStringLiteral("CONN"), {IdField(storeid), IdField(terminalid)});
}

QString BalanceRequest(const QString &storeid) {
    return Line(QStringLiteral("TD1090"), {IdField(storeid)});
}

QString OverdueReport(const QString &storeid, const QString &saleno) {
    return Line(QStringLiteral("TD4001"), {IdField(storeid), IdField(saleno.trimmed())});
}

QString UrgeRequest(const QString &storeid, const QString &saleno) {
    return Line(QStringLiteral("TD4002"), {IdField(storeid), IdField(saleno.trimmed())});
}

QString ServerTimeRequest(const QString &storeid) {
    return Line(QStringLiteral("TD3000"), {IdField(storeid)});
}

QString AddressRequest(const QString &storeid, const QString &terminalid, const QString &addr1,
                       const QString &addr2, const QString &addr3) {
    return Line(QStringLiteral("TD1006"), {IdField(storeid), IdField(terminalid), TextField(addr1),
                                           TextField(addr2), TextField(addr3),
                                           QStringLiteral("quenby")});
}

QString FeeRequestLine(const FeeRequest &r) {
    const QString x = TextField(r.x, QStringLiteral("0"));
    const QString y = TextField(r.y, QStringLiteral("0"));
    // Checked on the raw values before cleaning: x "12345" with y "678" counts as not located, and
    // the distance goes out as "0" whatever the request held.
    const bool located = r.x.trimmed().size() >= 5 && r.y.trimmed().size() >= 5;
    const QString distance =
        located ? NumberOrDefault(Flatten(r.distance), QStringLiteral("0")) : QStringLiteral("0");
    return Line(QStringLiteral("TD7004"),
                {IdField(r.storeid), r.now.toString(QStringLiteral("yyMMddHHmmss")),
                 NumberField(r.amount), distance, r.arrival.toString(QStringLiteral("HH:mm")),
                 TextField(r.addr1), TextField(r.addr2), TextField(r.addr3), x, y,
                 IdField(r.terminalid)});
}

QString Precheck(const QString &storeid, const QString &saleno, const QString &addr1,
                 const QString &addr2, const QString &addr3, const QString &x, const QString &y) {
    // A sale number of only blanks keeps its blanks through IdField, trims to empty and is sent as
    // one blank.
    QString number = IdField(saleno).trimmed();
    if (number.isEmpty())
        number = QStringLiteral(" ");
    return Line(QStringLiteral("TD1000"),
                {IdField(storeid), number, TextField(addr1), TextField(addr2), TextField(addr3),
                 TextField(x, QStringLiteral("0")), TextField(y, QStringLiteral("0"))});
}

QString DispatchOrder(const DispatchStoreInfo &store, const DispatchOrderFields &o) {
    // The same kind value fills fields 10 and 11, "4" for a cancellation and "1" otherwise; a
    // cancellation also puts a fixed text in place of the note of field 12, while field 17 carries
    // the memo in both cases.
    const QString kind = o.cancellation ? QStringLiteral("4") : QStringLiteral("1");
    const QString note = o.cancellation ? QStringLiteral(">> 주문취소 <<") : MemoField(o.memo);
    // The numbers beside the values count fields after the code, so the line holds 31 fields; the
    // store's position fills 25 and 26 and the customer's fills 27 and 28.
    return Line(QStringLiteral("TD1010"),
                {
                    IdField(store.identity.storeid),                            // 1
                    IdField(o.saleno),                                 // 2
                    IdField(o.requestStamp),                           // 3
                    TextField(store.profile.company),                          // 4
                    TextField(store.profile.tel1),                             // 5
                    TextField(store.profile.addr1),                            // 6
                    TextField(store.profile.addr2),                            // 7
                    TextField(store.profile.addr3),                            // 8
                    IdField(store.identity.terminalid),                         // 9
                    kind,                                              // 10
                    kind,                                              // 11
                    note,                                              // 12
                    QStringLiteral("77"),                              // 13
                    QStringLiteral("3"),                               // 14
                    NumberField(o.amount),                             // 15
                    TextField(o.paymentType, QStringLiteral("01")),    // 16
                    MemoField(o.memo),                                 // 17
                    IdField(o.arrival),                                // 18
                    o.cancellation ? QStringLiteral("0") : NumberField(o.fee), // 19
                    TextField(o.safeNumber, QStringLiteral("0")),      // 20
                    TextField(o.addr1),                                // 21
                    TextField(o.addr2),                                // 22
                    TextField(o.addr3),                                // 23
                    NumberField(o.distance),                           // 24
                    NumberField(store.profile.position.x),                        // 25
                    NumberField(store.profile.position.y),                        // 26
                    NumberField(o.x),                                  // 27
                    NumberField(o.y),                                  // 28
                    TextField(o.roadName),                             // 29
                    TextField(o.buildingNo),                           // 30
                });
}

QString RequestStampForListRow(const QString &stored, const QDateTime &now) {
    // A stored stamp of 15 or more characters is returned unchanged, however long it is.
    if (stored.size() >= 15)
        return stored;
    // Hours 0 to 4 belong to the previous business day: at 04:59 the date is yesterday's, at 05:00
    // today's. The time part is always the current time, without seconds.
    const QDate business = now.time().hour() < 5 ? now.date().addDays(-1) : now.date();
    return business.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
           + now.toString(QStringLiteral("HH:mm"));
}

QString AgencyMessage(const QString &storeid, const QString &text) {
    const QString cleaned = MessageText(text);
    // An empty result tells the caller not to send; a text made only of removed characters and
    // blanks ends here too.
    if (cleaned.isEmpty())
        return {};
    return Line(QStringLiteral("TD2001"), {IdField(storeid), cleaned});
}

QString RiderMessageLine(const QString &storeid, const QString &riderPhone, const QString &text) {
    const QString cleaned = MessageText(text);
    const QString phone = IdField(riderPhone).trimmed();
    // A rider message needs both a text and a phone after cleaning; if either is empty, the empty
    // string is returned.
    if (cleaned.isEmpty() || phone.isEmpty())
        return {};
    return Line(QStringLiteral("TD1003"), {IdField(storeid), phone, cleaned});
}

QString RiderMessageAck(const QString &storeid, const QString &riderPhone) {
    return Line(QStringLiteral("TPHONE002_2"), {IdField(storeid), IdField(riderPhone.trimmed())});
}

QString CancellationAck(const QString &storeid, const QString &saleno) {
    return Line(QStringLiteral("TD1070"), {IdField(storeid), IdField(saleno)});
}

QString DenialAck(const QString &storeid, const QString &saleno) {
    return Line(QStringLiteral("TD1050"), {IdField(storeid), IdField(saleno)});
}

QString CompletionAck(const QString &code, const QString &storeid, const QString &saleno) {
    // The code is taken from the report that came in, so it is cleaned like an identifier before
    // it leads the line.
    return Line(IdField(code), {IdField(storeid), IdField(saleno)});
}

QString CardRecordAck(const QString &storeid, const QString &field2, const QString &field3) {
    return Line(QStringLiteral("TD3073"), {IdField(storeid), IdField(field2), IdField(field3)});
}

} // namespace DispatchMessages
