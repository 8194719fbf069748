/*
 * Tests the Setup-table helpers of settings_rows.h on a private in-memory SQLite connection per
 * test, plus one test that goes through LocalTables on disk. The fixture attaches an in-memory
 * database under the schema name taken from the Setup table definition, then runs that
 * definition's create statement, so the helpers find Setup laid out as the data module makes it.
 * The tests check when rows are created (reads alone insert nothing, loads and EnsureLoginRows
 * insert defaults once) and how stored texts and NULLs are read. They also check what writers
 * store, and that failed statements go to the info log inside the fixture's temporary home while
 * defaults still apply.
 */
#include "core/cp949.h"
#include "core/local_tables.h"
#include "core/paths.h"
#include "core/settings_rows.h"
#include "core/table_schema.h"
#include "support/temp_home.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A connection holding the Setup table as the data module defines it, in memory.
class SettingsRows : public ::testing::Test {
protected:
    // A fresh UUID names each test's connection, so it never meets another connection in Qt's
    // process-wide registry.
    void SetUp() override {
        name_ = QUuid::createUuid().toString();
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db_.open());
        const TableDef *setup = FindTable(QStringLiteral("Setup"));
        ASSERT_NE(setup, nullptr);
        // The attached database takes the schema name from the table definition and is attached
        // before createSql runs, so that schema exists when the create statement uses it.
        run(QStringLiteral("ATTACH DATABASE ':memory:' AS ") + setup->schema);
        run(setup->createSql);
    }
    // The handle is dropped before removeDatabase, because Qt warns that the connection is still
    // in use while any QSqlDatabase copy refers to it.
    void TearDown() override {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }

    // Binds are positional in the order given. A failed ASSERT here returns only from this helper,
    // but the failure is still recorded against the test.
    void run(const QString &sql, const QVariantList &binds = {}) {
        QSqlQuery q(db_);
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant &b : binds)
            q.addBindValue(b);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // With an empty key1 this counts every row. It returns -1 when the query fails, for example
    // once Setup has been dropped.
    int rowCount(const QString &key1 = {}) {
        QSqlQuery q(db_);
        q.prepare(key1.isEmpty() ? QStringLiteral("SELECT COUNT(*) FROM Setup")
                                 : QStringLiteral("SELECT COUNT(*) FROM Setup WHERE key1 = ?"));
        if (!key1.isEmpty())
            q.addBindValue(key1);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

    // Declared first, so the temporary home exists before the connection and is torn down after
    // it.
    TempHome home_; // the info log of failed statements goes here
    QString name_;
    QSqlDatabase db_;
};

