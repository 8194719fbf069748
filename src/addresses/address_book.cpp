#include "addresses/address_book.h"

#include "addresses/hangul.h"
#include "core/table_rows.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

const QString kAllGroups = QStringLiteral("그룹전체");

// A column that holds few distinct values (area codes, group numbers): each value becomes a
// string once, shared by every row that holds it, which spares a string per row to make
// and to release. Values are known by their bytes where the rows come straight from the
// engine; otherwise each row's text is made as usual.
class SharedTexts {
public:
    struct Value {
        QString text;
        int tag = 0;
    };

    // The column's text in the current row, with the tag `tagOf` gave it on first sight.
    template <typename TagOf> const Value &value(const TableRows &rows, int column, TagOf tagOf) {
        if (!rows.direct()) {
            last_.text = rows.text(column);
            last_.tag = tagOf(last_.text);
            return last_;
        }
        const QByteArrayView raw = rows.raw(column);
        const auto known = values_.constFind(QByteArray::fromRawData(raw.data(), raw.size()));
        if (known != values_.cend())
            return *known;
        Value made;
        made.text = rows.text(column);
        made.tag = tagOf(made.text);
        return *values_.insert(raw.toByteArray(), std::move(made));
    }
    const Value &value(const TableRows &rows, int column) {
        return value(rows, column, [](const QString &) { return 0; });
    }

private:
    QHash<QByteArray, Value> values_;
    Value last_;
};

// Whether the case-blind order of the text is surely its plain order: no capital ASCII
// letter (folded by that order) and no surrogate (moved by it).
bool CaseBlindIsPlain(QStringView text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= 0xD800 && u < 0xE000))
            return false;
    }
    return true;
}

// The order of book.details by code, then name (stable).
void IndexByCode(AddressBook &book) {
    const auto &d = book.details;
    book.byCode.resize(d.size());
    std::iota(book.byCode.begin(), book.byCode.end(), 0);
    const auto byCode = [&d](int a, int b) {
        const int c = QString::compare(d[a].code, d[b].code);
        return c != 0 ? c < 0 : d[a].daddr < d[b].daddr;
    };
    // A loaded book is in that order already, but for letters of either case.
    if (!std::is_sorted(book.byCode.begin(), book.byCode.end(), byCode))
        std::stable_sort(book.byCode.begin(), book.byCode.end(), byCode);
}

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
    IndexByCode(book);
    const auto &d = book.details;
    book.byName.resize(d.size());
    std::iota(book.byName.begin(), book.byName.end(), 0);
    std::stable_sort(book.byName.begin(), book.byName.end(),
                     [&d](int a, int b) { return d[a].daddr < d[b].daddr; });
}

