#include "support/fake_message_box.h"
#include "ui_common/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using SB = QMessageBox::StandardButton;

struct KindCase {
    int kind;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons plain; // ShowMessageBox
    QMessageBox::StandardButtons form;  // ShowFormMessageBox
};

const KindCase kKinds[] = {
    {1, QMessageBox::Information, SB::Ok, SB::Ok},
    {2, QMessageBox::Warning, SB::Ok, SB::Ok},
    {3, QMessageBox::Critical, SB::Ok, SB::Ok},
    {4, QMessageBox::Question, SB::Ok | SB::Cancel, SB::Ok | SB::Cancel},
    {5, QMessageBox::Question, SB::Yes | SB::No, SB::Yes | SB::No | SB::Cancel},
};

} // namespace

TEST(MessageBox, KindsGiveTheirIconButtonsAndTheAnswer) {
    FakeMessageBoxPresenter boxes;
    for (const KindCase &c : kKinds) {
        boxes.clear();
        boxes.setNextAnswer(SB::Cancel);
        EXPECT_EQ(ShowMessageBox(QStringLiteral("배달요청"), c.kind, QStringLiteral("본문")),
                  static_cast<int>(SB::Cancel));
        ASSERT_EQ(boxes.calls().size(), 1) << c.kind;
        EXPECT_EQ(boxes.last().caption, QStringLiteral("배달요청"));
        EXPECT_EQ(boxes.last().text, QStringLiteral("본문"));
        EXPECT_EQ(boxes.last().kind, c.kind);
        EXPECT_EQ(boxes.last().icon, c.icon) << c.kind;
        EXPECT_EQ(boxes.last().buttons, c.plain) << c.kind;

        QWidget form;
        ShowFormMessageBox(&form, c.kind, QStringLiteral("폼"));
        ASSERT_EQ(boxes.calls().size(), 2);
        EXPECT_EQ(boxes.last().buttons, c.form) << c.kind;
        EXPECT_EQ(boxes.last().parent.data(), &form);
        EXPECT_TRUE(boxes.last().caption.isEmpty());
    }
}

TEST(MessageBox, UnknownKindsShowNothingAndReturnZero) {
    FakeMessageBoxPresenter boxes;
    QWidget form;
    for (int kind : {0, 6, -1, 99}) {
        EXPECT_EQ(ShowMessageBox(QStringLiteral("c"), kind, QStringLiteral("t")), 0);
        EXPECT_EQ(ShowFormMessageBox(&form, kind, QStringLiteral("t")), 0);
    }
    EXPECT_TRUE(boxes.calls().isEmpty());
}

TEST(MessageBox, FakeAnswersQueuedButtonsThenTheAcceptingOne) {
    FakeMessageBoxPresenter boxes;
    boxes.setNextAnswer(SB::No);
    EXPECT_EQ(ShowMessageBox(QString(), 5, QString()), static_cast<int>(SB::No));
    EXPECT_EQ(ShowMessageBox(QString(), 5, QString()), static_cast<int>(SB::Yes));
    EXPECT_EQ(ShowMessageBox(QString(), 4, QString()), static_cast<int>(SB::Ok));
}

TEST(MessageBox, FakeRestoresThePresenterBeforeIt) {
    MessageBoxPresenter *real = &CurrentMessageBoxPresenter();
    {
        FakeMessageBoxPresenter outer;
        {
            FakeMessageBoxPresenter inner;
            EXPECT_EQ(&CurrentMessageBoxPresenter(), &inner);
        }
        EXPECT_EQ(&CurrentMessageBoxPresenter(), &outer);
    }
    EXPECT_EQ(&CurrentMessageBoxPresenter(), real);
}

TEST(MessageBox, FormCaptionIsTheCurrentPageOfItsFirstTabWidget) {
    FakeMessageBoxPresenter boxes;
    QWidget form;
    auto *pages = new QTabWidget(&form);
    pages->addTab(new QWidget, QStringLiteral("기본설정"));
    pages->addTab(new QWidget, QStringLiteral("메세지 설정"));
    pages->setCurrentIndex(1);
    ShowFormMessageBox(&form, 1, QStringLiteral("정상처리 되었습니다."));
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("메세지 설정"));
}

// The real presenter: a modal QMessageBox with the kind's icon and buttons; the button
// pressed comes back as its StandardButton value.
TEST(MessageBox, RealBoxShowsIconAndButtonsAndReturnsThePressedButton) {
    const struct {
        int kind;
        bool form;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        SB press;
    } cases[] = {
        {1, false, QMessageBox::Information, SB::Ok, SB::Ok},
        {3, false, QMessageBox::Critical, SB::Ok, SB::Ok},
        {4, false, QMessageBox::Question, SB::Ok | SB::Cancel, SB::Cancel},
        {5, false, QMessageBox::Question, SB::Yes | SB::No, SB::No},
        {5, true, QMessageBox::Question, SB::Yes | SB::No | SB::Cancel, SB::Cancel},
    };
    for (const auto &c : cases) {
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons seenButtons;
        QString seenCaption;
        QString seenText;
        bool found = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            found = true;
            seenIcon = box->icon();
            seenButtons = box->standardButtons();
            seenCaption = box->windowTitle();
            seenText = box->text();
            box->button(c.press)->click();
        });
        // A safety net so that a box that was not found cannot hang the test.
        QTimer::singleShot(3000, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        QWidget form;
        const int answer = c.form ? ShowFormMessageBox(&form, c.kind, QStringLiteral("질문"))
                                  : ShowMessageBox(QStringLiteral("업소주소"), c.kind, QStringLiteral("질문"));
        ASSERT_TRUE(found) << c.kind;
        EXPECT_EQ(seenIcon, c.icon) << c.kind;
        EXPECT_EQ(seenButtons, c.buttons) << c.kind;
        EXPECT_EQ(seenText, QStringLiteral("질문"));
        EXPECT_EQ(seenCaption, c.form ? QString() : QStringLiteral("업소주소"));
        EXPECT_EQ(answer, static_cast<int>(c.press)) << c.kind;
    }
}
