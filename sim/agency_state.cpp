/*
 * Keeps all remembered data in one JSON object, root_, that mirrors state.json. Getters copy a
 * sub-object or array out of root_. Mutators copy it, change it, put it back and save the whole
 * document. open must run first: it sets the file path and seeds a first run, and before that save
 * writes nothing. The store password is kept only as a libsodium pwhash verifier string, and
 * checking a password means verifying it against that string.
 */
#include "agency_state.h"

#include "core/clock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <sodium.h>

namespace {
// These are the top-level keys of state.json that hold collections.
const QString kOrders = QStringLiteral("orders");
const QString kDispatch = QStringLiteral("dispatch");
const QString kMessages = QStringLiteral("messages");
const QString kCards = QStringLiteral("cards");
const QString kLedger = QStringLiteral("ledger");
const QString kSafe = QStringLiteral("safe_numbers");

// This is the same format that nightSurcharge parses and that ledger stamps use before ".000" is
// appended.
QString Stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Returns an empty string when hashing fails, and callers treat empty as failure. The verifier
// embeds its own parameters and a random salt, so two calls with one password give different
// strings.
QString MakeVerifier(const QString &password) {
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}
} // namespace

// libsodium must be initialised before any pwhash call, and a negative result aborts the process.
AgencyState::AgencyState(const SeedData &seed, const Clock &clock) : seed_(seed), clock_(clock) {
    if (sodium_init() < 0)
        qFatal("libsodium could not be initialised");
}

// If the file is missing or unreadable, or its JSON is not an object, root_ keeps what it held
// (empty on a first open). A first run is recognised by an empty verifier. Seeding then overwrites
// the verifier, balance, prepaid flag and ledger, but keeps any orders.
bool AgencyState::open(const QString &dir) {
    QDir().mkpath(dir);
    file_ = QDir(dir).filePath(QStringLiteral("state.json"));
    QFile f(file_);
    if (f.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
        if (doc.isObject())
            root_ = doc.object();
    }
    if (root_.value(QStringLiteral("verifier")).toString().isEmpty()) {
        root_.insert(QStringLiteral("verifier"), MakeVerifier(seed_.store.password));
        root_.insert(QStringLiteral("balance"), QString::number(seed_.store.balance));
        root_.insert(QStringLiteral("prepaid"), seed_.store.prepaid);
        seedLedger();
    }
    // Saving unconditionally puts a freshly seeded state on disk and reports an unwritable folder
    // now rather than later.
    return save();
}

// Before open, file_ is empty and saving succeeds without writing. QSaveFile replaces the file
// only on commit, so a failed write leaves the previous state.json intact.
bool AgencyState::save() const {
    if (file_.isEmpty())
        return true;
    QSaveFile f(file_);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(root_).toJson(QJsonDocument::Indented));
    return f.commit();
}

bool AgencyState::checkPassword(const QString &password) const {
    const QByteArray verifier = root_.value(QStringLiteral("verifier")).toString().toLatin1();
    const QByteArray pw = password.toUtf8();
    // An empty or missing verifier never matches; it is rejected before libsodium is called.
    return !verifier.isEmpty()
        && crypto_pwhash_str_verify(verifier.constData(), pw.constData(),
                                    static_cast<unsigned long long>(pw.size())) == 0;
}

bool AgencyState::setPassword(const QString &password) {
    // If hashing fails, the old verifier is kept and nothing is saved.
    const QString v = MakeVerifier(password);
    if (v.isEmpty())
        return false;
    root_.insert(QStringLiteral("verifier"), v);
    return save();
}

// The balance is stored as a decimal string. A missing or non-numeric value reads as 0.
qint64 AgencyState::balance() const { return root_.value(QStringLiteral("balance")).toString().toLongLong(); }

void AgencyState::setBalance(qint64 won) {
    root_.insert(QStringLiteral("balance"), QString::number(won));
    // A failed save is ignored here; root_ still holds the new value.
    save();
}

bool AgencyState::prepaid() const { return root_.value(QStringLiteral("prepaid")).toBool(); }

void AgencyState::setPrepaid(bool on) {
    root_.insert(QStringLiteral("prepaid"), on);
    save();
}

