/*
 * Checks each line a store sends against a fixed table of message codes, field counts and field
 * formats, and builds the lines sent back. Catalogue maps each code to its Message; ReadStoreLine
 * decodes and splits the bytes, runs the checks that apply to the whole line, looks up the code,
 * then passes each Rule and its field value to CheckField, which returns an empty string or a
 * violation text. Problems are collected in the StoreLine rather than stopping at the first one,
 * except that an unknown code ends the checks early. The store and terminal IDs come from the
 * caller on every call.
 */
#include "dispatch_wire.h"

#include "core/cp949.h"

#include <QHash>
#include <QRegularExpression>

namespace wire {
namespace {

// The check CheckField applies to one field value; every check except Any and Literal compares or
// matches the whole value.
enum class Kind {
    Any,        // any non-empty text without separators
    StoreId,    // the store ID of this connection
    TerminalId, // the terminal ID of this connection
    SaleNo,     // YYMMDDHHNNSS
    SaleNoOrBlank,
    Integer,
    Decimal,
    Stamp,      // YYYY-MM-DD HH:NN:SS
    StampOrMinute, // YYYY-MM-DD HH:NN:SS or YYYY-MM-DD HH:NN
    ClockTime,  // HH:NN
    CardType,   // 01, 02, 03
    DispatchOrCancel, // 1 or 4
    Literal,
};

// `index` is the position in the split fields, where 0 is the message code; `literal` is read only
// for Kind::Literal.
struct Rule {
    int index;
    Kind kind;
    const char *literal = nullptr;
};

// `count` is the exact number of fields including the code. A field with no Rule is still checked
// by ReadStoreLine for being empty or holding a separator.
struct Message {
    int count;
    QList<Rule> rules;
};

// Built once on the first call, as a function-local static, and shared by IsStoreCode and
// ReadStoreLine.
const QHash<QString, Message> &Catalogue() {
    static const QHash<QString, Message> m = [] {
        QHash<QString, Message> c;
        const Rule store{1, Kind::StoreId};
        const Rule sale{2, Kind::SaleNo};
        // CONN takes any two non-empty fields, because ReadStoreLine applies the StoreId and
        // TerminalId checks only to the IDs the caller already holds.
        c.insert(QStringLiteral("CONN"), {3, {{1, Kind::Any}, {2, Kind::Any}}});
        c.insert(QStringLiteral("TD1090"), {2, {store}});
        c.insert(QStringLiteral("TD3000"), {2, {store}});
        c.insert(QStringLiteral("TD4001"), {3, {store, sale}});
        c.insert(QStringLiteral("TD4002"), {3, {store, sale}});
        c.insert(QStringLiteral("TD1070"), {3, {store, sale}});
        c.insert(QStringLiteral("TD1050"), {3, {store, sale}});
        c.insert(QStringLiteral("TD3071"), {3, {store, sale}});
        c.insert(QStringLiteral("TD3072"), {3, {store, sale}});
        c.insert(QStringLiteral("TD3073"), {4, {store}});
        c.insert(QStringLiteral("TD2001"), {3, {store}});
        c.insert(QStringLiteral("TD1003"), {4, {store, {2, Kind::Integer}}});
        c.insert(QStringLiteral("TPHONE002_2"), {3, {store}});
        // Field 6 must equal the literal exactly, and field 2 must equal the connection's terminal
        // ID.
        c.insert(QStringLiteral("TD1006"),
                 {7, {store, {2, Kind::TerminalId}, {6, Kind::Literal, "quenby"}}});
        c.insert(QStringLiteral("TD7004"),
                 {12, {store, {2, Kind::SaleNo}, {3, Kind::Integer}, {4, Kind::Decimal},
                       {5, Kind::ClockTime}, {11, Kind::TerminalId}}});
        c.insert(QStringLiteral("TD1000"), {8, {store, {2, Kind::SaleNoOrBlank}}});
        // 31 fields; fields 10 and 11 are each checked for 1 or 4 here, and ReadStoreLine also
        // requires them to be equal.
        c.insert(QStringLiteral("TD1010"),
                 {31, {store, sale, {3, Kind::StampOrMinute}, {9, Kind::TerminalId},
                       {10, Kind::DispatchOrCancel}, {11, Kind::DispatchOrCancel},
                       {13, Kind::Literal, "77"}, {14, Kind::Literal, "3"}, {15, Kind::Integer},
                       {16, Kind::CardType}, {18, Kind::StampOrMinute}, {19, Kind::Integer},
                       {24, Kind::Integer}, {25, Kind::Integer}, {26, Kind::Integer},
                       {27, Kind::Integer}, {28, Kind::Integer}}});
        return c;
    }();
    return m;
}

// anchoredPattern makes the whole text match, so with "\d{12}" a 13-digit value fails instead of
// matching a prefix. The expression is compiled again on each call.
bool Matches(const QString &pattern, const QString &text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// Returns an empty string when the value passes, otherwise one violation naming the field index
// and the value.
QString CheckField(const Rule &r, const QString &v, const QString &storeId, const QString &terminalId) {
    bool ok = true;
    switch (r.kind) {
    case Kind::Any: break;
    // An empty storeId, meaning no CONN yet, fails every StoreId field, whatever the value.
    case Kind::StoreId: ok = !storeId.isEmpty() && v == storeId; break;
    case Kind::TerminalId: ok = !terminalId.isEmpty() && v == terminalId; break;
    case Kind::SaleNo: ok = Matches(QStringLiteral("\\d{12}"), v); break;
    // A single blank is accepted in place of the twelve digits. A longer run of blanks is
    // rejected.
    case Kind::SaleNoOrBlank: ok = v == QLatin1String(" ") || Matches(QStringLiteral("\\d{12}"), v); break;
    case Kind::Integer: ok = Matches(QStringLiteral("-?\\d+"), v); break;
    case Kind::Decimal: ok = Matches(QStringLiteral("-?\\d+(\\.\\d+)?"), v); break;
    case Kind::Stamp: ok = Matches(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"), v); break;
    case Kind::StampOrMinute:
        ok = Matches(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d(:\\d\\d)?"), v);
        break;
    case Kind::ClockTime: ok = Matches(QStringLiteral("\\d\\d:\\d\\d"), v); break;
    case Kind::CardType: ok = v == QLatin1String("01") || v == QLatin1String("02") || v == QLatin1String("03"); break;
    case Kind::DispatchOrCancel: ok = v == QLatin1String("1") || v == QLatin1String("4"); break;
    // Compares against the Rule's C string; every Literal entry in Catalogue sets it.
    case Kind::Literal: ok = v == QLatin1String(r.literal); break;
    }
    if (ok)
        return {};
    return QStringLiteral("field %1 malformed: \"%2\"").arg(r.index).arg(v);
}

} // namespace

// True only for codes that have a Catalogue entry, CONN included.
bool IsStoreCode(const QString &code) { return Catalogue().contains(code); }

// The returned StoreLine always has `text` and `fields` filled, even when the line breaks the
// rules, so the caller can record what arrived.
StoreLine ReadStoreLine(const QByteArray &bytes, const QString &storeId, const QString &terminalId) {
    StoreLine line;
    // Decoding is done even when the bytes are not valid CP949, so `text` still shows something.
    line.validCp949 = cp949::IsValid(bytes);
    line.text = cp949::Decode(bytes);
    if (!line.validCp949)
        line.violations << QStringLiteral("not valid CP949");
    // The caller passes the bytes before the LF, so a CRLF line ending leaves a CR here.
    if (line.text.contains(QLatin1Char('\r')))
        line.violations << QStringLiteral("CR in line");
    // Splitting keeps empty parts: "TD1090|" gives ["TD1090", ""], which has the expected count of
    // 2 but is reported below as a trailing "|" and an empty field 1.
    line.fields = line.text.split(QLatin1Char('|'));
    const QString code = line.fields.value(0);
    if (line.text.endsWith(QLatin1Char('|')))
        line.violations << QStringLiteral("\"|\" before the line end");

    const auto it = Catalogue().constFind(code);
    if (it == Catalogue().constEnd()) {
        line.violations << QStringLiteral("unknown code \"%1\"").arg(code);
        return line;
    }
    // An empty storeId means no CONN has been accepted on this connection yet.
    if (code != QLatin1String("CONN") && storeId.isEmpty())
        line.violations << QStringLiteral("%1 before CONN").arg(code);
    if (line.fields.size() != it->count)
        line.violations << QStringLiteral("%1 has %2 fields, expected %3")
                               .arg(code).arg(line.fields.size()).arg(it->count);
    // Starts at 1 because field 0 is the code, which has already been looked up.
    for (int i = 1; i < line.fields.size(); ++i) {
        const QString &f = line.fields.at(i);
        if (f.isEmpty())
            line.violations << QStringLiteral("field %1 empty").arg(i);
        else if (f.contains(QLatin1Char('&')) || f.contains(QLatin1Char('^')))
            line.violations << QStringLiteral("field %1 holds a separator character").arg(i);
    }
    for (const Rule &r : it->rules) {
        // Rules for missing or empty fields are skipped, because the count and emptiness checks
        // above already reported them.
        if (r.index >= line.fields.size() || line.fields.at(r.index).isEmpty())
            continue;
        const QString v = CheckField(r, line.fields.at(r.index), storeId, terminalId);
        if (!v.isEmpty())
            line.violations << v;
    }
    // The size test makes sure index 11 exists before the two values are compared.
    if (code == QLatin1String("TD1010") && line.fields.size() > 11
        && line.fields.at(10) != line.fields.at(11))
        line.violations << QStringLiteral("fields 10 and 11 differ");
    return line;
}

// Ends with LF only and no CR, which is the same line shape ReadStoreLine accepts.
QByteArray BuildLine(const QStringList &fields) {
    return cp949::Encode(fields.join(QLatin1Char('|'))) + '\n';
}

} // namespace wire
