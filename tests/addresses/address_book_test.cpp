// The address book: loading from the tables, the consonant and initials filters, the
// block layout, and the clicks that fill the order form.

#include "addresses/address_book.h"
#include "addresses/address_book_panel.h"
#include "addresses/block_grid_model.h"
#include "fake_address_target.h"
#include "core/local_tables.h"
#include "core/local_query.h"
#include "support/temp_home.h"
#include "support/unnamed_controls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QApplication>
#include <QKeyEvent>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One AddrMaster row. addr is built from sido and gugun, order goes into int1, and datatype "0"
// marks an area the load leaves out.
struct AreaRow {
    QString code, sido, gugun, dong, ri, datatype;
    int order;
};
// One AddrDetail row. code is "JU" followed by the area's code, which is how the expectations
// below tie a detail to its area.
struct DetailRow {
    QString code, daddr, dbunji, gno, dcho;
};

class AddressBookTest : public ::testing::Test {
protected:
    TempHome home;
    std::unique_ptr<LocalTables> dmf = std::make_unique<LocalTables>();

    // Every statement goes through ExecLocalQuery with its binds, and a failure is asserted with
    // the SQL text.
    void exec(const QString &sql, const QVariantList &binds) {
        QSqlQuery q = dmf->query();
        ASSERT_TRUE(ExecLocalQuery(q, sql, QStringLiteral("Test: "), binds)) << sql.toStdString();
    }
    void addArea(const AreaRow &a) {
        exec(QStringLiteral("INSERT INTO AddrMaster (code, addr, sido, gugun, dong, ri, datatype, int1) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {a.code, a.sido + QLatin1Char(' ') + a.gugun, a.sido, a.gugun, a.dong, a.ri, a.datatype, a.order});
    }
    void addDetail(const DetailRow &d) {
        // dcode comes from a counter shared by every test in the process, so its values depend on
        // test order and are only ever compared between two loads.
        static int n = 0;
        exec(QStringLiteral("INSERT INTO AddrDetail (code, dcode, daddr, dbunji, gno, dcho) VALUES (?, ?, ?, ?, ?, ?)"),
             {d.code, QString::number(++n), d.daddr, d.dbunji, d.gno, d.dcho});
    }
    void addGroup(const QString &gno, const QString &gname) {
        exec(QStringLiteral("INSERT INTO AddrGroup (gno, gname) VALUES (?, ?)"), {gno, gname});
    }

    // Three visible areas (one labelled by its dong), one hidden, details across them.
    void seed() {
        // int1 sets the area order: 200 (1), then 100 (2), then 300 (3). Area 400 has datatype "0"
        // and must not load.
        addArea({QStringLiteral("100"), QStringLiteral("서울"), QStringLiteral("강남구"), QStringLiteral("역삼동"), QString(), QStringLiteral("1"), 2});
        addArea({QStringLiteral("200"), QStringLiteral("경기"), QStringLiteral("양평군"), QStringLiteral("양서면"), QStringLiteral("양수리"), QStringLiteral("1"), 1});
        addArea({QStringLiteral("300"), QStringLiteral("서울"), QStringLiteral("강남구"), QStringLiteral("개포동"), QString(), QStringLiteral("1"), 3});
        addArea({QStringLiteral("400"), QStringLiteral("서울"), QStringLiteral("강남구"), QStringLiteral("논현동"), QString(), QStringLiteral("0"), 0});
        // The blanks around the name are trimmed on load, and because dcho is empty, the initials
        // are computed from the name.
        addDetail({QStringLiteral("JU100"), QStringLiteral(" 삼익아파트 "), QStringLiteral("736-1"), QStringLiteral("1"), QString()});
        // A stored dcho is taken as the initials, as the filter cases below rely on.
        addDetail({QStringLiteral("JU100"), QStringLiteral("성원아파트"), QStringLiteral("700"), QStringLiteral("2"), QStringLiteral("ㅅㅇㅇㅍㅌ")});
        addDetail({QStringLiteral("JU100"), QStringLiteral("가든빌라"), QStringLiteral("12"), QStringLiteral("2"), QString()});
        addDetail({QStringLiteral("JU100"), QStringLiteral("ABC타워"), QStringLiteral("5"), QStringLiteral("1"), QString()});
        // An empty name sorts before every other one, which gives "JU100  9" with two spaces
        // below.
        addDetail({QStringLiteral("JU100"), QString(), QStringLiteral("9"), QStringLiteral("1"), QString()});
        addDetail({QStringLiteral("JU200"), QStringLiteral("수리마을"), QStringLiteral("33"), QStringLiteral("1"), QString()});
        addDetail({QStringLiteral("JU300"), QStringLiteral("삼성빌딩"), QStringLiteral("1-2"), QStringLiteral("3"), QString()});
        // This detail belongs to the hidden area 400, so the load drops it.
        addDetail({QStringLiteral("JU400"), QStringLiteral("숨은아파트"), QStringLiteral("1"), QStringLiteral("1"), QString()});
        // Groups are inserted with gno 2 first; the load then puts a 그룹전체 entry ahead of them.
        addGroup(QStringLiteral("2"), QStringLiteral("빌라"));
        addGroup(QStringLiteral("1"), QStringLiteral("아파트"));
    }
};

// Maps detail indexes, as the filters return them, to their names.
QStringList Names(const AddressBook &book, const QVector<int> &idx) {
    QStringList out;
    for (int i : idx)
        out << book.details.at(i).daddr;
    return out;
}

TEST_F(AddressBookTest, LoadKeepsVisibleAreasInOrderAndOnlyTheirDetails) {
    seed();
    AddressBook book;
    ASSERT_TRUE(LoadAddressBook(dmf->database(), book));
    // Three of the four areas are visible, and they come in int1 order, so 200 is first.
    ASSERT_EQ(book.areas.size(), 3);
    EXPECT_EQ(book.areas[0].code, QStringLiteral("200"));
    EXPECT_EQ(book.areas[1].label(), QStringLiteral("역삼동")); // empty ri: labelled by dong
    // addressLine joins sido, gugun, dong and ri with single spaces and leaves out an empty ri, as
    // the next line shows.
    EXPECT_EQ(book.areas[0].addressLine(), QStringLiteral("경기 양평군 양서면 양수리"));
    EXPECT_EQ(book.areas[1].addressLine(), QStringLiteral("서울 강남구 역삼동"));
    // Eight details were inserted; only JU400's is gone.
    EXPECT_EQ(book.details.size(), 7); // the hidden area's detail is dropped
    for (const DetailEntry &d : book.details)
        EXPECT_NE(d.daddr, QStringLiteral("숨은아파트"));
    const auto samik = std::find_if(book.details.begin(), book.details.end(),
                                    [](const DetailEntry &d) { return d.daddr == QStringLiteral("삼익아파트"); });
    ASSERT_NE(samik, book.details.end()); // trimmed
    EXPECT_EQ(samik->initials, QStringLiteral("ㅅㅇㅇㅍㅌ")); // computed: dcho was empty
    // The two table rows plus the leading 그룹전체 entry make three groups.
    ASSERT_EQ(book.groups.size(), 3);
    EXPECT_EQ(book.groups[0].gname, QStringLiteral("그룹전체"));
    EXPECT_EQ(book.groups[1].gname, QStringLiteral("빌라"));
}

// The details come ordered by area code, name and lot number without regard to case,
// and the book is the same whether its rows are read straight from the engine or
// through QSqlQuery.
TEST_F(AddressBookTest, DetailsAreOrderedCaseBlindAndBothReadersGiveTheSameBook) {
    seed();
    // Two names that differ only in case, and a detail whose code differs from JU300 only in case.
    addDetail(
        {QStringLiteral("JU100"), QStringLiteral("abc빌라"), QStringLiteral("2"), QStringLiteral("1"), QString()});
    addDetail(
        {QStringLiteral("JU100"), QStringLiteral("ABC빌라"), QStringLiteral("1"), QStringLiteral("1"), QString()});
    addDetail(
        {QStringLiteral("ju300"), QStringLiteral("대치타워"), QStringLiteral("4"), QStringLiteral("1"), QString()});
    AddressBook direct, viaQt;
    // Best and QtQuery are the two readers, and both must yield identical details, indexes, areas
    // and groups.
    ASSERT_TRUE(LoadAddressBook(dmf->database(), direct, TableRows::Reader::Best));
    ASSERT_TRUE(LoadAddressBook(dmf->database(), viaQt, TableRows::Reader::QtQuery));
    QStringList order;
    for (const DetailEntry &d : direct.details)
        order << d.code + QLatin1Char(' ') + d.daddr + QLatin1Char(' ') + d.dbunji;
    // In case-blind order, ABC빌라 and abc빌라 tie and are then split by lot, "1" before "2". Latin
    // names come before Hangul, and the empty name leads.
    EXPECT_EQ(order, (QStringList{QStringLiteral("JU100  9"), QStringLiteral("JU100 ABC빌라 1"),
                                  QStringLiteral("JU100 abc빌라 2"), QStringLiteral("JU100 ABC타워 5"),
                                  QStringLiteral("JU100 가든빌라 12"), QStringLiteral("JU100 삼익아파트 736-1"),
                                  QStringLiteral("JU100 성원아파트 700"), QStringLiteral("JU200 수리마을 33"),
                                  QStringLiteral("JU300 삼성빌딩 1-2")}))
        << order.join(QLatin1Char(',')).toStdString(); // "ju300" matches no visible area's code
    ASSERT_EQ(viaQt.details.size(), direct.details.size());
    for (int i = 0; i < direct.details.size(); ++i) {
        const DetailEntry &a = direct.details[i];
        const DetailEntry &b = viaQt.details[i];
        EXPECT_EQ((QStringList{a.code, a.dcode, a.daddr, a.dbunji, a.gno, a.initials}),
                  (QStringList{b.code, b.dcode, b.daddr, b.dbunji, b.gno, b.initials}));
    }
    EXPECT_EQ(direct.byCode, viaQt.byCode);
    EXPECT_EQ(direct.byName, viaQt.byName);
    EXPECT_EQ(direct.areas.size(), viaQt.areas.size());
    EXPECT_EQ(direct.groups.size(), viaQt.groups.size());
}

// Names without capitals: equal names of an area are ordered by lot number, equal ones
// in the table's order (told apart by their group), and both indexes are what sorting
// the loaded details afresh gives, whichever reader read them.
TEST_F(AddressBookTest, EqualNamesAreOrderedByLotAndTheIndexesMatchAFreshSort) {
    // There is no seed here, only two visible areas, so every detail below is kept.
    addArea({QStringLiteral("100"), QStringLiteral("서울"), QStringLiteral("강남구"), QStringLiteral("역삼동"),
             QString(), QStringLiteral("1"), 2});
    addArea({QStringLiteral("200"), QStringLiteral("경기"), QStringLiteral("양평군"), QStringLiteral("양서면"),
             QStringLiteral("양수리"), QStringLiteral("1"), 1});
    // Rows go in out of order. Two JU100 가든빌라 rows share lot "3" and differ only by gno.
    const DetailRow rows[] = {
        {QStringLiteral("JU100"), QStringLiteral("가든빌라"), QStringLiteral("3"), QStringLiteral("1"), {}},
        {QStringLiteral("JU200"), QStringLiteral("가든빌라"), QStringLiteral("7"), QStringLiteral("1"), {}},
        {QStringLiteral("JU100"), QStringLiteral("삼익아파트"), QStringLiteral("1"), QStringLiteral("1"), {}},
        {QStringLiteral("JU100"), QStringLiteral("가든빌라"), QStringLiteral("12"), QStringLiteral("1"), {}},
        {QStringLiteral("JU100"), QStringLiteral("가든빌라"), QStringLiteral("3"), QStringLiteral("2"), {}},
        {QStringLiteral("JU200"), QStringLiteral("나래빌"), QStringLiteral("1"), QStringLiteral("1"), {}},
    };
    for (const DetailRow &row : rows)
        addDetail(row);
    for (const TableRows::Reader reader : {TableRows::Reader::Best, TableRows::Reader::QtQuery}) {
        SCOPED_TRACE(reader == TableRows::Reader::Best ? "best" : "qt");
        AddressBook book;
        ASSERT_TRUE(LoadAddressBook(dmf->database(), book, reader));
        QStringList order;
        for (const DetailEntry &d : book.details)
            order << QStringList{d.code, d.daddr, d.dbunji, d.gno}.join(QLatin1Char(' '));
        // Lots compare as text, so "12" comes before "3". The two lot-3 rows keep insertion order,
        // gno 1 then gno 2.
        EXPECT_EQ(order, (QStringList{QStringLiteral("JU100 가든빌라 12 1"), QStringLiteral("JU100 가든빌라 3 1"),
                                      QStringLiteral("JU100 가든빌라 3 2"), QStringLiteral("JU100 삼익아파트 1 1"),
                                      QStringLiteral("JU200 가든빌라 7 1"), QStringLiteral("JU200 나래빌 1 1")}))
            << order.join(QLatin1Char(',')).toStdString();
        // byName indexes the details by name across areas. The four 가든빌라 entries (0, 1, 2 of
        // JU100, then 4 of JU200) come before 나래빌 (5) and 삼익아파트 (3).
        EXPECT_EQ(book.byName, (QVector<int>{0, 1, 2, 4, 5, 3}));
        AddressBook sorted = book;
        // IndexDetails rebuilds both indexes from the loaded details, and the loaded indexes must
        // equal that fresh result.
        IndexDetails(sorted);
        EXPECT_EQ(book.byName, sorted.byName);
        EXPECT_EQ(book.byCode, sorted.byCode);
    }
}

TEST(AddressBookOrder, CompareNoCaseFollowsTheTablesRule) {
    struct Case {
        QString a, b;
        int sign;
    } cases[] = {
        {QStringLiteral("ABC"), QStringLiteral("abc"), 0},
        {QStringLiteral("abc"), QStringLiteral("ABD"), -1}, // case-blind, unlike plain comparison
        {QStringLiteral("_"), QStringLiteral("A"), -1},     // letters compare as lower case
        {QStringLiteral("Z"), QStringLiteral("가"), -1},
        {QStringLiteral("ab"), QStringLiteral("abc"), -1},
        {QStringLiteral("\uFFFD"), QString::fromUcs4(U"\U0001D400"), -1}, // code point order
        {QStringLiteral("가"), QStringLiteral("가"), 0},
    };
    // Each case is checked both ways, so the comparison must be antisymmetric. In the "_" case,
    // 'A' folds to 'a' (0x61), which is above '_' (0x5F). U+FFFD sorts before U+1D400 by code
    // point, even though its UTF-16 unit 0xFFFD is above the surrogate 0xD835.
    for (const Case &c : cases) {
        SCOPED_TRACE((c.a + QStringLiteral(" vs ") + c.b).toStdString());
        const int got = CompareNoCase(c.a, c.b);
        // Only the sign of the result is compared.
        EXPECT_EQ((got > 0) - (got < 0), c.sign);
        const int back = CompareNoCase(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

TEST_F(AddressBookTest, EmptyBookLoadsNothingAndPanelStartsTheImport) {
    // The only area is hidden, so nothing is visible and the load reports false.
    addArea({QStringLiteral("400"), QStringLiteral("서울"), QStringLiteral("강남구"), QStringLiteral("논현동"), QString(), QStringLiteral("0"), 0});
    AddressBook book;
    EXPECT_FALSE(LoadAddressBook(dmf->database(), book));
    EXPECT_TRUE(book.areas.isEmpty());

    FakeAddressTarget target;
    AddressBookPanel panel;
    panel.setTarget(&target);
    // Loading an empty book, the panel asks its target to start the address import.
    EXPECT_FALSE(panel.LoadAddressBook(dmf->database()));
    EXPECT_EQ(target.steps, QStringList{QStringLiteral("import")});
}

TEST_F(AddressBookTest, FiltersWalkTheLists) {
    seed();
    AddressBook book;
    ASSERT_TRUE(LoadAddressBook(dmf->database(), book));
    struct Case {
        const char *name;
        QString area, initials, key;
        QStringList expected;
    };
    // Initials cases match anywhere within the initials, so ㅇㅍ is found inside ㅅㅇㅇㅍㅌ. A consonant
    // key covers the given area's details, or every area's without one, listed by name. "reset"
    // with an area lists all five of its details, empty name first.
    const QList<Case> cases{
        {"reset shows the area's details", QStringLiteral("100"), {}, QStringLiteral("reset"),
         {QStringLiteral(""), QStringLiteral("ABC타워"), QStringLiteral("가든빌라"), QStringLiteral("삼익아파트"), QStringLiteral("성원아파트")}},
        {"reset without an area shows nothing", {}, {}, QStringLiteral("reset"), {}},
        {"consonant within the area", QStringLiteral("100"), {}, QStringLiteral("ㅅ"),
         {QStringLiteral("삼익아파트"), QStringLiteral("성원아파트")}},
        {"consonant over every area, by name", {}, {}, QStringLiteral("ㅅ"),
         {QStringLiteral("삼성빌딩"), QStringLiteral("삼익아파트"), QStringLiteral("성원아파트"), QStringLiteral("수리마을")}},
        {"Latin names", {}, {}, QStringLiteral("abc"), {QStringLiteral("ABC타워")}},
        {"initials anywhere, computed or stored", QStringLiteral("100"), QStringLiteral("ㅇㅍ"), {},
         {QStringLiteral("삼익아파트"), QStringLiteral("성원아파트")}},
        {"initials of a computed dcho", {}, QStringLiteral("ㅅㅇ"), {},
         {QStringLiteral("삼익아파트"), QStringLiteral("성원아파트")}},
        {"initials found nowhere", {}, QStringLiteral("ㅎㅎ"), {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Names(book, FilterDetails(book, c.area, c.initials, c.key)), c.expected) << c.name;

    QStringList labels;
    // Areas are filtered by the consonant of their label and listed in area order, 양수리 (200)
    // before 역삼동 (100).
    for (int i : FilterAreas(book, QStringLiteral("ㅇ")))
        labels << book.areas[i].label();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("양수리"), QStringLiteral("역삼동")}));
    EXPECT_EQ(FilterAreas(book, QStringLiteral("ㄱ")).size(), 1); // 개포동
    EXPECT_EQ(FilterAreas(book, QStringLiteral("reset")).size(), 3);
    // ㄴ would only match 논현동, and that area is hidden.
    EXPECT_TRUE(FilterAreas(book, QStringLiteral("ㄴ")).isEmpty());
}

TEST(AddressBookLayout, BlockCountsFromWidths) {
    struct Case {
        int width, areas, details;
    };
    // Every width, even 0, gives at least one block of each kind.
    for (const Case &c : {Case{0, 1, 1}, Case{89, 1, 1}, Case{156, 1, 1}, Case{157, 1, 1},
                          Case{180, 2, 1}, Case{312, 3, 2}, Case{500, 5, 3}, Case{1000, 11, 6}}) {
        EXPECT_EQ(AreaBlockCount(c.width), c.areas) << c.width;
        EXPECT_EQ(DetailBlockCount(c.width), c.details) << c.width;
    }
}

TEST(AddressBookLayout, BlocksFillRowsLeftToRight) {
    BlockGridModel model([](int i) { return QString::number(i); });
    model.setBlocks(3);
    // Seven entries sit in rows of three, entry k at row k / 3 and column k % 3. So 16 is at (2,
    // 0), and (2, 1) is empty, which reads as -1.
    model.setEntries({10, 11, 12, 13, 14, 15, 16});
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.entryAt(0, 2), 12);
    EXPECT_EQ(model.entryAt(1, 0), 13);
    EXPECT_EQ(model.entryAt(2, 0), 16);
    EXPECT_EQ(model.entryAt(2, 1), -1);
    EXPECT_EQ(model.data(model.index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("16"));
    // Zero blocks is raised to one, which gives one entry per row and seven rows.
    model.setBlocks(0);
    EXPECT_EQ(model.blocks(), 1);
    EXPECT_EQ(model.rowCount(), 7);
}

class AddressBookPanelTest : public AddressBookTest {
protected:
    FakeAddressTarget target;
    AddressBookPanel panel;

    // The panel is shown and exposed before loading, so that visualRect() in clickArea() returns a
    // real cell.
    void SetUp() override {
        seed();
        panel.setTarget(&target);
        panel.resize(900, 400);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        ASSERT_TRUE(panel.LoadAddressBook(dmf->database()));
    }
    void press(const QString &key) {
        const int i = static_cast<int>(AddressBookPanel::ConsonantKeys().indexOf(key));
        // The first 14 keys have buttons named by position (btn_initial_1 and on); the rest, such
        // as "reset", are named by their own text.
        const QString name = i < 14 ? QStringLiteral("btn_initial_%1").arg(i + 1) : QStringLiteral("btn_initial_") + key;
        auto *b = panel.findChild<QPushButton *>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
    }
    // Types into txt_cho_detail one key event per text, as a keyboard or an input method
    // committing a composed string would.
    void type(const QStringList &keys) {
        for (const QString &ch : keys) {
            // A whole string such as "ㅅㅇ" arrives in one event, so the panel sees one edit and not
            // one per character.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
            QApplication::sendEvent(cho(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
            QApplication::sendEvent(cho(), &release);
        }
    }
    QLineEdit *cho() { return panel.findChild<QLineEdit *>(QStringLiteral("txt_cho_detail")); }
    // Clicks the area with the label in the area grid.
    void clickArea(const QString &label) {
        const BlockGridModel &m = panel.areaModel();
        // Finds the label among the displayed cells and clicks the centre of its cell in the
        // grid's viewport.
        for (int r = 0; r < m.rowCount(); ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                if (m.data(m.index(r, c), Qt::DisplayRole).toString() == label) {
                    auto *grid = panel.findChild<QTableView *>(QStringLiteral("grd_addrmaster"));
                    const QRect cell = grid->visualRect(m.index(r, c));
                    ASSERT_TRUE(cell.isValid());
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                    return;
                }
        FAIL() << "no area " << label.toStdString();
    }
};

TEST_F(AddressBookPanelTest, ButtonsDoNothingBeforeATargetAndThenFilterAreas) {
    // Before the area grid is entered, the consonant target is None, so the press leaves all three
    // areas shown.
    press(QStringLiteral("ㅇ"));
    EXPECT_EQ(panel.shownAreaLabels().size(), 3);
    EXPECT_EQ(panel.consonantTarget(), AddressBookPanel::ConsonantTarget::None);
    panel.grd_addrmasterEnter();
    press(QStringLiteral("ㅇ"));
    EXPECT_EQ(panel.shownAreaLabels(), (QStringList{QStringLiteral("양수리"), QStringLiteral("역삼동")}));
    press(QStringLiteral("reset"));
    EXPECT_EQ(panel.shownAreaLabels().size(), 3);
}

TEST_F(AddressBookPanelTest, AreaClickFillsTheFormAndTwoConsonantsSearchInitials) {
    target.fields[OrderField::Addr2] = QStringLiteral("old");
    // An area click gives Addr1 the area's address line and clears the old Addr2. The target runs
    // reset, then times, and the keypad moves to Addr2.
    clickArea(QStringLiteral("역삼동"));
    EXPECT_EQ(target.fields[OrderField::Addr1], QStringLiteral("서울 강남구 역삼동"));
    EXPECT_EQ(target.fields[OrderField::Addr2], QString());
    EXPECT_EQ(target.steps, (QStringList{QStringLiteral("reset"), QStringLiteral("times")}));
    EXPECT_EQ(target.keypad, OrderField::Addr2);
    // Consonants now go to the detail list, which shows the area's five details.
    EXPECT_EQ(panel.consonantTarget(), AddressBookPanel::ConsonantTarget::Details);
    EXPECT_EQ(panel.shownDetailNames().size(), 5);

    press(QStringLiteral("ㅅ"));
    EXPECT_EQ(panel.shownDetailNames(), (QStringList{QStringLiteral("삼익아파트"), QStringLiteral("성원아파트")}));
    // A second consonant joins the first in txt_cho_detail, and the pair is searched as initials.
    // Adding ㄱ makes ㅅㅇㄱ, which no detail has.
    press(QStringLiteral("ㅇ"));
    EXPECT_EQ(cho()->text(), QStringLiteral("ㅅㅇ"));
    EXPECT_EQ(panel.shownDetailNames(), (QStringList{QStringLiteral("삼익아파트"), QStringLiteral("성원아파트")}));
    press(QStringLiteral("ㄱ"));
    EXPECT_TRUE(panel.shownDetailNames().isEmpty());
    // reset empties the box and lists the area's details again.
    press(QStringLiteral("reset"));
    EXPECT_EQ(cho()->text(), QString());
    EXPECT_EQ(panel.shownDetailNames().size(), 5);
}

TEST_F(AddressBookPanelTest, AreaClickIsGuardedByTheOrderForm) {
    struct Case {
        bool send, submitting, wait;
    };
    // Each case trips one guard: sending disabled, a submit under way, or wait set. In none of
    // them may a field be written.
    for (const Case &c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        target.sendEnabled = c.send;
        target.submitting = c.submitting;
        target.wait = c.wait;
        target.fields.clear();
        clickArea(QStringLiteral("역삼동"));
        EXPECT_TRUE(target.fields.isEmpty()) << c.send << c.submitting << c.wait;
    }
}

TEST_F(AddressBookPanelTest, TypedInitialsAndResetWithoutArea) {
    clickArea(QStringLiteral("역삼동"));
    auto *chk = panel.findChild<QCheckBox *>(QStringLiteral("chk_addrgroup"));
    // With chk_addrgroup checked, reset leaves the detail list empty.
    chk->setChecked(true);
    press(QStringLiteral("reset"));
    EXPECT_TRUE(panel.shownDetailNames().isEmpty());

    // The box keeps the focus with its text selected after each search.
    cho()->setFocus();
    type({QStringLiteral("ㅅㅇ")});
    EXPECT_EQ(cho()->text(), QStringLiteral("ㅅㅇ"));
    EXPECT_EQ(cho()->selectedText(), QStringLiteral("ㅅㅇ"));
    EXPECT_TRUE(cho()->hasFocus());
    EXPECT_EQ(panel.shownDetailNames(), (QStringList{QStringLiteral("삼익아파트"), QStringLiteral("성원아파트")}));
    // The next initials typed replace the selected ones: a new search. Blanks are taken
    // out of the box after the search.
    chk->setChecked(false);
    // The blank in "ㅂ ㄹ" is removed after the search and the text stays selected, so the next "ㅂㄹ"
    // replaces it instead of being appended.
    type({QStringLiteral("ㅂ ㄹ")});
    EXPECT_EQ(cho()->text(), QStringLiteral("ㅂㄹ"));
    EXPECT_TRUE(cho()->hasSelectedText());
    type({QStringLiteral("ㅂㄹ")});
    EXPECT_EQ(cho()->text(), QStringLiteral("ㅂㄹ"));
    // ㅂㄹ lies inside 가든빌라's initials, ㄱㄷㅂㄹ.
    EXPECT_EQ(panel.shownDetailNames(), QStringList{QStringLiteral("가든빌라")});
    type({QStringLiteral("ㄱ")});
    EXPECT_EQ(cho()->text(), QStringLiteral("ㄱ"));

    panel.clearTypedInitials();
    EXPECT_TRUE(panel.typedInitials().isEmpty());
}

TEST_F(AddressBookPanelTest, GroupAndDetailClicks) {
    clickArea(QStringLiteral("역삼동"));
    panel.grd_addrgroupClickCell(1); // 빌라, gno 2
    // Group gno 2 keeps only the area's details with gno 2, which are 가든빌라 and 성원아파트.
    EXPECT_EQ(panel.shownDetailNames(), (QStringList{QStringLiteral("가든빌라"), QStringLiteral("성원아파트")}));
    panel.grd_addrgroupClickCell(0); // 그룹전체
    EXPECT_EQ(panel.shownDetailNames().size(), 5);

    target.steps.clear();
    target.wait = true;
    target.fields[OrderField::RoadName] = QStringLiteral("테헤란로");
    // Detail cells fill rows left to right, so flat index i sits at row i / blocks and column i %
    // blocks.
    const int samik = static_cast<int>(panel.shownDetailNames().indexOf(QStringLiteral("삼익아파트")));
    const int blocks = panel.detailModel().blocks();
    panel.grd_addrdetailClickCell(samik / blocks, samik % blocks);
    // A detail click writes the area line, the lot, and the name with a trailing space. It also
    // clears RoadName and wait, puts the keypad on Addr3 with the caret at the end, and runs only
    // the check step.
    EXPECT_EQ(target.fields[OrderField::Addr1], QStringLiteral("서울 강남구 역삼동"));
    EXPECT_EQ(target.fields[OrderField::Addr2], QStringLiteral("736-1"));
    EXPECT_EQ(target.fields[OrderField::Addr3], QStringLiteral("삼익아파트 "));
    EXPECT_EQ(target.fields[OrderField::RoadName], QString());
    EXPECT_FALSE(target.wait);
    EXPECT_EQ(target.keypad, OrderField::Addr3);
    EXPECT_TRUE(target.caretAtEnd);
    EXPECT_EQ(target.steps, QStringList{QStringLiteral("check")});

    // While a submit is under way, a detail click writes nothing.
    target.submitting = true;
    target.fields.clear();
    panel.grd_addrdetailClickCell(0, 0);
    EXPECT_TRUE(target.fields.isEmpty());
}

TEST_F(AddressBookPanelTest, ImportButtonAndNamedControls) {
    // The import is offered once the book has areas, too.
    auto *load = panel.findChild<QPushButton *>(QStringLiteral("btn_address_load"));
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->text(), QStringLiteral("주소가져오기"));
    EXPECT_TRUE(load->isVisible());
    // The import request goes out as a signal and not through the target's steps.
    QSignalSpy wanted(&panel, &AddressBookPanel::addressImportRequested);
    load->click();
    EXPECT_EQ(wanted.size(), 1);
    EXPECT_TRUE(target.steps.isEmpty());
    // Every control under the panel must have an object name.
    EXPECT_TRUE(UnnamedControls(&panel).isEmpty()) << UnnamedControls(&panel).join(',').toStdString();
}

TEST_F(AddressBookPanelTest, WidthsSetTheBlockCounts) {
    panel.Splitter2Moved();
    const int areaBlocks = panel.areaModel().blocks();
    const int detailBlocks = panel.detailModel().blocks();
    EXPECT_GE(areaBlocks, 1);
    EXPECT_GE(detailBlocks, 1);
    panel.resize(1800, 400);
    // Lets the resize take effect before Splitter2Moved() reads the widths.
    QTest::qWait(0);
    panel.Splitter2Moved();
    // A wider panel never gives fewer detail blocks, and it gives more blocks in total.
    EXPECT_GE(panel.detailModel().blocks(), detailBlocks);
    EXPECT_GT(panel.detailModel().blocks() + panel.areaModel().blocks(), detailBlocks + areaBlocks);
    // Three areas in rows of areaBlocks make ceil(3 / blocks) rows, for example 2 rows for 2
    // blocks.
    EXPECT_EQ(panel.areaModel().rowCount(), (3 + panel.areaModel().blocks() - 1) / panel.areaModel().blocks());
}

} // namespace
