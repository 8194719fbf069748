// The settings window on a fresh data folder: the reading rule of the basic options and
// what "입 력" stores, the service areas' order and ticks, deleting area details, the
// message templates, the sound sample and the boxes.

#include "settings/setup_dialog.h"

#include "core/local_query.h"
#include "core/local_tables.h"
#include "core/paths.h"
#include "core/settings_rows.h"
#include "core/sound_sample.h"
#include "settings/area_list_model.h"
#include "support/fake_message_box.h"
#include "support/temp_home.h"
#include "support/unnamed_controls.h"

#include <QCheckBox>
#include <QColor>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Records each volume it is asked to play, so a test can check both the values and their order.
class RecordingSample : public SoundSample {
public:
    void playSample(int volume) override { played.append(volume); }
    QList<int> played;
};

// Each test gets its own temporary home and fresh local tables, and boxes_ records every message
// box instead of showing it. dialog_ is declared last, so it is destroyed before the database and
// sample_ that open() hands to it.
class SetupWindow : public ::testing::Test {
protected:
    QSqlDatabase db() const { return dmf_.database(); }

    // Being a void helper, a failed assertion here ends only this helper and not the calling test;
    // the failing SQL text is printed with it.
    void exec(const QString &sql, const QVariantList &binds = {}) {
        QSqlQuery q = dmf_.query();
        ASSERT_TRUE(ExecLocalQuery(q, sql, QStringLiteral("Test: "), binds)) << sql.toStdString();
    }

    // Returns the first column of each row as text. An open that fails yields an empty list;
    // otherwise the current row is read before next() is called, so the first row counts as
    // already positioned.
    QStringList column(const QString &sql, const QVariantList &binds = {}) {
        QSqlQuery q = dmf_.query();
        QStringList out;
        if (!OpenLocalQuery(q, sql, QStringLiteral("Test: "), binds))
            return out;
        do {
            out.append(q.value(0).toString());
        } while (q.next());
        return out;
    }

    // Writes the delivery/sound row with int1 to int3 as text, so cases can store volumes without
    // digits or empty values.
    void soundRow(const QString &int1, const QString &int2, const QString &int3) {
        exec(QStringLiteral("INSERT INTO Setup (key1, key2, int1, int2, int3) VALUES ('delivery', 'sound', ?, ?, ?)"),
             {int1, int2, int3});
    }
    // Writes the six values of the myinfo/mainform row in order through InsertSetupRow.
    void mainFormRow(const QStringList &values) {
        ASSERT_TRUE(InsertSetupRow(db(), QStringLiteral("myinfo"), QStringLiteral("mainform"), {}, values));
    }
    // Adds one service area. addr also fills dong, datatype "1" means shown and "0" hidden (as the
    // grid's header states), and int1 is the area's place in the list.
    void area(const QString &code, const QString &addr, const QString &datatype, int order) {
        exec(QStringLiteral("INSERT INTO AddrMaster (code, addr, sido, gugun, dong, ri, datatype, int1) "
                            "VALUES (?, ?, '서울', '강남구', ?, '', ?, ?)"),
             {code, addr, addr, datatype, order});
    }
    // Adds one detail under an area code; dcode and daddr vary, while dbunji and gno are fixed.
    void detail(const QString &code, const QString &dcode, const QString &daddr) {
        exec(QStringLiteral("INSERT INTO AddrDetail (code, dcode, daddr, dbunji, gno) VALUES (?, ?, ?, '1-1', '0')"),
             {code, dcode, daddr});
    }