// Turns UTF-8 literals, including the non-ASCII captions and addresses, into QString.
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST_F(SettingsRows, EmptySetupGetsEveryDefaultRowOnce) {
    EnsureLoginRows(db_);
    // The first load inserts the store-position row but reports storePositionFromRow false,
    // because that row did not exist before the call.
    const MainSettings first = LoadMainSettings(db_);
    EXPECT_FALSE(first.sound.soundOn);
    EXPECT_EQ(first.sound.volume, 3);
    EXPECT_FALSE(first.sound.internetCheck);
    // Default-constructed MainFormFlags has every switch off except customerAutoLoad, so the first
    // load must match it exactly.
    EXPECT_EQ(LoadMainFormFlags(db_), MainFormFlags{});
    EXPECT_EQ(first.mainForm, MainFormFlags{}) << "only the customer load is on";
    EXPECT_TRUE(first.mainForm.customerAutoLoad);
    EXPECT_FALSE(first.storePositionFromRow);
    // Five rows: the ones EnsureLoginRows makes (including the user and delivery rows) plus the
    // one the first load adds for the store position.
    EXPECT_EQ(rowCount(), 5);

    const auto user = ReadSetupRow(db_, S("myinfo"), S("user"));
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->value(1).isEmpty());
    // The user row leaves value1 empty, while int1 reads as the text "0".
    EXPECT_EQ(user->intText(1), S("0"));
    ASSERT_TRUE(ReadSetupRow(db_, S("myinfo"), S("delivery")));

    const auto sound = ReadSetupRow(db_, S("delivery"), S("sound"));
    ASSERT_TRUE(sound);
    // The sound row holds its three options as integers: soundOn 0, volume 3, internetCheck 0,
    // matching first.sound.
    EXPECT_EQ((QStringList{sound->intText(1), sound->intText(2), sound->intText(3)}),
              (QStringList{"0", "3", "0"}));
    const auto mainform = ReadSetupRow(db_, S("myinfo"), S("mainform"));
    ASSERT_TRUE(mainform);
    // The mainform row keeps its six switches as text cells; the sixth, customerAutoLoad, is the
    // only one that defaults on.
    EXPECT_EQ(QStringList(mainform->values.begin(), mainform->values.begin() + 6),
              (QStringList{"0", "0", "0", "0", "0", "1"}));

    // The second run reads the rows instead of inserting them again.
    EnsureLoginRows(db_);
    const MainSettings second = LoadMainSettings(db_);
    EXPECT_EQ(rowCount(), 5);
    EXPECT_TRUE(second.storePositionFromRow);
    EXPECT_EQ(second.storePosition.x, S("0"));
    EXPECT_EQ(second.storePosition.y, S("0"));

    // The login's coordinates go into the row right after.
    ASSERT_TRUE(WriteStorePosition(db_, S("314159"), S("544321")));
    const MainSettings third = LoadMainSettings(db_);
    EXPECT_EQ(third.storePosition.x, S("314159"));
    EXPECT_EQ(third.storePosition.y, S("544321"));
    // The row already exists, so EnsureStorePositionRow inserts nothing and returns false.
    EXPECT_FALSE(EnsureStorePositionRow(db_));
}

