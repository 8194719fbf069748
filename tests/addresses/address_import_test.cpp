// The address import: reading the agency's replies, replacing the address book (all or
// nothing), the lot changes after login, and one import from agency-sim.

#include "addresses/address_import.h"
#include "addresses/address_requests.h"
#include "addresses/address_import_dialog.h"
#include "support/sim_harness.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/local_tables.h"
#include "core/local_query.h"
#include "core/paths.h"
#include "core/table_switch.h"
#include "core/tables_lock.h"
#include "support/fake_message_box.h"
#include "support/temp_home.h"
#include "web/web_client.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Parses the JSON into a reply; a parse failure is recorded with the offending text but does not
// stop the test, and a default reply is returned so the reader under test still gets something to
// refuse.
web::WebReply ReplyOf(const QByteArray &json) {
    auto r = web::WebReply::parse(json);
    EXPECT_TRUE(r.has_value()) << json.toStdString();
    return r.value_or(web::WebReply{});
}

// Builds an area fixed to 서울 강남구 with an empty ri; withDetails defaults to true, the same default
// ReadZoneList gives, so most callers only pass code, dong and chosen.
ZoneArea Area(const QString &code, const QString &dong, bool chosen, bool withDetails = true) {
    ZoneArea a;
    a.code = code;
    a.sido = QStringLiteral("서울");
    a.gugun = QStringLiteral("강남구");
    a.dong = dong;
    a.chosen = chosen;
    a.withDetails = withDetails;
    return a;
}

// The detail's code is the area code prefixed with "JU", the same link the seeded row JU900 has to
// area 900, so ReplaceAddressBook can tell which area each detail belongs to; the bunji also ends
// the building name, so rows can be told apart by dbunji alone.
ZoneDetail Detail(const QString &areaCode, const QString &dcode, const QString &bunji) {
    return {QStringLiteral("JU") + areaCode, dcode, QStringLiteral("건물") + bunji, bunji, QStringLiteral("1")};
}

// Gives an empty string when the file cannot be opened, so a contains() check on it simply fails.
QString ReadText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each test gets its own temporary home and fresh local tables; home is declared first, so it
// exists before the tables are created and is removed only after they are destroyed.
class AddressImportTest : public ::testing::Test {
protected:
    // Clears the table switch hook even when a test fails before clearing it, so an injected write
    // fault cannot leak into later tests.
    void TearDown() override { SetTableSwitchHook({}); }

    TempHome home;
    std::unique_ptr<LocalTables> dmf = std::make_unique<LocalTables>();

    QSqlDatabase db() const { return dmf->database(); }

    // ASSERT_TRUE here only returns from this helper, so a failed statement is reported but the
    // calling test runs on.
    void exec(const QString &sql, const QVariantList &binds = {}) {
        QSqlQuery q = dmf->query();
        ASSERT_TRUE(ExecLocalQuery(q, sql, QStringLiteral("Test: "), binds)) << sql.toStdString();
    }
    // Every row of a statement, its columns joined by "/".
    QStringList rows(const QString &sql) const {
        // The do/while reads the current row before calling next(), so it relies on OpenLocalQuery
        // leaving the query on the first row; an empty result or a failed statement gives an empty
        // list, which the checks on empty tables rely on.
        QStringList out;
        QSqlQuery q = dmf->query();
        if (!OpenLocalQuery(q, sql, QStringLiteral("Test: ")))
            return out;
        do {
            QStringList cols;
            for (int i = 0; i < q.record().count(); ++i)
                cols << q.value(i).toString();
            out << cols.join(QLatin1Char('/'));
        } while (q.next());
        return out;
    }
    // The "old book": one visible area 900 (역삼동, datatype '1', int1 3), one of its lots (0001,
    // bunji 700, group 2) and group 2. Tests compare against these rows to see what an import
    // replaces and what it keeps.
    void seedOldBook() {
        exec(QStringLiteral("INSERT INTO AddrMaster (code, addr, sido, gugun, dong, ri, datatype, int1) "
                            "VALUES ('900', '서울 강남구 역삼동', '서울', '강남구', '역삼동', '', '1', 3)"));
        exec(QStringLiteral("INSERT INTO AddrDetail (code, dcode, daddr, dbunji, gno) "
                            "VALUES ('JU900', '0001', '역삼빌딩', '700', '2')"));
        exec(QStringLiteral("INSERT INTO AddrGroup (gno, gname) VALUES ('2', '빌라')"));
    }
};

