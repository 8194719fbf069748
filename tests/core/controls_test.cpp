/*
 * Checks the control helpers. AccessibleCaption turns a caption into an accessible name: a caption
 * of single letters separated by single spaces, such as "닫 기", is joined into "닫기", and any other
 * caption keeps its words, trimmed and with runs of blanks cut to one. The Make functions give
 * each control its parent, object name and text or accessible name, taken from the caption unless
 * a name is passed. An edit can be made read-only, and an editable combo passes its name on to its
 * own line edit.
 */
#include "ui_common/controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

TEST(Controls, AccessibleCaptionJoinsLetterSpacedCaptionsAndTidiesBlanks) {
    const struct {
        const char *caption;
        const char *name;
    } cases[] = {
        {"닫 기", "닫기"},
        {"조 회", "조회"},
        {"입 력", "입력"},
        {"화면설정 가져오기", "화면설정 가져오기"},
        {" 지도중심  주소입력", "지도중심 주소입력"},
        {"A/S 요청", "A/S 요청"},
        {"직원에게 메세지 전송", "직원에게 메세지 전송"},
        {"+", "+"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AccessibleCaption(QString::fromUtf8(c.caption)), QString::fromUtf8(c.name)) << c.caption;
}

TEST(Controls, FactoryNamesTheControlAndItsAccessibleName) {
    QWidget parent;
    QPushButton *close = MakeButton(&parent, QStringLiteral("btn_close"), QStringLiteral("닫 기"));
    EXPECT_EQ(close->parent(), &parent);
    EXPECT_EQ(close->objectName(), QStringLiteral("btn_close"));
    EXPECT_EQ(close->text(), QStringLiteral("닫 기"));
    EXPECT_EQ(close->accessibleName(), QStringLiteral("닫기"));
    QPushButton *zoom =
        MakeButton(&parent, QStringLiteral("btn_zoomin"), QStringLiteral("-"), QStringLiteral("지도 축소"));
    EXPECT_EQ(zoom->accessibleName(), QStringLiteral("지도 축소"));

    QLineEdit *phone = MakeEdit(&parent, QStringLiteral("txt_tel1"), QStringLiteral("고객전화"));
    EXPECT_EQ(phone->objectName(), QStringLiteral("txt_tel1"));
    EXPECT_EQ(phone->accessibleName(), QStringLiteral("고객전화"));
    EXPECT_FALSE(phone->isReadOnly());
    QLineEdit *x = MakeEdit(&parent, QStringLiteral("txt_ktm_x"), QStringLiteral("고객 X 좌표"), EditAccess::ReadOnly);
    EXPECT_TRUE(x->isReadOnly());
    // Without a name the edit's accessible name stays empty.
    EXPECT_TRUE(MakeEdit(&parent, QStringLiteral("txt_addr1"))->accessibleName().isEmpty()); // named by its buddy

    QComboBox *memo = MakeCombo(&parent, QStringLiteral("txt_note1"), QStringLiteral("메모"), ComboText::Editable);
    EXPECT_EQ(memo->objectName(), QStringLiteral("txt_note1"));
    ASSERT_TRUE(memo->isEditable());
    EXPECT_EQ(memo->accessibleName(), QStringLiteral("메모"));
    EXPECT_EQ(memo->lineEdit()->accessibleName(), QStringLiteral("메모"));
    QComboBox *fixed = MakeCombo(&parent, QStringLiteral("cbx_booking"), QStringLiteral("예약"));
    EXPECT_FALSE(fixed->isEditable());
    EXPECT_EQ(fixed->accessibleName(), QStringLiteral("예약"));
}