// Every option of the settings table: an empty Setup reads its default and inserts nothing,
// the first load creates its row with the default in its cell, and a value written is
// stored in its cell and read back.
TEST_F(SettingsRows, EveryOptionReadsItsDefaultAndWhatWasWritten) {
    // Groups both option sets so that a single accessor can reach any flag, whichever group it
    // belongs to.
    struct Options {
        SoundSettings sound;
        MainFormFlags form;
    };
    struct FlagCase {
        const char *name;
        const Setting<bool> &setting;
        // Returns a reference into an Options, so the same accessor both reads a flag and sets it.
        std::function<bool &(Options &)> member;
    };
    const FlagCase flags[] = {
        {"soundOn", setting::soundOn, [](Options &o) -> bool & { return o.sound.soundOn; }},
        {"internetCheck", setting::internetCheck, [](Options &o) -> bool & { return o.sound.internetCheck; }},
        {"showOnMessage", setting::showOnMessage, [](Options &o) -> bool & { return o.form.showOnMessage; }},
        {"mapView", setting::mapView, [](Options &o) -> bool & { return o.form.mapView; }},
        {"infoPanelAtBottom", setting::infoPanelAtBottom,
         [](Options &o) -> bool & { return o.form.infoPanelAtBottom; }},
        {"memoAutoLoad", setting::memoAutoLoad, [](Options &o) -> bool & { return o.form.memoAutoLoad; }},
        {"regionPreset", setting::regionPreset, [](Options &o) -> bool & { return o.form.regionPreset; }},
        {"customerAutoLoad", setting::customerAutoLoad, [](Options &o) -> bool & { return o.form.customerAutoLoad; }},
    };
    const auto readAll = [&] { return Options{ReadSoundSettings(db_), ReadMainFormFlags(db_)}; };
    // Reads the option's own cell, through intText for an integer column and value for a text
    // column. "<no row>" makes a missing row fail the comparison instead of crashing.
    const auto cellOf = [&](const SetupRowKey &key, int n) {
        const auto row = ReadSetupRow(db_, QString::fromLatin1(key.key1), QString::fromLatin1(key.key2));
        if (!row)
            return QStringLiteral("<no row>");
        return key.column == SetupColumn::Int ? row->intText(n) : row->value(n);
    };

    Options empty = readAll();
    // The Read functions only read, so the table stays empty and every option takes its fallback.
    EXPECT_EQ(rowCount(), 0) << "reading inserts nothing";
    for (const FlagCase &c : flags)
        EXPECT_EQ(c.member(empty), c.setting.fallback) << c.name;
    EXPECT_EQ(empty.sound.volume, setting::volume.fallback);

    // This load creates the missing rows, writing each option's fallback into its cell through
    // SettingCell.
    LoadMainSettings(db_);
    for (const FlagCase &c : flags)
        EXPECT_EQ(cellOf(c.setting.row, c.setting.n), SettingCell(c.setting, c.setting.fallback).toString()) << c.name;
    EXPECT_EQ(cellOf(setting::volume.row, setting::volume.n), QStringLiteral("3"));

    // Each round starts from a fresh read, so the flags flipped in earlier rounds stay flipped. It
    // flips one more, writes both groups, and checks that the flag's own cell and every other
    // option read back as written.
    for (const FlagCase &c : flags) {
        Options changed = readAll();
        c.member(changed) = !c.setting.fallback;
        ASSERT_TRUE(WriteSoundSettings(db_, changed.sound)) << c.name;
        ASSERT_TRUE(WriteMainFormFlags(db_, changed.form)) << c.name;
        // A flag that defaults on is stored as "0" once flipped, and one that defaults off is
        // stored as "1".
        EXPECT_EQ(cellOf(c.setting.row, c.setting.n), c.setting.fallback ? QStringLiteral("0") : QStringLiteral("1"))
            << c.name;
        Options back = readAll();
        EXPECT_EQ(c.member(back), !c.setting.fallback) << c.name;
        EXPECT_EQ(back.sound, changed.sound) << c.name;
        EXPECT_EQ(back.form, changed.form) << c.name;
    }
    // Volume is the only non-bool option, and it is checked last through its integer cell.
    SoundSettings quiet = ReadSoundSettings(db_);
    quiet.volume = 1;
    ASSERT_TRUE(WriteSoundSettings(db_, quiet));
    EXPECT_EQ(cellOf(setting::volume.row, setting::volume.n), QStringLiteral("1"));
    EXPECT_EQ(LoadSoundSettings(db_).volume, 1);
}

