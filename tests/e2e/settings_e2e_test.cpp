// The settings window through the main window's "설 정": voice announcements switched on
// there are heard with the next report of the agency.

#include "order_form_fixture.h"

#include "messaging/sound_player.h"
#include "settings/setup_dialog.h"

#include <QCheckBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST_F(OrderFormEndToEnd, VoiceSwitchedOnInTheSettingsIsHeardWithTheNextReport) {
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/riders"),
                            {{"assign_ms", "500"}, {"start_ms", "500"}, {"deliver_ms", "500"}, {"ack_ms", "8000"}}));
    QSignalSpy sounds(&w().soundOutput(), &SoundModuleOutput::started);

    QTest::mouseClick(find<QPushButton>("btn_setup"), Qt::LeftButton);
    QPointer<SetupDialog> setup;
    ASSERT_TRUE(WaitUntil([&] { return (setup = w().findChild<SetupDialog *>()) && setup->isVisible(); }, 5000));
    setup->findChild<QCheckBox *>(QStringLiteral("set_delivery_sound"))->setChecked(true);
    setup->findChild<QPushButton *>(QStringLiteral("btn_basic_save"))->click();
    ASSERT_FALSE(session->boxes().calls().isEmpty());
    EXPECT_EQ(session->boxes().last().text, QStringLiteral("정상처리 되었습니다."));
    setup->findChild<QPushButton *>(QStringLiteral("btn_close"))->click();
    ASSERT_TRUE(WaitUntil([&] { return !setup; }, 5000));
    EXPECT_TRUE(sounds.isEmpty());

    // An order: the agency's reports on it are announced.
    QTest::mouseClick(find("txt_tel1"), Qt::LeftButton);
    QTest::keyClicks(find("txt_tel1"), QStringLiteral("010-2222-3333"));
    pickBuildingAndWaitForTheFee();
    QTest::mouseClick(find<QPushButton>("btn_ordersend"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !sounds.isEmpty(); }, 30000));
    EXPECT_TRUE(sounds.first().at(0).toString().startsWith(QStringLiteral(":/sounds/")));
}

} // namespace
