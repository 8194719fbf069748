// The map's engine module is loaded only when the map is first asked for a page, from
// beside the program or from ../lib/quenbypc/modules; where it is missing or is no module, the map
// box says so and the rest of the window goes on.

#include "offline_app.h"

#include "addresses/map_panel.h"
#include "app/map_module_view.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

TEST(MapModuleCandidates, BesideTheProgramThenTheLibFolderBesideItsFolder) {
    struct Case {
        QString programFolder;
        QStringList files;
    };
    for (const Case &c : {
             Case{QStringLiteral("/usr/bin"),
                  {QStringLiteral("/usr/bin/quenbypc-map.so"),
                   QStringLiteral("/usr/lib/quenbypc/modules/quenbypc-map.so")}},
             Case{QStringLiteral("/home/s/.local/lib/quenbypc/quenbypc-1.1.0"),
                  {QStringLiteral("/home/s/.local/lib/quenbypc/quenbypc-1.1.0/quenbypc-map.so"),
                   QStringLiteral("/home/s/.local/lib/quenbypc/lib/quenbypc/modules/quenbypc-map.so")}},
         }) {
        EXPECT_EQ(MapModuleCandidates(c.programFolder), c.files) << c.programFolder.toStdString();
    }
}

// A file that is missing and one that is no module: both end in the note.
class MapModuleMissingTest : public ::testing::TestWithParam<bool>, protected OfflineApp {};

TEST_P(MapModuleMissingTest, TheMapBoxSaysSoAndTheWindowGoesOn) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("quenbypc-map.so"));
    if (GetParam()) {
        QFile junk(file);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a module");
    }
    ctx->mapModuleFile = file;
    auto w = makeWindow(QSize(1366, 728));
    auto *box = dynamic_cast<MapModuleView *>(w->mapPanel().view());
    ASSERT_NE(box, nullptr);
    // Nothing is loaded while the map is off.
    EXPECT_TRUE(box->problemText().isEmpty());
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lbl_map_problem")), nullptr);

    w->mapPanel().setPageUrl(QUrl(QStringLiteral("http://127.0.0.1:9/api/daum/dmap.html")));
    w->mapPanel().setMapEnabled(true);
    w->mapPanel().ShowMapPanel(true);
    settle(*w);
    EXPECT_EQ(box->loadedView(), nullptr);
    EXPECT_EQ(box->problemText(), MapModuleMissingText());
    auto *note = w->findChild<QLabel *>(QStringLiteral("lbl_map_problem"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(w.get()));
    EXPECT_EQ(note->text(), MapModuleMissingText());
    EXPECT_FALSE(note->accessibleName().isEmpty());

    // The map's buttons do nothing harmful, a title read gives nothing, the form works.
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btn_zoomin")), Qt::LeftButton);
    EXPECT_EQ(QCoro::waitFor(box->runAndReadTitle(QStringLiteral("document.title = 'x';"))), QString());
    auto *tel = w->findChild<QLineEdit *>(QStringLiteral("txt_tel1"));
    ASSERT_NE(tel, nullptr);
    tel->setText(QStringLiteral("01012345678"));
    EXPECT_EQ(tel->text(), QStringLiteral("01012345678"));
    finish(std::move(w));
}

INSTANTIATE_TEST_SUITE_P(MissingOrNoModule, MapModuleMissingTest, ::testing::Bool());

} // namespace