// The first element's code " 11 " is trimmed to "11" and its ri "x" is read as empty; the third
// element lacks gugun and dong, so only two areas come back.
TEST(ZoneListReading, AreasTrimmedWithXAsEmptyAndRefusalsRejected) {
    const auto areas = ReadZoneList(ReplyOf(
        R"({"results":"1","records":2,"rows":[
             {"code":" 11 ","sido":"서울","gugun":"강남구","dong":"역삼동","ri":"x"},
             {"code":"12","sido":"경기","gugun":"양평군","dong":"양서면 ","ri":"양수리"},
             {"code":"13","sido":"경기"}]})"));
    ASSERT_TRUE(areas.has_value());
    ASSERT_EQ(areas->size(), 2); // the element without its parts is skipped
    EXPECT_EQ(areas->at(0).code, QStringLiteral("11"));
    EXPECT_EQ(areas->at(0).ri, QString());
    // serviceArea joins sido, gugun, dong and ri with spaces and leaves out an empty ri: "서울 강남구
    // 역삼동" has three parts and the 양수리 area has four, with the trailing space of "양서면 " removed.
    EXPECT_EQ(areas->at(0).serviceArea(), QStringLiteral("서울 강남구 역삼동"));
    EXPECT_EQ(areas->at(1).serviceArea(), QStringLiteral("경기 양평군 양서면 양수리"));
    EXPECT_FALSE(areas->at(0).chosen);
    EXPECT_TRUE(areas->at(0).withDetails);
    // With no area chosen the code list is empty rather than a lone separator.
    EXPECT_EQ(ChosenAreaCodes(*areas), QString());

    // Refused in turn: zero records, results "0", results missing, and a records value that is not
    // a number.
    for (const char *refused : {R"({"results":"1","records":0,"rows":[]})", R"({"results":"0","records":3})",
                                R"({"records":3,"rows":[]})", R"({"results":"1","records":"none"})"})
        EXPECT_FALSE(ReadZoneList(ReplyOf(refused)).has_value()) << refused;
}

// The book holds 900/역삼동 (datatype '1') and 901/삼성동 (datatype '0'); the offered areas carry
// different codes, so they can only match the book by their place names.
TEST_F(AddressImportTest, AreasAlreadyImportedStartChosen) {
    seedOldBook();
    exec(QStringLiteral("INSERT INTO AddrMaster (code, sido, gugun, dong, ri, datatype) "
                        "VALUES ('901', '서울', '강남구', '삼성동', '', '0')"));
    QList<ZoneArea> areas{Area(QStringLiteral("1"), QStringLiteral("역삼동"), false),
                          Area(QStringLiteral("2"), QStringLiteral("삼성동"), false),
                          Area(QStringLiteral("3"), QStringLiteral("대치동"), false)};
    MarkImportedAreas(db(), areas);
    EXPECT_TRUE(areas[0].chosen);
    EXPECT_FALSE(areas[1].chosen); // hidden in the book
    EXPECT_FALSE(areas[2].chosen);
    // Chosen codes are each followed by "|", so one chosen area gives "1|".
    EXPECT_EQ(ChosenAreaCodes(areas), QStringLiteral("1|"));
}