bool AgencyState::positionKnown() const {
    // When the key is absent, the position counts as known, so a fresh state reports it as known.
    return root_.value(QStringLiteral("position_known")).toBool(true);
}

void AgencyState::setPositionKnown(bool on) {
    root_.insert(QStringLiteral("position_known"), on);
    save();
}

bool AgencyState::hasOrder(const QString &saleno) const {
    return root_.value(kOrders).toObject().contains(saleno);
}

QJsonObject AgencyState::order(const QString &saleno) const {
    return root_.value(kOrders).toObject().value(saleno).toObject();
}

// Orders are keyed by "saleno", so a second put with the same number replaces the first. An order
// without "saleno" is stored under the empty key.
void AgencyState::putOrder(const QJsonObject &order) {
    QJsonObject all = root_.value(kOrders).toObject();
    all.insert(order.value(QStringLiteral("saleno")).toString(), order);
    root_.insert(kOrders, all);
    save();
}

QList<QJsonObject> AgencyState::orders() const {
    QList<QJsonObject> out;
    const QJsonObject all = root_.value(kOrders).toObject();
    for (auto it = all.begin(); it != all.end(); ++it) // keys sort, so sale numbers come in time order
        out << it.value().toObject();
    return out;
}

// Codes 0 to 8 have their own texts; any other value gets the default text.
QString AgencyState::statusText(int status) {
    switch (status) {
    case 0: return QStringLiteral("요청");
    case 1: return QStringLiteral("접수");
    case 2: return QStringLiteral("배차");
    case 3: return QStringLiteral("출발");
    case 4: return QStringLiteral("취소");
    case 5: return QStringLiteral("실패");
    case 6: return QStringLiteral("완료");
    case 7: return QStringLiteral("거부");
    case 8: return QStringLiteral("중복");
    default: return QStringLiteral("확인");
    }
}

// Only "02" and "03" have their own texts; any other code, including an empty one, gets the last
// text.
QString AgencyState::cardTypeText(const QString &cardType) {
    if (cardType == QLatin1String("02"))
        return QStringLiteral("카드");
    if (cardType == QLatin1String("03"))
        return QStringLiteral("선결");
    return QStringLiteral("현금");
}

bool AgencyState::hasDispatch(const QString &saleno) const {
    return root_.value(kDispatch).toObject().contains(saleno);
}

QJsonObject AgencyState::dispatch(const QString &saleno) const {
    return root_.value(kDispatch).toObject().value(saleno).toObject();
}

// Works like putOrder, but in a separate map, so the dispatch server's view of an order can differ
// from the web order.
void AgencyState::putDispatch(const QJsonObject &d) {
    QJsonObject all = root_.value(kDispatch).toObject();
    all.insert(d.value(QStringLiteral("saleno")).toString(), d);
    root_.insert(kDispatch, all);
    save();
}

QList<QJsonObject> AgencyState::dispatches() const {
    QList<QJsonObject> out;
    const QJsonObject all = root_.value(kDispatch).toObject();
    for (auto it = all.begin(); it != all.end(); ++it)
        out << it.value().toObject();
    return out;
}

void AgencyState::addMessage(const QString &type, const QString &text, const QString &rider) {
    // Date and time come from one clock reading, so the two fields cannot straddle midnight.
    const QDateTime now = clock_.now();
    QJsonArray all = root_.value(kMessages).toArray();
    all.append(QJsonObject{{QStringLiteral("msgtype"), type},
                           {QStringLiteral("regdate"), now.toString(QStringLiteral("yyyy-MM-dd"))},
                           {QStringLiteral("regtime"), now.toString(QStringLiteral("HH:mm:ss"))},
                           {QStringLiteral("msg"), text},
                           {QStringLiteral("sawon"), rider}});
    root_.insert(kMessages, all);
    save();
}

QJsonArray AgencyState::messages() const { return root_.value(kMessages).toArray(); }

void AgencyState::addCardApproval(const QJsonObject &card) {
    QJsonArray all = root_.value(kCards).toArray();
    all.append(card);
    root_.insert(kCards, all);
    save();
}

QJsonArray AgencyState::cardApprovals() const { return root_.value(kCards).toArray(); }