    // Builds a new window, replacing any earlier one. With riderMessages false the rider message
    // list is hidden.
    SetupDialog &open(bool riderMessages = true) {
        dialog_ = std::make_unique<SetupDialog>(db(), sample_, riderMessages);
        return *dialog_;
    }
    // A missing child records a failure naming it and returns null.
    template <typename T> T *child(const char *name) const {
        T *w = dialog_->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char *name) { child<QPushButton>(name)->click(); }
    // Shows the window on the message page.
    void showMessagePage() {
        // The window is really shown so that item rectangles and mouse positions mean something.
        // Page 2 is the message page, and the wait lets the window be exposed before any click.
        dialog_->show();
        child<QTabWidget>("pages")->setCurrentIndex(2);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    }
    // A double click as staff make it, on the text of a message row.
    void doubleClick(QTableWidget *grid, int row) {
        // The click aims at the centre of the text cell in column 1. The assertion makes sure that
        // point lies inside the visible viewport, so the clicks land on that row.
        const QPoint at = grid->visualItemRect(grid->item(row, 1)).center();
        ASSERT_TRUE(grid->viewport()->rect().contains(at));
        // A single click comes before the double click, the same pair a mouse produces.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }

    TempHome home_;
    LocalTables dmf_;
    FakeMessageBoxPresenter boxes_;
    RecordingSample sample_;
    std::unique_ptr<SetupDialog> dialog_;
};

// --- the basic options ------------------------------------------------------------------

struct ReadCase {
    // int1 to int3 go into the sound row and value6 into the sixth mainform value. The remaining
    // fields are the expected states of the sound box, the slider, the internet box and the "사용안함"
    // box for customer auto load.
    const char *what;
    const char *int1;
    const char *int2;
    const char *int3;
    const char *value6;
    bool soundOn;
    int volume;
    bool internetCheck;
    bool customerAutoLoadOff;
};

// Runs the reading-rule cases with the window fixture.
class SetupReadingRule : public SetupWindow, public ::testing::WithParamInterface<ReadCase> {};

// The first five mainform values are fixed at 1,0,1,0,1. They map in order to form view, map view,
// panel position, memo auto load and road auto fill, so the boxes come out ticked, unticked,
// ticked, unticked, ticked in every case.
TEST_P(SetupReadingRule, BoxesAndSliderFollowTheStoredRows) {
    const ReadCase &c = GetParam();
    soundRow(QString::fromUtf8(c.int1), QString::fromUtf8(c.int2), QString::fromUtf8(c.int3));
    mainFormRow({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                 QStringLiteral("1"), QString::fromUtf8(c.value6)});
    open();
    EXPECT_EQ(child<QCheckBox>("set_delivery_sound")->isChecked(), c.soundOn) << c.what;
    EXPECT_EQ(child<QSlider>("soundvolume")->value(), c.volume) << c.what;
    EXPECT_EQ(child<QCheckBox>("cbx_sockettype")->isChecked(), c.internetCheck) << c.what;
    EXPECT_EQ(child<QCheckBox>("chk_member_auto_load1")->isChecked(), c.customerAutoLoadOff) << c.what;
    EXPECT_TRUE(child<QCheckBox>("cbx_form_view")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("chk_mapview")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("chk_pnl_position")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("chk_memo_auto_load1")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("chk_road_gugun_auto1")->isChecked());
}

// The slider runs from 1 to 3. An empty volume, one without digits, or one above the top ("9") all
// show 3. Sound follows int1, the internet box follows int3, and value6 reading 0 (including "x")
// ticks the customer box.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupReadingRule,
    ::testing::Values(ReadCase{"all on, low volume", "1", "1", "1", "0", true, 1, true, true},
                      ReadCase{"a volume without digits shows 3", "1", "abc", "0", "1", true, 3, false, false},
                      ReadCase{"an empty volume shows 3", "0", "", "0", "1", false, 3, false, false},
                      ReadCase{"medium volume", "0", "2", "1", "1", false, 2, true, false},
                      ReadCase{"value6 without digits reads 0 and ticks", "0", "3", "0", "x", false, 3, false, true},
                      ReadCase{"a volume above the slider shows its top", "0", "9", "0", "1", false, 3, false, false}));