TEST_F(SettingsRows, StoredValuesAreReadByTheProgramsRules) {
    const struct {
        QVariant int1, int2, int3;
        bool soundOn;
        int volume;
        bool internet;
    } sounds[] = {
        {1, 0, 1, true, 0, true}, // a volume of 0 stays 0
        {0, 2, 0, false, 2, false},
        {QVariant(), QVariant(), QVariant(), false, 3, false}, // NULLs take the fallbacks
        {1, S("loud"), S("x"), true, 3, false},                // texts in integer columns
    };
    for (const auto &c : sounds) {
        // Each case starts from an empty table, so the load reads only the row just inserted.
        run(S("DELETE FROM Setup"));
        run(S("INSERT INTO Setup (key1, key2, int1, int2, int3) VALUES ('delivery', 'sound', ?, ?, ?)"),
            {c.int1, c.int2, c.int3});
        const SoundSettings got = LoadSoundSettings(db_);
        EXPECT_EQ(got.soundOn, c.soundOn);
        EXPECT_EQ(got.volume, c.volume);
        EXPECT_EQ(got.internetCheck, c.internet);
    }

    run(S("INSERT INTO Setup (key1, key2, value1, value2, value3, value4, value5, value6) "
          "VALUES ('myinfo', 'mainform', '1', 'yes', '', ' 1 ', '2.7', NULL)"));
    // The program reads each switch as on only when it is "1" ("2.7" reads "2"), and the
    // customer load (on by default) as off when it is "0" (NULL reads "0").
    MainFormFlags read;
    // Traced cell by cell: '1' turns showOnMessage on, 'yes' and '' leave the next two off, ' 1 '
    // trims to "1" and turns memoAutoLoad on, '2.7' leaves regionPreset off, and NULL turns
    // customerAutoLoad off.
    read.showOnMessage = true;
    read.memoAutoLoad = true;
    read.customerAutoLoad = false;
    EXPECT_EQ(LoadMainFormFlags(db_), read);

    MainFormFlags edited;
    edited.mapView = true;
    edited.customerAutoLoad = false;
    ASSERT_TRUE(WriteMainFormFlags(db_, edited));
    EXPECT_EQ(LoadMainFormFlags(db_), edited);
    const auto mainform = ReadSetupRow(db_, S("myinfo"), S("mainform"));
    ASSERT_TRUE(mainform);
    // The cells follow the flag order, so mapView on shows as the second "1" and customerAutoLoad
    // off as the last "0".
    EXPECT_EQ(QStringList(mainform->values.begin(), mainform->values.begin() + 6),
              (QStringList{"0", "1", "0", "0", "0", "0"}));

    ASSERT_TRUE(WriteSoundSettings(db_, SoundSettings{true, 2, true}));
    EXPECT_EQ(LoadSoundSettings(db_), (SoundSettings{true, 2, true}));
    const auto sound = ReadSetupRow(db_, S("delivery"), S("sound"));
    ASSERT_TRUE(sound);
    EXPECT_EQ((QStringList{sound->intText(1), sound->intText(2), sound->intText(3)}), (QStringList{"1", "2", "1"}));

    // The coordinates are stored with spaces around them, and ReadStorePosition trims them.
    run(S("INSERT INTO Setup (key1, key2, value1, value2) VALUES ('company', 'tm128', ' 300123.5 ', '500777 ')"));
    const auto position = ReadStorePosition(db_);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->x, S("300123.5"));
    EXPECT_EQ(position->y, S("500777"));
}

TEST_F(SettingsRows, LoginRowsRoundTrip) {
    EnsureLoginRows(db_);
    StoreUserRow user{S("Store01"), S("$argon2id$v=19$..."), S("맛나치킨"), S("0311234567"),
                      S("경기 안산시 단원구 고잔동"), S("123-4"), S("1층"), S("123456")};
    ASSERT_TRUE(WriteStoreUserRow(db_, user));
    const auto readUser = ReadStoreUserRow(db_);
    ASSERT_TRUE(readUser);
    EXPECT_EQ(readUser->loginId, S("Store01"));
    EXPECT_EQ(readUser->company, S("맛나치킨"));
    EXPECT_EQ(readUser->vanCode, S("123456"));
    // province and district are the first and second words of the stored address.
    EXPECT_EQ(readUser->province(), S("경기"));
    EXPECT_EQ(readUser->district(), S("안산시"));

    // The last three integers are arriveMinute 20, sendType1 1 and sendType2 0, as the reads below
    // confirm.
    AgencyRow agency{S("C01"), S("10.0.0.5"), S("09:00"), S("23:59"), S("농협 123"), 20, 1, 0};
    ASSERT_TRUE(WriteAgencyRow(db_, agency));
    const auto readAgency = ReadAgencyRow(db_);
    ASSERT_TRUE(readAgency);
    EXPECT_EQ(readAgency->centerIp, S("10.0.0.5"));
    EXPECT_EQ(readAgency->serviceTo, S("23:59"));
    EXPECT_EQ(readAgency->arriveMinute, 20);
    EXPECT_EQ(readAgency->sendType1, 1);
    EXPECT_EQ(readAgency->sendType2, 0);
    // Both writes update rows that EnsureLoginRows made, so exactly two myinfo rows remain.
    EXPECT_EQ(rowCount(S("myinfo")), 2);
}