// Areas 1 and 2 are chosen, but area 2 asks for no details; area 3 is offered but not chosen; the
// reply also carries details for area 4, which was not offered at all.
TEST_F(AddressImportTest, ImportStoresChosenAreasAndOnlyTheDetailsAskedFor) {
    seedOldBook();
    const QList<ZoneArea> areas{Area(QStringLiteral("1"), QStringLiteral("역삼동"), true),
                                Area(QStringLiteral("2"), QStringLiteral("삼성동"), true, false),
                                Area(QStringLiteral("3"), QStringLiteral("대치동"), false)};
    ZoneImport import;
    import.details = {Detail(QStringLiteral("1"), QStringLiteral("0001"), QStringLiteral("10")),
                      Detail(QStringLiteral("2"), QStringLiteral("0001"), QStringLiteral("20")),
                      Detail(QStringLiteral("3"), QStringLiteral("0001"), QStringLiteral("30")),
                      Detail(QStringLiteral("4"), QStringLiteral("0001"), QStringLiteral("40"))};
    ASSERT_TRUE(ReplaceAddressBook(db(), areas, import));

    // The old area 900 is gone, addr is built from sido, gugun and dong, and int1 starts at 0
    // rather than keeping the old area's 3.
    EXPECT_EQ(rows(QStringLiteral("SELECT code, addr, ri, datatype, int1 FROM AddrMaster ORDER BY code")),
              (QStringList{"1/서울 강남구 역삼동//1/0", "2/서울 강남구 삼성동//1/0"}));
    // Area 2 without its details, area 3 not chosen; the area not offered comes along.
    EXPECT_EQ(rows(QStringLiteral("SELECT code, dbunji FROM AddrDetail ORDER BY code")),
              (QStringList{"JU1/10", "JU4/40"}));
    // The import carries no groups, so the old group 2 survives.
    EXPECT_EQ(rows(QStringLiteral("SELECT gno, gname FROM AddrGroup")), (QStringList{"2/빌라"}));
}

// Groups are replaced only when records_group is above zero: rows with records_group 0 keep the
// old group, a reply with no group keys keeps it, and records_group given as the string "2"
// replaces it with both rows.
TEST_F(AddressImportTest, GroupsReplacedOnlyWhenTheReplyHoldsSome) {
    struct Case {
        const char *json;
        QStringList groups;
    };
    // These replies give results as the number 1, where the zone list replies give the string "1";
    // both are accepted.
    const Case cases[] = {
        {R"({"results":1,"records":1,"rows_detail":[],"records_group":0,"rows_group":[{"gno":"5","gname":"x"}]})",
         {"2/빌라"}},
        {R"({"results":1,"records":1,"rows_detail":[]})", {"2/빌라"}},
        {R"({"results":1,"records":1,"rows_detail":[],"records_group":"2",
             "rows_group":[{"gno":"1","gname":"아파트"},{"gno":"3","gname":"상가"}]})",
         {"1/아파트", "3/상가"}},
    };
    for (const Case &c : cases) {
        // seedOldBook inserts group 2 again, so the groups left by the previous case are cleared
        // first; the other two tables are replaced by each import anyway.
        exec(QStringLiteral("DELETE FROM AddrGroup"));
        seedOldBook();
        const auto import = ReadZoneDetails(ReplyOf(c.json));
        ASSERT_TRUE(import.has_value()) << c.json;
        ASSERT_TRUE(ReplaceAddressBook(db(), {Area(QStringLiteral("1"), QStringLiteral("역삼동"), true)}, *import));
        EXPECT_EQ(rows(QStringLiteral("SELECT gno, gname FROM AddrGroup ORDER BY gno")), c.groups) << c.json;
    }
    // A detail reply with zero records is refused outright.
    EXPECT_FALSE(ReadZoneDetails(ReplyOf(R"({"results":1,"records":0,"rows_detail":[]})")).has_value());
}