// With neither row present, every box stays unticked, the slider sits at 3, and opening the window
// creates no row.
TEST_F(SetupWindow, MissingRowsLeaveEveryBoxUntickedAndTheSliderAtThree) {
    open();
    for (const char *name : {"set_delivery_sound", "cbx_sockettype", "cbx_form_view", "chk_mapview", "chk_pnl_position",
                             "chk_memo_auto_load1", "chk_road_gugun_auto1", "chk_member_auto_load1"})
        EXPECT_FALSE(child<QCheckBox>(name)->isChecked()) << name;
    EXPECT_EQ(child<QSlider>("soundvolume")->value(), 3);
    EXPECT_FALSE(ReadSetupRow(db(), QStringLiteral("delivery"), QStringLiteral("sound")));
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("설 정"));
    EXPECT_EQ(dialog_->objectName(), QStringLiteral("Tsetupf"));
    const auto *pages = child<QTabWidget>("pages");
    // Three pages, the basic page current when the window opens.
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("기본설정"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("주소설정"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("메세지 설정"));

    // Saving then creates no row and still confirms.
    click("btn_basic_save");
    // Saving with no stored rows writes neither row, yet still shows exactly one confirmation box.
    EXPECT_FALSE(ReadSetupRow(db(), QStringLiteral("delivery"), QStringLiteral("sound")));
    EXPECT_FALSE(ReadSetupRow(db(), QStringLiteral("myinfo"), QStringLiteral("mainform")));
    ASSERT_EQ(boxes_.calls().size(), 1);
    EXPECT_EQ(boxes_.last().text, QStringLiteral("정상처리 되었습니다."));
}

// Starts from all-zero mainform values with value6 "1" and a sound row of 0/3/0, then ticks five
// boxes and moves the slider.
TEST_F(SetupWindow, SavingStoresTheNineValuesAppliesThemAndSaysSo) {
    soundRow(QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("0"));
    mainFormRow({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                 QStringLiteral("0"), QStringLiteral("1")});
    open();
    // The spy is attached before any change, so it sees only the emission from the save.
    QSignalSpy applied(dialog_.get(), &SetupDialog::basicOptionsSaved);
    child<QCheckBox>("set_delivery_sound")->setChecked(true);
    // Uses the slider's own minimum, which the save then stores as "1".
    child<QSlider>("soundvolume")->setValue(child<QSlider>("soundvolume")->minimum());
    child<QCheckBox>("cbx_sockettype")->setChecked(true);
    child<QCheckBox>("chk_mapview")->setChecked(true);
    child<QCheckBox>("chk_road_gugun_auto1")->setChecked(true);
    child<QCheckBox>("chk_member_auto_load1")->setChecked(true);
    click("btn_basic_save");

    const std::optional<SetupRow> sound = ReadSetupRow(db(), QStringLiteral("delivery"), QStringLiteral("sound"));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->intText(1), QStringLiteral("1"));
    EXPECT_EQ(sound->intText(2), QStringLiteral("1")); // the slider's minimum
    EXPECT_EQ(sound->intText(3), QStringLiteral("1"));
    const std::optional<SetupRow> form = ReadSetupRow(db(), QStringLiteral("myinfo"), QStringLiteral("mainform"));
    ASSERT_TRUE(form);
    const QStringList stored{form->value(1), form->value(2), form->value(3),
                             form->value(4), form->value(5), form->value(6)};
    // Traced: form view 0, map view ticked 1, panel 0, memo 0, road auto ticked 1, and the ticked
    // customer box stored inverted as "0".
    EXPECT_EQ(stored, (QStringList{"0", "1", "0", "0", "1", "0"})); // ticked "사용안함" stores "0"

    ASSERT_EQ(applied.size(), 1);
    // The first argument of the first emission carries the saved options.
    const auto options = applied.first().first().value<BasicOptions>();
    EXPECT_EQ(options.sound.volume, 1);
    EXPECT_TRUE(options.mainForm.mapView);
    EXPECT_FALSE(options.mainForm.customerAutoLoad);
    // After a save the window also keeps the same options for the caller to read.
    ASSERT_TRUE(dialog_->basicOptions());
    EXPECT_EQ(*dialog_->basicOptions(), options);

    // One save, one information box with the basic page's caption.
    ASSERT_EQ(boxes_.calls().size(), 1);
    EXPECT_EQ(boxes_.last().caption, QStringLiteral("기본설정"));
    EXPECT_EQ(boxes_.last().kind, BoxKind::Info);
    EXPECT_EQ(boxes_.last().text, QStringLiteral("정상처리 되었습니다."));

    // Unticking "사용안함" stores "1" again.
    child<QCheckBox>("chk_member_auto_load1")->setChecked(false);
    click("btn_basic_save");
    // The inverted box round-trips: unticked stores "1" and the kept options report customer auto
    // load as on.
    EXPECT_EQ(ReadSetupRow(db(), QStringLiteral("myinfo"), QStringLiteral("mainform"))->value(6), QStringLiteral("1"));
    EXPECT_TRUE(dialog_->basicOptions()->mainForm.customerAutoLoad);
}