TEST_F(SettingsRows, MessageRewriteKeepsLineNumbersAndCutsTo50Bytes) {
    const QString longLine = S("a") + QString(30, QChar(0xAC00)); // 'a' then 30 x 가: 61 bytes
    // One row for each list; the Agency rewrite must drop the existing row of its own list and
    // leave the other list's row alone.
    run(S("INSERT INTO Setup (key1, key2, value1) VALUES ('DELIVERYMSG', '9', 'old')"));
    run(S("INSERT INTO Setup (key1, key2, value1) VALUES ('SAWONMSG', '1', 'rider')"));

    // Lines are trimmed, and the characters | & ^ * $ # + are removed. Lines left empty are
    // dropped ("", "   ", "*+#"), while the kept ones keep their position in the list as their
    // number: 1, 3 and 6.
    const QStringList lines{S("  빨리 와주세요 "), S(""), S("a|b&c^d*e$f#g+h"), S("   "),
                            S("*+#"), longLine};
    ASSERT_TRUE(RewriteMessageTemplates(db_, MessageList::Agency, lines));

    const QList<MessageTemplate> got = ReadMessageTemplates(db_, MessageList::Agency);
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].number, S("1"));
    EXPECT_EQ(got[0].text, S("빨리 와주세요"));
    EXPECT_EQ(got[1].number, S("3"));
    EXPECT_EQ(got[1].text, S("abcdefgh"));
    EXPECT_EQ(got[2].number, S("6"));
    // The 61-byte line is cut to fit 50 bytes without splitting a two-byte character: 'a' plus 24
    // of them makes 49 bytes, and a 25th would make 51.
    EXPECT_EQ(cp949::ByteLength(got[2].text), 49);
    EXPECT_EQ(got[2].text, longLine.left(25));

    // The other list is untouched.
    const QList<MessageTemplate> riders = ReadMessageTemplates(db_, MessageList::Rider);
    ASSERT_EQ(riders.size(), 1);
    EXPECT_EQ(riders[0].text, S("rider"));

    // Deleting number 3 leaves the templates numbered 1 and 6.
    EXPECT_TRUE(DeleteMessageTemplate(db_, MessageList::Agency, S("3")));
    EXPECT_EQ(ReadMessageTemplates(db_, MessageList::Agency).size(), 2);
}