// The snapshot covers all three tables, so the check below shows the failure left no partial
// change in any of them.
TEST_F(AddressImportTest, ImportFailingHalfWayKeepsTheOldBook) {
    seedOldBook();
    const QStringList before = rows(QStringLiteral("SELECT * FROM AddrMaster")) +
                               rows(QStringLiteral("SELECT * FROM AddrDetail")) +
                               rows(QStringLiteral("SELECT * FROM AddrGroup"));
    // The third detail cannot be written.
    SetTableSwitchHook(
        [](TableSwitchStep step, int index) { return !(step == TableSwitchStep::RowWritten && index == 2); });
    ZoneImport import;
    import.details = {Detail(QStringLiteral("1"), QStringLiteral("0001"), QStringLiteral("11")),
                      Detail(QStringLiteral("1"), QStringLiteral("0002"), QStringLiteral("12")),
                      Detail(QStringLiteral("1"), QStringLiteral("0003"), QStringLiteral("13"))};
    import.groups = QList<ZoneGroup>{{QStringLiteral("1"), QStringLiteral("아파트")}};
    EXPECT_FALSE(ReplaceAddressBook(db(), {Area(QStringLiteral("1"), QStringLiteral("역삼동"), true)}, import));
    // The hook is cleared before reading back, so the comparison and the retry run without the
    // fault.
    SetTableSwitchHook({});
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM AddrMaster")) + rows(QStringLiteral("SELECT * FROM AddrDetail")) +
                  rows(QStringLiteral("SELECT * FROM AddrGroup")),
              before);
    // No "*.new*" files are left in the data folder after the rollback.
    EXPECT_TRUE(QDir(Paths::FdbDir()).entryList({QStringLiteral("*.new*")}, QDir::Files).isEmpty());
    // The rollback is also reported in the info log, in this exact wording.
    EXPECT_TRUE(ReadText(Paths::InfoLogFile())
                    .contains(QStringLiteral("AddrMasterSave: import rolled back, the previous address book is kept")));

    // The next import goes through once the fault is gone.
    EXPECT_TRUE(ReplaceAddressBook(db(), {Area(QStringLiteral("1"), QStringLiteral("역삼동"), true)}, import));
    // The retry writes all three lots.
    EXPECT_EQ(rows(QStringLiteral("SELECT dbunji FROM AddrDetail ORDER BY dbunji")), (QStringList{"11", "12", "13"}));
}

// The next number is the largest existing one plus one, padded to at least four digits: "0011"
// gives "0012", "9999" gives "10000", which grows past four digits, and an empty or non-numeric
// largest starts again at "0001".
TEST(DetailNumbering, NextNumberPaddedToFourDigits) {
    const std::pair<const char *, const char *> cases[] = {
        {"", "0001"}, {"0001", "0002"}, {"0011", "0012"}, {"9999", "10000"}, {"12345", "12346"}, {"abc", "0001"}};
    for (const auto &[largest, next] : cases)
        EXPECT_EQ(NextDetailNumber(QString::fromUtf8(largest)), QString::fromUtf8(next)) << largest;
    // 2147483647 is the largest 32-bit int, so there is no next number, and a value beyond that
    // range is refused as well.
    EXPECT_FALSE(NextDetailNumber(QStringLiteral("2147483647")).has_value());
    EXPECT_FALSE(NextDetailNumber(QStringLiteral("99999999999")).has_value());
}

// As in the zone list, the ri "x" reads as empty and the other fields are kept as sent.
TEST(AddressChangeReading, OnlyResultsExactlyOneWithRecords) {
    const auto ok = ReadAddressChanges(ReplyOf(R"({"results":"1","records":1,"rows":[
        {"sido":"서울","gugun":"강남구","dong":"역삼동","ri":"x","bunji":"7","apt":"새빌딩","gno":"1"}]})"));
    ASSERT_TRUE(ok.has_value());
    ASSERT_EQ(ok->size(), 1);
    EXPECT_EQ(ok->at(0).ri, QString());
    EXPECT_EQ(ok->at(0).apt, QStringLiteral("새빌딩"));
    // Refused: results " 1" with a space (so results is not trimmed), zero records, results "2",
    // and a reply whose only row carries no more than sido.
    for (const char *refused : {R"({"results":" 1","records":1,"rows":[]})", R"({"results":"1","records":0})",
                                R"({"results":"2","records":1,"rows":[]})",
                                R"({"results":"1","records":1,"rows":[{"sido":"서울"}]})"})
        EXPECT_FALSE(ReadAddressChanges(ReplyOf(refused)).has_value()) << refused;
}