// Closing writes nothing back (int1 stays "0" although the box was ticked), reports no saved
// options and no area change, and rejects the dialog.
TEST_F(SetupWindow, ClosingSavesNothing) {
    soundRow(QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("0"));
    open();
    child<QCheckBox>("set_delivery_sound")->setChecked(true);
    click("btn_close");
    EXPECT_EQ(ReadSetupRow(db(), QStringLiteral("delivery"), QStringLiteral("sound"))->intText(1), QStringLiteral("0"));
    EXPECT_FALSE(dialog_->basicOptions());
    EXPECT_FALSE(dialog_->areasChanged());
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
}

// Each press of the test button plays once at the slider's current value, in the order pressed.
TEST_F(SetupWindow, TheSoundSamplePlaysAtTheSlidersVolume) {
    open();
    auto *slider = child<QSlider>("soundvolume");
    for (int volume : {1, 2, 3}) {
        slider->setValue(volume);
        click("btn_sound_test");
    }
    EXPECT_EQ(sample_.played, (QList<int>{1, 2, 3}));
    EXPECT_EQ(child<QPushButton>("btn_sound_test")->text(), QStringLiteral("소리 듣기"));
}

// Both buttons only emit a signal once each; the password change and the import happen outside
// this window.
TEST_F(SetupWindow, PasswordAndImportButtonsAskTheMainWindow) {
    open();
    QSignalSpy password(dialog_.get(), &SetupDialog::passwordChangeRequested);
    QSignalSpy import(dialog_.get(), &SetupDialog::addressImportRequested);
    click("btn_password");
    click("btn_address_load");
    EXPECT_EQ(password.size(), 1);
    EXPECT_EQ(import.size(), 1);
    EXPECT_EQ(child<QPushButton>("btn_password")->text(), QStringLiteral("비밀번호변경"));
}

// --- service areas and their details -------------------------------------------------------