// The entry records the balance before the movement, and the stored balance becomes before plus
// amount, both in one save. For example, with 100000 and an amount of -3500, the entry shows
// "100000" and "-3500", and the new balance is 96500.
void AgencyState::addMovement(qint64 amount, const QString &note, const QString &userNote,
                              const QString &saleno) {
    const qint64 before = balance();
    QJsonArray all = root_.value(kLedger).toArray();
    all.append(QJsonObject{{QStringLiteral("datetime1"), Stamp(clock_.now()) + QStringLiteral(".000")},
                           {QStringLiteral("balance"), QString::number(before)},
                           {QStringLiteral("receipt_money"), QString::number(amount)},
                           {QStringLiteral("note1"), note},
                           {QStringLiteral("user_note1"), userNote},
                           {QStringLiteral("saleno"), saleno}});
    root_.insert(kLedger, all);
    root_.insert(QStringLiteral("balance"), QString::number(before + amount));
    save();
}

// 22:00 is included and 06:00 is not. For example, 23:10 and 05:59 give 500, while 06:00 and 21:59
// give 0. Text that does not parse in this format gives 0.
int AgencyState::nightSurcharge(const QString &requestStamp) {
    const QDateTime at = QDateTime::fromString(requestStamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid())
        return 0;
    const int hour = at.time().hour();
    return hour >= 22 || hour < 6 ? 500 : 0;
}

QJsonArray AgencyState::ledger() const { return root_.value(kLedger).toArray(); }

// Called only from open, which saves afterwards. The two entries add up to the seed balance. For
// example, a total of 200000 gives 150000 from 0, then 50000 from 150000, leaving the recorded
// balance equal to the total.
void AgencyState::seedLedger() {
    // The deposit's history: a top-up a week ago and one yesterday.
    const QDateTime now = clock_.now();
    const qint64 total = seed_.store.balance;
    QJsonArray all;
    all.append(QJsonObject{{QStringLiteral("datetime1"), Stamp(now.addDays(-7)) + QStringLiteral(".000")},
                           {QStringLiteral("balance"), QStringLiteral("0")},
                           {QStringLiteral("receipt_money"), QString::number(total - 50000)},
                           {QStringLiteral("note1"), QStringLiteral("예치금 입금")},
                           {QStringLiteral("user_note1"), QStringLiteral("계좌이체")},
                           {QStringLiteral("saleno"), QStringLiteral("0")}});
    all.append(QJsonObject{{QStringLiteral("datetime1"), Stamp(now.addDays(-1)) + QStringLiteral(".000")},
                           {QStringLiteral("balance"), QString::number(total - 50000)},
                           {QStringLiteral("receipt_money"), QStringLiteral("50000")},
                           {QStringLiteral("note1"), QStringLiteral("예치금 입금")},
                           {QStringLiteral("user_note1"), QStringLiteral("무통장입금")},
                           {QStringLiteral("saleno"), QStringLiteral("0")}});
    root_.insert(kLedger, all);
}

// A new phone advances the persisted counter "next_safe". The number is "0504" followed by 1230000
// plus the counter, zero-padded to 7 digits, so the first number handed out is 05041230001. A
// phone already mapped returns its number without touching the counter.
QString AgencyState::safeNumberFor(const QString &phoneDigits) {
    QJsonObject all = root_.value(kSafe).toObject();
    if (all.contains(phoneDigits))
        return all.value(phoneDigits).toString();
    const int next = root_.value(QStringLiteral("next_safe")).toInt(0) + 1;
    root_.insert(QStringLiteral("next_safe"), next);
    const QString number = QStringLiteral("0504%1").arg(1230000 + next, 7, 10, QLatin1Char('0'));
    all.insert(phoneDigits, number);
    root_.insert(kSafe, all);
    save();
    return number;
}

// Searches the map by value and removes the first phone that holds this number. The counter is not
// decreased, so a released number is not handed out again. Returns false when no phone holds the
// number.
bool AgencyState::releaseSafeNumber(const QString &safeDigits) {
    QJsonObject all = root_.value(kSafe).toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it.value().toString() == safeDigits) {
            all.erase(it);
            root_.insert(kSafe, all);
            save();
            return true;
        }
    }
    return false;
}
