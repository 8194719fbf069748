#include "addresses/address_book.h"

#include "addresses/hangul.h"
#include "core/local_query.h"

#include <QSqlQuery>

#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

const QString kAllGroups = QStringLiteral("그룹전체");

QString text(const QSqlQuery &q, int column) { return q.value(column).toString().trimmed(); }

} // namespace

QString AreaEntry::label() const { return ri.isEmpty() ? dong : ri; }

QString AreaEntry::addressLine() const {
    QStringList parts;
    for (const QString *p : {&sido, &gugun, &dong, &ri})
        if (!p->isEmpty())
            parts << *p;
    return parts.join(QLatin1Char(' '));
}

QString AreaEntry::detailCode() const { return QStringLiteral("JU") + code; }

const AreaEntry *AddressBook::areaForDetailCode(const QString &detailCode) const {
    for (const AreaEntry &a : areas)
        if (a.detailCode() == detailCode)
            return &a;
    return nullptr;
}

void AddressBook::clear() {
    areas.clear();
    details.clear();
    groups.clear();
    byCode.clear();
    byName.clear();
}

void IndexDetails(AddressBook &book) {
    const auto &d = book.details;
    book.byCode.resize(d.size());
    std::iota(book.byCode.begin(), book.byCode.end(), 0);
    book.byName = book.byCode;
    std::stable_sort(book.byCode.begin(), book.byCode.end(), [&d](int a, int b) {
        const int c = QString::compare(d[a].code, d[b].code);
        return c != 0 ? c < 0 : d[a].daddr < d[b].daddr;
    });
    std::stable_sort(book.byName.begin(), book.byName.end(),
                     [&d](int a, int b) { return d[a].daddr < d[b].daddr; });
}

bool LoadAddressBook(const QSqlDatabase &db, AddressBook &book) {
    book.clear();
    // Each list is read once, front to back: forward-only queries keep no copy of the rows.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!OpenLocalQuery(q,
                        QStringLiteral("SELECT code, addr, sido, gugun, dong, ri FROM AddrMaster "
                                       "WHERE datatype = ? ORDER BY int1, dong, ri"),
                        QStringLiteral("LoadMaster: "), {QStringLiteral("1")}))
        return false;
    QSet<QString> visible;
    do {
        AreaEntry a{text(q, 0), text(q, 1), text(q, 2), text(q, 3), text(q, 4), text(q, 5)};
        visible.insert(a.detailCode());
        book.areas << a;
    } while (q.next());

    QSqlQuery d(db);
    d.setForwardOnly(true);
    if (OpenLocalQuery(d,
                       QStringLiteral("SELECT code, dcode, daddr, dbunji, gno, dcho FROM AddrDetail "
                                      "ORDER BY code, daddr, dbunji"),
                       QStringLiteral("LoadDetail: "))) {
        book.details.reserve(20000);
        do {
            QString code = text(d, 0);
            if (!visible.contains(code))
                continue;
            DetailEntry e{std::move(code), text(d, 1), text(d, 2), text(d, 3), text(d, 4), text(d, 5)};
            if (e.initials.isEmpty())
                e.initials = HangulSyllable::Initials(e.daddr);
            book.details << std::move(e);
        } while (d.next());
    }
    IndexDetails(book);

    book.groups << GroupEntry{QStringLiteral("0"), kAllGroups};
    QSqlQuery g(db);
    g.setForwardOnly(true);
    if (OpenLocalQuery(g, QStringLiteral("SELECT gno, gname FROM AddrGroup ORDER BY gname"),
                       QStringLiteral("LoadGroup: "))) {
        do {
            book.groups << GroupEntry{text(g, 0), text(g, 1)};
        } while (g.next());
    }
    return true;
}

QVector<int> FilterAreas(const AddressBook &book, const QString &key) {
    const bool all = key == QLatin1String("reset");
    QVector<int> out;
    for (int i = 0; i < book.areas.size(); ++i) {
        const QString label = book.areas[i].label();
        if (label.isEmpty())
            continue;
        if (!all && !MatchesInitials(label, key))
            continue;
        out << i;
    }
    return out;
}

QVector<int> FilterDetails(const AddressBook &book, const QString &areaCode,
                           const QString &initials, const QString &key) {
    QVector<int> out;
    const QString wanted = areaCode.isEmpty() ? QString() : QStringLiteral("JU") + areaCode;
    const QVector<int> &order = areaCode.isEmpty() ? book.byName : book.byCode;
    if (key == QLatin1String("reset")) {
        if (wanted.isEmpty())
            return out;
        for (int i : order)
            if (book.details[i].code == wanted)
                out << i;
        return out;
    }
    for (int i : order) {
        const DetailEntry &d = book.details[i];
        if (!wanted.isEmpty() && d.code != wanted)
            continue;
        if (d.daddr.isEmpty())
            continue;
        const bool match = initials.isEmpty() ? MatchesInitials(d.daddr, key)
                                              : d.initials.contains(initials);
        if (match)
            out << i;
    }
    return out;
}

QVector<int> DetailsOfAreaAndGroup(const AddressBook &book, const QString &areaCode,
                                   const QString &gno) {
    QVector<int> out;
    const QString wanted = areaCode.isEmpty() ? QString() : QStringLiteral("JU") + areaCode;
    const QVector<int> &order = areaCode.isEmpty() ? book.byName : book.byCode;
    for (int i : order) {
        const DetailEntry &d = book.details[i];
        if (!wanted.isEmpty() && d.code != wanted)
            continue;
        if (!gno.isEmpty() && d.gno != gno)
            continue;
        out << i;
    }
    return out;
}

int AreaBlockCount(int width) { return std::max(1, width / 90); }

int DetailBlockCount(int width) { return width < 157 ? 1 : width / 156; }