TEST_F(SetupWindow, DraggingTheThirdAreaToTheTopRenumbersAndSavesTheNewOrder) {
    // Three areas A, B and C at places 1 to 3, with B hidden (datatype "0").
    area(QStringLiteral("A"), QStringLiteral("역삼동"), QStringLiteral("1"), 1);
    area(QStringLiteral("B"), QStringLiteral("삼성동"), QStringLiteral("0"), 2);
    area(QStringLiteral("C"), QStringLiteral("대치동"), QStringLiteral("1"), 3);
    open();
    auto *grid = child<QTableView>("grd_area");
    QAbstractItemModel *model = grid->model();
    ASSERT_EQ(model->rowCount(), 3);
    // Code and datatype columns are hidden; the shown state is edited through the Shown column's
    // check box instead.
    EXPECT_TRUE(grid->isColumnHidden(AreaListModel::Code));
    EXPECT_TRUE(grid->isColumnHidden(AreaListModel::DataType));
    EXPECT_EQ(model->headerData(AreaListModel::Addr, Qt::Horizontal).toString(), QStringLiteral("서 비 스 지 역"));
    EXPECT_EQ(model->headerData(AreaListModel::DataType, Qt::Horizontal).toString(),
              QStringLiteral("구분코드(기본:1-보여짐, 0-숨김)"));
    // The yellow rows are those shown.
    const QColor yellow(255, 255, 128);
    // Only shown areas get the yellow background: A at row 0 is yellow, and B at row 1 has none
    // and an unticked box.
    EXPECT_EQ(model->index(0, AreaListModel::Addr).data(Qt::BackgroundRole).value<QColor>(), yellow);
    EXPECT_FALSE(model->index(1, AreaListModel::Addr).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(model->index(1, AreaListModel::Shown).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // A drag of the third row dropped above the first.
    std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(2, AreaListModel::Addr)}));
    // Dropping at row 0 under the root index is what a drag of C above the first row produces.
    ASSERT_TRUE(model->canDropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {}));
    model->dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {});
    ASSERT_EQ(model->rowCount(), 3);
    QStringList order, numbers;
    for (int row = 0; row < 3; ++row) {
        order.append(model->index(row, AreaListModel::Code).data().toString());
        numbers.append(model->index(row, AreaListModel::Position).data().toString());
    }
    // C moves to the top and the positions are renumbered from 1, so C=1, A=2, B=3.
    EXPECT_EQ(order, (QStringList{"C", "A", "B"}));
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3"}));

    // Tick B, untick A, then save.
    model->setData(model->index(2, AreaListModel::Shown), Qt::Checked, Qt::CheckStateRole);
    // After the drop A sits at row 1 and B at row 2, so the two setData calls tick B and untick A.
    model->setData(model->index(1, AreaListModel::Shown), Qt::Unchecked, Qt::CheckStateRole);
    click("btn_area_save");
    // The store now orders C, A, B with int1 1 to 3, and datatypes C "1", A "0", B "1".
    EXPECT_EQ(column(QStringLiteral("SELECT code FROM AddrMaster ORDER BY int1")), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(column(QStringLiteral("SELECT int1 FROM AddrMaster ORDER BY int1")), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(QStringLiteral("SELECT datatype FROM AddrMaster ORDER BY int1")), (QStringList{"1", "0", "1"}));
    EXPECT_TRUE(dialog_->areasChanged());
    ASSERT_EQ(boxes_.calls().size(), 1);
    EXPECT_EQ(boxes_.last().caption, QStringLiteral("기본설정"));
    EXPECT_EQ(boxes_.last().text, QStringLiteral("정상처리 되었습니다."));
    // The list shows what is stored now: A no longer yellow, B yellow.
    EXPECT_FALSE(model->index(1, AreaListModel::Addr).data(Qt::BackgroundRole).isValid());
    // The list is reloaded from the store after saving, so the backgrounds follow the new
    // datatypes.
    EXPECT_EQ(model->index(2, AreaListModel::Addr).data(Qt::BackgroundRole).value<QColor>(), yellow);
}