// The book's area 900/역삼동 now has lots 0001 (bunji 700) and 0011 (bunji 701); the changes touch
// bunji 700 of 역삼동, a lot in 삼성동, which is not in the book, and a new bunji 702 of 역삼동.
TEST_F(AddressImportTest, LotChangesReplaceOrAddLotsOfImportedAreasOnly) {
    seedOldBook();
    exec(QStringLiteral("INSERT INTO AddrDetail (code, dcode, daddr, dbunji, gno) "
                        "VALUES ('JU900', '0011', '역삼상가', '701', '3')"));
    const QList<AddressChange> changes{
        {QStringLiteral("서울"), QStringLiteral("강남구"), QStringLiteral("역삼동"), QString(), QStringLiteral("700"),
         QStringLiteral("역삼센트럴"), QStringLiteral("1")},
        {QStringLiteral("서울"), QStringLiteral("강남구"), QStringLiteral("삼성동"), QString(), QStringLiteral("159"),
         QStringLiteral("파르나스타워"), QStringLiteral("3")},
        {QStringLiteral("서울"), QStringLiteral("강남구"), QStringLiteral("역삼동"), QString(), QStringLiteral("702"),
         QStringLiteral("새집"), QStringLiteral("0")},
    };
    // Only the two 역삼동 changes count. Bunji 700's old row 0001 is gone and the changed lot is
    // written under the next number after the largest, 0011 → 0012, carrying the new building name
    // and group. The new bunji 702 then takes 0013, while lot 0011 is left as it was.
    EXPECT_EQ(ApplyAddressChangeRows(db(), changes), 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT code, dcode, daddr, dbunji, gno FROM AddrDetail ORDER BY dcode")),
              (QStringList{"JU900/0011/역삼상가/701/3", "JU900/0012/역삼센트럴/700/1", "JU900/0013/새집/702/0"}));
}

// No zone list is loaded, so no area can be chosen; RunImport alerts, leaves the window idle and
// emits no importFinished.
TEST_F(AddressImportTest, ImportWindowAlertsWhenNothingIsChosen) {
    Clock clock;
    web::WebClient client(Config{}, clock);
    AddressImportDialog window(client, db(), QStringLiteral("gn01"));
    QSignalSpy finished(&window, &AddressImportDialog::importFinished);
    QCoro::waitFor(window.RunImport());
    EXPECT_EQ(window.alertMarkup(), AddressImportDialog::NothingChosenMarkup());
    EXPECT_TRUE(window.alertMarkup().contains(QStringLiteral("가져올 서비스 지역을 하나이상 선택하세요.")));
    EXPECT_FALSE(window.busy());
    EXPECT_EQ(finished.count(), 0);
}

// The agency (centre) of agency-sim's demo store.
const QString kAgency = QStringLiteral("gn01");

// SetUp starts the agency-sim process and builds the web client from the config file it provides;
// a failed start stops the test there. clock is declared before client, so it outlives the client
// built on it.
class SimImport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start());
        client = std::make_unique<web::WebClient>(Config::load(sim.configFile), clock);
    }
    // Unlike the other fixture's helper, this one keeps only the first column of each row.
    QStringList rows(const QString &sql) const {
        QStringList out;
        QSqlQuery q = dmf->query();
        if (!OpenLocalQuery(q, sql, QStringLiteral("Test: ")))
            return out;
        do
            out << q.value(0).toString();
        while (q.next());
        return out;
    }

    TempHome home;
    std::unique_ptr<LocalTables> dmf = std::make_unique<LocalTables>();
    SimProcess sim;
    Clock clock;
    std::unique_ptr<web::WebClient> client;
};