TEST_F(SettingsRows, MessageTemplatesAreOrderedByTheirNumbers) {
    QStringList lines;
    for (int i = 1; i <= 11; ++i)
        lines << QStringLiteral("m%1").arg(i);
    ASSERT_TRUE(RewriteMessageTemplates(db_, MessageList::Rider, lines));
    QStringList order, texts;
    for (const MessageTemplate &t : ReadMessageTemplates(db_, MessageList::Rider)) {
        order << t.number;
        texts << t.text;
    }
    // The order is numeric, so "10" and "11" come after "9" rather than after "1" as a text sort
    // would put them.
    EXPECT_EQ(order, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    EXPECT_EQ(texts, lines);
}

TEST_F(SettingsRows, GridColumnRowsAreInsertedOnceWithTheirDefaults) {
    // Column numbers are zero-padded to two digits.
    EXPECT_EQ(GridColumnName(2), S("col_02"));
    EXPECT_EQ(GridColumnName(34), S("col_34"));

    bool inserted = false;
    // No row exists yet, so one is inserted with the given caption and width 54, and inserted is
    // set.
    GridColumnRow row = ReadOrInsertGridColumn(db_, kMainLayoutKey, S("col_02"), S("상태"), 54, &inserted);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(row.width, S("54"));
    ASSERT_TRUE(UpdateGridColumn(db_, kMainLayoutKey, S("col_02"), 1, 70));
    // The row now exists, so the defaults passed in are ignored and the updated shown and width
    // values come back.
    row = ReadOrInsertGridColumn(db_, kMainLayoutKey, S("col_02"), S("상태"), 54, &inserted);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(row.caption, S("상태"));
    EXPECT_EQ(row.shown, S("1"));
    EXPECT_EQ(row.width, S("70"));

    ASSERT_TRUE(InsertGridColumn(db_, kHistoryLayoutKey, S("col_28"), S("처리직원"), 0, 160));
    ASSERT_TRUE(InsertGridColumn(db_, kHistoryLayoutKey, S("col_01"), S("전표번호"), 1, 100));
    // A second row with the same layout and column key is refused by the table's primary key.
    EXPECT_FALSE(InsertGridColumn(db_, kHistoryLayoutKey, S("col_01"), S("dup"), 1, 1)); // PK_SETUP
    const QList<GridColumnRow> history = ReadGridColumns(db_, kHistoryLayoutKey);
    ASSERT_EQ(history.size(), 2);
    // col_01 comes first even though it was inserted after col_28.
    EXPECT_EQ(history[0].column, S("col_01"));
    EXPECT_EQ(history[1].shown, S("0"));
    // Each layout key keeps its own rows, so the main layout still has only its one column.
    EXPECT_EQ(ReadGridColumns(db_, kMainLayoutKey).size(), 1);
}

TEST_F(SettingsRows, FailedStatementsAreLoggedAndDefaultsStillApply) {
    // With Setup gone every statement fails, yet loading must still hand back the defaults.
    run(S("DROP TABLE Setup"));
    const MainSettings settings = LoadMainSettings(db_);
    EXPECT_EQ(settings.sound.volume, 3);
    EXPECT_TRUE(settings.mainForm.customerAutoLoad);
    EXPECT_FALSE(settings.storePositionFromRow);
    EXPECT_FALSE(WriteStorePosition(db_, S("1"), S("2")));
    EXPECT_FALSE(RewriteMessageTemplates(db_, MessageList::Agency, {S("x")}));
    EXPECT_TRUE(ReadMessageTemplates(db_, MessageList::Agency).isEmpty());

    // Failed statements are appended to the info log under the temporary home, each with its
    // prefix and the failing SQL.
    QFile log(Paths::InfoLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(S("LoadSetup: SELECT")));
    EXPECT_TRUE(text.contains(S("Setup:INSERT INTO Setup")));
    EXPECT_TRUE(text.contains(S("Setup:UPDATE Setup")));
}

TEST_F(SettingsRows, RowWritersRefuseMoreThanEightColumns) {
    // Nine values, one more than the eight value and integer columns a row has.
    const QStringList nine(9, S("v"));
    EXPECT_FALSE(InsertSetupRow(db_, S("k"), S("k"), {}, nine));
    EXPECT_FALSE(UpdateSetupValues(db_, S("k"), S("k"), nine));
    EXPECT_FALSE(UpdateSetupInts(db_, S("k"), S("k"), QList<int>(9, 1)));
    EXPECT_EQ(rowCount(), 0);
}

// Through the data module: what the first login writes is there on the next start.
TEST(SettingsRowsOnDataModule, RowsSurviveARestart) {
    // Each LocalTables works on the data folder under this home. The inner scope closes the first
    // one, so the second reads only what reached the disk.
    TempHome home;
    {
        LocalTables dmf;
        ASSERT_TRUE(dmf.isOpen());
        EnsureLoginRows(dmf.database());
        EXPECT_FALSE(LoadMainSettings(dmf.database()).storePositionFromRow);
        ASSERT_TRUE(WriteStorePosition(dmf.database(), S("312000"), S("545000")));
        ASSERT_TRUE(RewriteMessageTemplates(dmf.database(), MessageList::Agency, {S("문앞에 놓아주세요")}));
    }
    LocalTables dmf;
    const MainSettings again = LoadMainSettings(dmf.database());
    EXPECT_TRUE(again.storePositionFromRow);
    EXPECT_EQ(again.storePosition.x, S("312000"));
    const QList<MessageTemplate> texts = ReadMessageTemplates(dmf.database(), MessageList::Agency);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].text, S("문앞에 놓아주세요"));
}