// A trigger aborts every update of B's row. The save goes on past that failure and still reports
// success.
TEST_F(SetupWindow, AFailedAreaStatementIsLoggedAndTheOthersAreStillSaved) {
    area(QStringLiteral("A"), QStringLiteral("역삼동"), QStringLiteral("1"), 1);
    area(QStringLiteral("B"), QStringLiteral("삼성동"), QStringLiteral("1"), 2);
    area(QStringLiteral("C"), QStringLiteral("대치동"), QStringLiteral("1"), 3);
    // The table refuses any change of B.
    exec(QStringLiteral("CREATE TRIGGER db_addrmaster.refuse_b BEFORE UPDATE ON AddrMaster "
                        "WHEN OLD.code = 'B' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // All three areas are unticked before saving, so each would store datatype "0".
    open();
    QAbstractItemModel *model = child<QTableView>("grd_area")->model();
    for (int row = 0; row < 3; ++row)
        model->setData(model->index(row, AreaListModel::Shown), Qt::Unchecked, Qt::CheckStateRole);
    click("btn_area_save");
    // A and C are stored as hidden while B keeps "1" because its update was refused.
    EXPECT_EQ(column(QStringLiteral("SELECT code || datatype FROM AddrMaster ORDER BY code")),
              (QStringList{"A0", "B1", "C0"}));
    EXPECT_TRUE(dialog_->areasChanged());
    ASSERT_EQ(boxes_.calls().size(), 1);
    EXPECT_EQ(boxes_.last().text, QStringLiteral("정상처리 되었습니다."));
    // The refused statement is written to the info log exactly once.
    QFile log(Paths::InfoLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(QStringLiteral("UPDATE AddrMaster")), 1);
}

// Details hang off "JU" plus the area code: selecting area "11" shows the three JU11 details and
// not JU12's.
TEST_F(SetupWindow, DeletingDetailsDeletesExactlyTheTickedRows) {
    area(QStringLiteral("11"), QStringLiteral("역삼동"), QStringLiteral("1"), 1);
    area(QStringLiteral("12"), QStringLiteral("삼성동"), QStringLiteral("1"), 2);
    detail(QStringLiteral("JU11"), QStringLiteral("1"), QStringLiteral("가 아파트"));
    detail(QStringLiteral("JU11"), QStringLiteral("2"), QStringLiteral("나 빌라"));
    detail(QStringLiteral("JU11"), QStringLiteral("3"), QStringLiteral("다 상가"));
    detail(QStringLiteral("JU12"), QStringLiteral("1"), QStringLiteral("라 오피스텔"));
    open();
    auto *areas = child<QTableView>("grd_area");
    auto *details = child<QTableWidget>("grd_area_detail");
    // Columns 2 and 6 are hidden, column 1 holds the delete ticks and column 5 the address.
    EXPECT_TRUE(details->isColumnHidden(2));
    EXPECT_TRUE(details->isColumnHidden(6));
    EXPECT_EQ(details->horizontalHeaderItem(1)->text(), QStringLiteral("삭제"));
    areas->setCurrentIndex(areas->model()->index(0, AreaListModel::Addr));
    ASSERT_EQ(details->rowCount(), 3);
    EXPECT_EQ(details->item(1, 5)->text(), QStringLiteral("나 빌라"));
    EXPECT_EQ(details->item(2, 0)->text(), QStringLiteral("3"));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(details->item(row, 1)->checkState(), Qt::Unchecked);
    details->item(0, 1)->setCheckState(Qt::Checked);
    details->item(2, 1)->setCheckState(Qt::Checked);
    // Rows 0 and 2 of JU11 (dcode 1 and 3) are ticked; only those two rows go, JU12 is untouched,
    // and no box is shown.
    click("btn_detail_save");
    EXPECT_EQ(column(QStringLiteral("SELECT code || '/' || dcode FROM AddrDetail ORDER BY code, dcode")),
              (QStringList{"JU11/2", "JU12/1"}));
    ASSERT_EQ(details->rowCount(), 1); // reloaded
    // After the reload the one remaining row shows dcode "2" in column 3.
    EXPECT_EQ(details->item(0, 3)->text(), QStringLiteral("2"));
    EXPECT_TRUE(boxes_.calls().isEmpty());
}

// A detail with an empty address gets a delete cell that cannot be ticked.
TEST_F(SetupWindow, DetailsWithoutAnAddressOfferNoDeleteBoxes) {
    area(QStringLiteral("11"), QStringLiteral("역삼동"), QStringLiteral("1"), 1);
    detail(QStringLiteral("JU11"), QStringLiteral("1"), QString());
    open();
    auto *areas = child<QTableView>("grd_area");
    areas->setCurrentIndex(areas->model()->index(0, AreaListModel::Addr));
    auto *details = child<QTableWidget>("grd_area_detail");
    ASSERT_EQ(details->rowCount(), 1);
    EXPECT_FALSE(details->item(0, 1)->flags() & Qt::ItemIsUserCheckable);
}

// --- message templates ----------------------------------------------------------------------

TEST_F(SetupWindow, TemplatesAreCleanedCutAndNumberedByTheirPlace) {
    // The grid always ends in one empty row; typing into that last row appends a new empty one.
    open();
    auto *grid = child<QTableWidget>("grd_delivery_msg");
    ASSERT_EQ(grid->rowCount(), 1); // the empty row to type into
    // "&" and "|" are removed and the outer blanks trimmed, leaving the two inner blanks.
    grid->item(0, 1)->setText(QStringLiteral("  빨리 & 와|주세요 "));
    ASSERT_EQ(grid->rowCount(), 2);
    // Every character here is disallowed, so this row saves as empty and is not stored.
    grid->item(1, 1)->setText(QStringLiteral("&|^*$#+"));
    // Sixty characters, cut to 25 when stored.
    grid->item(2, 1)->setText(QString(60, QChar(0xAC00))); // 60 x "가"
    EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("3"));
    click("btn_msg_save");
    const QList<MessageTemplate> stored = ReadMessageTemplates(db(), MessageList::Agency);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].number, QStringLiteral("1"));
    EXPECT_EQ(stored[0].text, QStringLiteral("빨리  와주세요"));
    // The number is the row's place in the grid, so the row after the emptied one is stored as 3,
    // not 2.
    EXPECT_EQ(stored[1].number, QStringLiteral("3")); // the emptied row still counts
    EXPECT_EQ(stored[1].text, QString(25, QChar(0xAC00)));
    EXPECT_TRUE(dialog_->templatesChanged());
    // Reloaded: the two texts and the empty row.
    EXPECT_EQ(dialog_->templateLines(MessageList::Agency),
              (QStringList{QStringLiteral("빨리  와주세요"), QString(25, QChar(0xAC00)), QString()}));
}