bool LoadAddressBook(const QSqlDatabase &db, AddressBook &book, TableRows::Reader reader) {
    book.clear();
    // Each list is read once, front to back, straight into the book (core/table_rows.h).
    TableRows areas(db,
                    QStringLiteral("SELECT code, addr, sido, gugun, dong, ri FROM AddrMaster "
                                   "WHERE datatype = ? ORDER BY int1, dong, ri"),
                    QStringLiteral("LoadMaster: "), {QStringLiteral("1")}, reader);
    while (areas.next())
        book.areas << AreaEntry{areas.text(0), areas.text(1), areas.text(2),
                                areas.text(3), areas.text(4), areas.text(5)};
    if (book.areas.isEmpty())
        return false;

    // The detail code of each visible area, with its place among them in the tables' order
    // without regard to case (equal codes share a place).
    QHash<QString, int> codeRank;
    {
        QStringList codes;
        for (const AreaEntry &a : book.areas)
            codes << a.detailCode();
        std::stable_sort(codes.begin(), codes.end(),
                         [](const QString &x, const QString &y) { return CompareNoCase(x, y) < 0; });
        int rank = 0;
        for (int i = 0; i < codes.size(); ++i) {
            if (i > 0 && CompareNoCase(codes[i - 1], codes[i]) != 0)
                ++rank;
            codeRank.insert(codes[i], rank);
        }
    }

    // The details come in the table's own order and are put in order here: sorting them in
    // the engine took longer than reading them.
    TableRows d(db, QStringLiteral("SELECT code, dcode, daddr, dbunji, gno, dcho FROM AddrDetail"),
                QStringLiteral("LoadDetail: "), {}, reader);
    SharedTexts codes;
    SharedTexts groups;
    QList<DetailEntry> read;
    QVector<int> ranks;
    QVector<int> mixedCase(codeRank.size() + 1, 0); // per area, whether a name has capitals
    while (d.next()) {
        const SharedTexts::Value &code = codes.value(d, 0, [&codeRank](const QString &text) {
            const auto rank = codeRank.constFind(text);
            return rank == codeRank.cend() ? -1 : *rank;
        });
        if (code.tag < 0)
            continue; // not a visible area's detail
        DetailEntry e{code.text, d.text(1), d.text(2), d.text(3), groups.value(d, 4).text, d.text(5)};
        if (e.initials.isEmpty())
            e.initials = HangulSyllable::Initials(e.daddr);
        if (!CaseBlindIsPlain(e.daddr))
            mixedCase[code.tag] = 1;
        read << std::move(e);
        ranks << code.tag;
    }
    // The names in their plain order (stable over the table's order): the order of the
    // name index, and, where no name has a capital, the case-blind one as well.
    // Each name's first four UTF-16 units make one number in the same order (a shorter
    // name padded with zeros), so most pairs are told apart without reading the texts.
    QVector<int> nameOrder(read.size());
    std::iota(nameOrder.begin(), nameOrder.end(), 0);
    {
        std::vector<quint64> lead(read.size());
        for (qsizetype i = 0; i < read.size(); ++i) {
            const QString &name = read[i].daddr;
            quint64 key = 0;
            for (qsizetype u = 0; u < 4; ++u)
                key = key << 16 | (u < name.size() ? name[u].unicode() : 0u);
            lead[i] = key;
        }
        std::stable_sort(nameOrder.begin(), nameOrder.end(), [&rows = std::as_const(read), &lead](int a, int b) {
            return lead[a] != lead[b] ? lead[a] < lead[b] : rows[a].daddr < rows[b].daddr;
        });
    }

    // Grouped by the place of their area code first (a counting sort, in name order), then
    // each area's details by name and lot number, case-blind, equal ones in the table's
    // order.
    QVector<int> start(codeRank.isEmpty() ? 1 : int(codeRank.size()) + 1, 0);
    for (int r : ranks)
        ++start[r + 1];
    for (int r = 1; r < start.size(); ++r)
        start[r] += start[r - 1];
    QVector<int> order(read.size());
    {
        QVector<int> next = start;
        for (int i : std::as_const(nameOrder))
            order[next[ranks[i]]++] = i;
    }
    const auto byLot = [&rows = std::as_const(read)](int a, int b) {
        return CompareNoCase(rows[a].dbunji, rows[b].dbunji) < 0;
    };
    const auto caseBlind = [&rows = std::as_const(read)](int a, int b) {
        int c = CompareNoCase(rows[a].daddr, rows[b].daddr);
        if (c == 0)
            c = CompareNoCase(rows[a].dbunji, rows[b].dbunji);
        return c != 0 ? c < 0 : a < b;
    };
    for (int r = 0; r + 1 < start.size(); ++r) {
        const auto first = order.begin() + start[r];
        const auto last = order.begin() + start[r + 1];
        // Taken in name order, the details are in order but for the lot numbers of equal
        // names.
        for (auto b = first, e = first; b != last; b = e) {
            e = b + 1;
            while (e != last && read[*e].daddr == read[*b].daddr)
                ++e;
            if (e - b > 1)
                std::stable_sort(b, e, byLot);
        }
        // With a capital in a name the case-blind order can differ from the plain one (a
        // capital against the signs between capitals and small letters, or names equal but
        // for case): such an area is checked, and sorted only where it differs.
        if (mixedCase[r] && !std::is_sorted(first, last, caseBlind))
            std::sort(first, last, caseBlind);
    }
    QVector<int> place(read.size());
    book.details.reserve(read.size());
    for (int i : std::as_const(order)) {
        place[i] = int(book.details.size());
        book.details << std::move(read[i]);
    }
    // The name index is the name order in the book's places, equal names by place.
    book.byName.resize(nameOrder.size());
    for (int k = 0; k < nameOrder.size(); ++k)
        book.byName[k] = place[nameOrder[k]];
    const auto &details = std::as_const(book.details);
    for (int b = 0, e = 0; b < book.byName.size(); b = e) {
        e = b + 1;
        while (e < book.byName.size() && details[book.byName[e]].daddr == details[book.byName[b]].daddr)
            ++e;
        if (e - b > 1)
            std::sort(book.byName.begin() + b, book.byName.begin() + e);
    }
    IndexByCode(book);

    book.groups << GroupEntry{QStringLiteral("0"), kAllGroups};
    TableRows g(db, QStringLiteral("SELECT gno, gname FROM AddrGroup ORDER BY gname"), QStringLiteral("LoadGroup: "),
                {}, reader);
    while (g.next())
        book.groups << GroupEntry{g.text(0), g.text(1)};
    return true;
}

int CompareNoCase(QStringView a, QStringView b) {
    // The tables' rule for texts without regard to case: ASCII letters folded to lower case,
    // then code point order (what the engine's byte order of UTF-8 gives). UTF-16 units
    // are moved so that surrogates, which stand for code points above U+FFFF, come last.
    const auto weight = [](char16_t u) -> char32_t {
        if (u >= u'A' && u <= u'Z')
            return u + 32;
        if (u >= 0xD800 && u < 0xE000)
            return char32_t(u) + 0x2000;
        if (u >= 0xE000)
            return char32_t(u) - 0x800;
        return u;
    };
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(QChar)) == 0)
        return 0;
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        const char32_t wx = weight(x);
        const char32_t wy = weight(y);
        if (wx != wy)
            return wx < wy ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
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