// The book starts empty, so every offered area loads unchosen and with its details checked.
TEST_F(SimImport, ImportTwoAreasThenApplyTheLotChanges) {
    AddressImportDialog window(*client, dmf->database(), kAgency);
    QCoro::waitFor(window.LoadZoneList());
    auto *grid = window.findChild<QTableWidget *>(QStringLiteral("grd_address_master1"));
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->rowCount(), 2);
    EXPECT_FALSE(window.busy());

    // 역삼동 with its details, 양수리 without.
    int yeoksam = -1, yangsu = -1;
    // 역삼동 is found by its dong and 양수리 by its ri.
    for (int r = 0; r < grid->rowCount(); ++r) {
        EXPECT_EQ(grid->item(r, AddressImportDialog::ColChosen)->checkState(), Qt::Unchecked);
        EXPECT_EQ(grid->item(r, AddressImportDialog::ColDetails)->checkState(), Qt::Checked);
        if (grid->item(r, AddressImportDialog::ColDong)->text() == QStringLiteral("역삼동"))
            yeoksam = r;
        if (grid->item(r, AddressImportDialog::ColRi)->text() == QStringLiteral("양수리"))
            yangsu = r;
    }
    ASSERT_GE(yeoksam, 0);
    ASSERT_GE(yangsu, 0);
    // 역삼동 is shown with an empty ri.
    EXPECT_EQ(grid->item(yeoksam, AddressImportDialog::ColRi)->text(), QString());
    // 역삼동 is imported with its details; 양수리 is imported without them.
    grid->item(yeoksam, AddressImportDialog::ColChosen)->setCheckState(Qt::Checked);
    grid->item(yangsu, AddressImportDialog::ColChosen)->setCheckState(Qt::Checked);
    grid->item(yangsu, AddressImportDialog::ColDetails)->setCheckState(Qt::Unchecked);
    const QString yeoksamCode = grid->item(yeoksam, AddressImportDialog::ColCode)->text();
    const QString yangsuCode = grid->item(yangsu, AddressImportDialog::ColCode)->text();

    QSignalSpy finished(&window, &AddressImportDialog::importFinished);
    QCoro::waitFor(window.RunImport());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(window.busy());

    // ORDER BY code with this expected order assumes 역삼동's code sorts before 양수리's.
    EXPECT_EQ(rows(QStringLiteral("SELECT code FROM AddrMaster ORDER BY code")),
              (QStringList{yeoksamCode, yangsuCode}));
    const QStringList detailCodes = rows(QStringLiteral("SELECT DISTINCT code FROM AddrDetail"));
    // Only 역삼동 has details, as 양수리 was imported without them.
    EXPECT_EQ(detailCodes, QStringList{QStringLiteral("JU") + yeoksamCode});
    EXPECT_GT(rows(QStringLiteral("SELECT code FROM AddrDetail")).size(), 10);
    EXPECT_FALSE(rows(QStringLiteral("SELECT gno FROM AddrGroup")).isEmpty());

    // The areas just imported come chosen the next time the window opens.
    AddressImportDialog again(*client, dmf->database(), kAgency);
    QCoro::waitFor(again.LoadZoneList());
    int chosen = 0;
    for (const ZoneArea &a : again.gridAreas())
        chosen += a.chosen ? 1 : 0;
    EXPECT_EQ(chosen, 2);

    // The agency's lot changes: one for 역삼동, the others for areas not imported.
    const int before = int(rows(QStringLiteral("SELECT code FROM AddrDetail")).size());
    // Of the agency's lot changes, only the one for 역삼동 applies; the new lot takes the highest
    // dcode and bunji 827-5.
    EXPECT_EQ(QCoro::waitFor(ApplyAddressChanges(*client, dmf->database(), kAgency)), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT code FROM AddrDetail")).size(), before + 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT dbunji FROM AddrDetail ORDER BY dcode DESC LIMIT 1")),
              QStringList{QStringLiteral("827-5")});

    bool sentCodes = false;
    // The sim's journal records each request; the detail request must have sent both chosen codes
    // in param6, each followed by "|", and either order is accepted. Only the last param6 seen
    // decides the outcome.
    for (const QJsonObject &r : sim.journal()) {
        if (r.value(QStringLiteral("action")).toString() != QLatin1String("zonedetaillist"))
            continue;
        for (const QJsonValue &pair : r.value(QStringLiteral("items")).toArray())
            if (pair.toArray().at(0).toString() == QLatin1String("param6"))
                sentCodes = pair.toArray().at(1).toString() == yeoksamCode + QLatin1Char('|') + yangsuCode + QLatin1Char('|') ||
                            pair.toArray().at(1).toString() == yangsuCode + QLatin1Char('|') + yeoksamCode + QLatin1Char('|');
    }
    EXPECT_TRUE(sentCodes);
}

} // namespace