// Eleven templates, so two-digit numbers appear; the save is run twice and the layout is checked
// before each save.
TEST_F(SetupWindow, TenOrMoreTemplatesKeepTheirOrderThroughEverySave) {
    QStringList lines;
    for (int n = 1; n <= 11; ++n)
        lines.append(QStringLiteral("메세지 %1").arg(n));
    ASSERT_TRUE(RewriteMessageTemplates(db(), MessageList::Rider, lines));
    open();
    auto *grid = child<QTableWidget>("grd_sawon_msg");
    EXPECT_TRUE(grid->isColumnHidden(2));
    // Saved twice as shown: the list the store sees stays as it was, each text under its number.
    for (int save = 0; save < 2; ++save) {
        // The texts come back in stored order plus the trailing empty row.
        EXPECT_EQ(dialog_->templateLines(MessageList::Rider), lines + QStringList{QString()}) << save;
        EXPECT_EQ(grid->item(9, 1)->text(), QStringLiteral("메세지 10")) << save;
        EXPECT_EQ(grid->item(9, 2)->text(), QStringLiteral("10")) << save;
        // Row 9 shows "10" both as the row number in column 0 and as the stored number in hidden
        // column 2.
        EXPECT_EQ(grid->item(9, 0)->text(), QStringLiteral("10")) << save;
        click("btn_msg_save");
    }
    const QList<MessageTemplate> stored = ReadMessageTemplates(db(), MessageList::Rider);
    ASSERT_EQ(stored.size(), 11);
    EXPECT_EQ(stored[1].number, QStringLiteral("2"));
    EXPECT_EQ(stored[1].text, QStringLiteral("메세지 2"));
    EXPECT_EQ(stored[10].number, QStringLiteral("11"));
    EXPECT_EQ(stored[10].text, QStringLiteral("메세지 11"));
}

// The stored rider list is "a", an empty line and "b"; the window opens without rider messages.
TEST_F(SetupWindow, TheRiderListIsHiddenWithoutRiderMessagesAndSavedEitherWay) {
    ASSERT_TRUE(
        RewriteMessageTemplates(db(), MessageList::Rider, {QStringLiteral("a"), QString(), QStringLiteral("b")}));
    open(false);
    showMessagePage();
    // The rider grid is hidden, while the agency grid would show with the window.
    EXPECT_FALSE(child<QTableWidget>("grd_sawon_msg")->isVisible());
    EXPECT_TRUE(child<QTableWidget>("grd_delivery_msg")->isVisibleTo(dialog_.get()));
    click("btn_msg_save");
    const QList<MessageTemplate> stored = ReadMessageTemplates(db(), MessageList::Rider);
    ASSERT_EQ(stored.size(), 2);
    // The hidden list is saved anyway: the empty line leaves no row and "b" is stored under 2.
    EXPECT_EQ(stored[1].number, QStringLiteral("2")); // renumbered by its place in the list
    EXPECT_EQ(stored[1].text, QStringLiteral("b"));
}

// Names the grid and its list, the answer the recorded box gives, the question expected, and how
// many templates remain stored.
struct DeleteCase {
    const char *what;
    const char *grid;
    MessageList list;
    QMessageBox::StandardButton answer;
    const char *question;
    int left;
};

class SetupTemplateDelete : public SetupWindow, public ::testing::WithParamInterface<DeleteCase> {};

// Two saved templates; a double click on the first asks before deleting it. OK leaves one and
// Cancel leaves both, and the window's list is always the stored rows plus the empty row.
TEST_P(SetupTemplateDelete, DoubleClickOnASavedRowAsksFirst) {
    const DeleteCase &c = GetParam();
    ASSERT_TRUE(RewriteMessageTemplates(db(), c.list, {QStringLiteral("하나"), QStringLiteral("둘")}));
    open();
    showMessagePage();
    auto *grid = child<QTableWidget>(c.grid);
    // The answer is set before the double click, because the question is asked during it.
    boxes_.setNextAnswer(c.answer);
    doubleClick(grid, 0);
    ASSERT_EQ(boxes_.calls().size(), 1) << c.what;
    EXPECT_EQ(boxes_.last().caption, QStringLiteral("메세지삭제"));
    EXPECT_EQ(boxes_.last().kind, BoxKind::Confirm);
    EXPECT_EQ(boxes_.last().text, QString::fromUtf8(c.question));
    const QList<MessageTemplate> stored = ReadMessageTemplates(db(), c.list);
    EXPECT_EQ(stored.size(), c.left) << c.what;
    EXPECT_EQ(dialog_->templateLines(c.list).size(), c.left + 1) << c.what; // reloaded or kept
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupTemplateDelete,
                         ::testing::Values(DeleteCase{"agency, OK deletes", "grd_delivery_msg", MessageList::Agency,
                                                      QMessageBox::Ok, "배달대행 메세지를 삭제하시겠습니까?", 1},
                                           DeleteCase{"agency, Cancel keeps", "grd_delivery_msg", MessageList::Agency,
                                                      QMessageBox::Cancel, "배달대행 메세지를 삭제하시겠습니까?", 2},
                                           DeleteCase{"rider, OK deletes", "grd_sawon_msg", MessageList::Rider,
                                                      QMessageBox::Ok, "배정직원 메세지를 삭제하시겠습니까?", 1}));

// A row that was never saved is left alone: no question is asked and its typed text stays in
// place.
TEST_F(SetupWindow, DoubleClickOnAnUnsavedRowAsksNothing) {
    open();
    showMessagePage();
    auto *grid = child<QTableWidget>("grd_delivery_msg");
    grid->item(0, 1)->setText(QStringLiteral("새 메세지"));
    doubleClick(grid, 0);
    EXPECT_TRUE(boxes_.calls().isEmpty());
    EXPECT_EQ(dialog_->templateLines(MessageList::Agency).first(), QStringLiteral("새 메세지"));
}

// With the cursor on the second row, Insert puts an empty row above it, giving "하나", empty, "둘",
// empty. The number column is renumbered 1 to 4.
TEST_F(SetupWindow, InsertPutsAnEmptyRowAboveAndRenumbers) {
    ASSERT_TRUE(RewriteMessageTemplates(db(), MessageList::Agency, {QStringLiteral("하나"), QStringLiteral("둘")}));
    open();
    showMessagePage();
    auto *grid = child<QTableWidget>("grd_delivery_msg");
    grid->setCurrentCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(dialog_->templateLines(MessageList::Agency),
              (QStringList{QStringLiteral("하나"), QString(), QStringLiteral("둘"), QString()}));
    QStringList numbers;
    for (int row = 0; row < grid->rowCount(); ++row)
        numbers.append(grid->item(row, 0)->text());
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3", "4"}));
}

// The shown window is expected to contain no control without an accessible name.
TEST_F(SetupWindow, EveryControlHasAnAccessibleName) {
    open();
    dialog_->show();
    EXPECT_EQ(UnnamedControls(dialog_.get()), QStringList());
}

} // namespace