namespace {

// Another copy of the program on the same data folder is saving its book: this import
// writes nothing, keeps its book and says why in Korean.
TEST_F(SimImport, AnotherCopySavingItsBookIsSaidAndThisBookKept) {
    // Catches message boxes instead of showing them, so the single Info box and its text can be
    // checked.
    FakeMessageBoxPresenter boxes;
    AddressImportDialog window(*client, dmf->database(), kAgency);
    QCoro::waitFor(window.LoadZoneList());
    auto *grid = window.findChild<QTableWidget *>(QStringLiteral("grd_address_master1"));
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->rowCount(), 1);
    grid->item(0, AddressImportDialog::ColChosen)->setCheckState(Qt::Checked);
    QSignalSpy finished(&window, &AddressImportDialog::importFinished);
    {
        // Holding the tables lock on the data folder stands in for the other copy; it is released
        // at the end of this block, before the retry below.
        const TablesLock otherCopy(Paths::FdbDir(), 0);
        ASSERT_TRUE(otherCopy.held());
        QCoro::waitFor(window.RunImport());
    }
    EXPECT_EQ(finished.count(), 0);
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().kind, BoxKind::Info);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("다른 창의 프로그램이 주소록을 저장하고 있어")))
        << boxes.last().text.toStdString();
    // The book stays empty: nothing was written while the lock was held.
    EXPECT_TRUE(rows(QStringLiteral("SELECT code FROM AddrMaster")).isEmpty());
    EXPECT_FALSE(window.busy());
    // Once the other copy is done, the same import goes through.
    QCoro::waitFor(window.RunImport());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(rows(QStringLiteral("SELECT code FROM AddrMaster")).isEmpty());
}

TEST_F(SimImport, CancelledWaitKeepsTheBookAndDropsTheLateReply) {
    AddressImportDialog window(*client, dmf->database(), kAgency);
    QCoro::waitFor(window.LoadZoneList());
    auto *grid = window.findChild<QTableWidget *>(QStringLiteral("grd_address_master1"));
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->rowCount(), 1);
    grid->item(0, AddressImportDialog::ColChosen)->setCheckState(Qt::Checked);
    // The sim withholds its reply to the next zonedetaillist request only ("count" 1), so the
    // import is left waiting.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/web/fault"), {{QStringLiteral("action"), QStringLiteral("zonedetaillist")},
                                                                {QStringLiteral("fault"), QStringLiteral("silent")},
                                                                {QStringLiteral("count"), QStringLiteral("1")}}));
    QSignalSpy finished(&window, &AddressImportDialog::importFinished);
    // The save click starts the import without awaiting it, so the busy state can be inspected
    // while it waits.
    window.btn_saveClick();
    EXPECT_TRUE(window.busy());
    // The busy text mentions a wait of 20 minutes (20분).
    EXPECT_TRUE(window.busyText().contains(QStringLiteral("20분")));
    auto *stop = window.findChild<QPushButton *>(QStringLiteral("btn_loading_cancel"));
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isHidden());
    stop->click();
    EXPECT_FALSE(window.busy());
    // The wait lets the event loop run, so a reply arriving after the cancel would show up as
    // importFinished or as rows in the book; neither appears.
    QTest::qWait(300);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(rows(QStringLiteral("SELECT code FROM AddrMaster")).isEmpty());
}

} // namespace
