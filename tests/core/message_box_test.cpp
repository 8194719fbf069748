/*
 * Checks the messagebox helpers twice: once through a fake presenter that records each box, and
 * once through the real modal box. The KindCase table ties each helper to the kind, icon and
 * buttons it must ask for, and wraps every call so that all five return a button value the tests
 * can compare. While a FakeMessageBoxPresenter is alive, every call goes to it: it records
 * caption, text, kind, icon, buttons and parent, and answers from a queued button. It puts back
 * the presenter it replaced when it leaves scope. The last test installs no fake, so a zero-delay
 * timer has to inspect and click the real box from inside its modal loop.
 */
#include "support/fake_message_box.h"
#include "ui_common/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace {

using SB = QMessageBox::StandardButton;

// Each named box with its kind, icon and buttons; `show` returns what the call returned
// as the button it stands for (OK for the boxes that return nothing).
struct KindCase {
    // Printed with each failed expectation so the failing kind can be told apart.
    const char *name;
    BoxKind kind;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    // Confirm maps true to Ok and false to Cancel, and Ask maps true to Yes and false to No, so
    // the real-box test can compare the result with the button it clicked.
    std::function<SB(const QString &, const QString &, QWidget *)> show;
};

// The real-box test picks entries by position (0 info, 2 error, 3 confirm, 4 ask), so reordering
// this table changes what it checks.
const KindCase kKinds[] = {
    {"info", BoxKind::Info, QMessageBox::Information, SB::Ok,
     [](const QString &c, const QString &t, QWidget *p) {
         messagebox::Info(c, t, p);
         return SB::Ok;
     }},
    {"warn", BoxKind::Warn, QMessageBox::Warning, SB::Ok,
     [](const QString &c, const QString &t, QWidget *p) {
         messagebox::Warn(c, t, p);
         return SB::Ok;
     }},
    {"error", BoxKind::Error, QMessageBox::Critical, SB::Ok,
     [](const QString &c, const QString &t, QWidget *p) {
         messagebox::Error(c, t, p);
         return SB::Ok;
     }},
    {"confirm", BoxKind::Confirm, QMessageBox::Question, SB::Ok | SB::Cancel,
     [](const QString &c, const QString &t, QWidget *p) { return messagebox::Confirm(c, t, p) ? SB::Ok : SB::Cancel; }},
    {"ask", BoxKind::Ask, QMessageBox::Question, SB::Yes | SB::No,
     [](const QString &c, const QString &t, QWidget *p) { return messagebox::Ask(c, t, p) ? SB::Yes : SB::No; }},
};

} // namespace

TEST(MessageBox, NamedBoxesGiveTheirKindIconAndButtons) {
    FakeMessageBoxPresenter boxes;
    for (const KindCase &c : kKinds) {
        // Clearing the record makes the counts of 1 and then 2 refer to this kind's two calls
        // only.
        boxes.clear();
        c.show(QStringLiteral("배달요청"), QStringLiteral("본문"), nullptr);
        ASSERT_EQ(boxes.calls().size(), 1) << c.name;
        EXPECT_EQ(boxes.last().caption, QStringLiteral("배달요청"));
        EXPECT_EQ(boxes.last().text, QStringLiteral("본문"));
        EXPECT_EQ(boxes.last().kind, c.kind) << c.name;
        EXPECT_EQ(boxes.last().icon, c.icon) << c.name;
        EXPECT_EQ(boxes.last().buttons, c.buttons) << c.name;

        QWidget form;
        // The form has no tab widget, so FormCaption gives an empty caption; this box must carry
        // the form as parent and the same buttons.
        c.show(FormCaption(&form), QStringLiteral("폼"), &form);
        ASSERT_EQ(boxes.calls().size(), 2);
        EXPECT_EQ(boxes.last().buttons, c.buttons) << c.name;
        EXPECT_EQ(boxes.last().parent.data(), &form);
        EXPECT_TRUE(boxes.last().caption.isEmpty());
    }
}

TEST(MessageBox, ConfirmAndAskAreTrueOnlyForTheirAcceptingButton) {
    FakeMessageBoxPresenter boxes;
    const struct {
        bool ask;
        SB press;
        bool want;
    } cases[] = {
        {false, SB::Ok, true}, {false, SB::Cancel, false}, {false, SB::NoButton, false},
        {true, SB::Yes, true}, {true, SB::No, false},      {true, SB::NoButton, false},
    };
    for (const auto &c : cases) {
        // NoButton stands for a box closed without pressing a button, and it must read as false
        // for both Confirm and Ask.
        boxes.setNextAnswer(c.press);
        const bool got = c.ask ? messagebox::Ask(QString(), QString()) : messagebox::Confirm(QString(), QString());
        EXPECT_EQ(got, c.want) << c.ask << " " << int(c.press);
    }
}

TEST(MessageBox, FakeAnswersQueuedButtonsThenTheAcceptingOne) {
    FakeMessageBoxPresenter boxes;
    // Only No is queued: the first Ask uses it up and returns false. With the queue empty, the
    // fake answers each later box with its accepting button (Yes, then Ok), so both following
    // calls are true.
    boxes.setNextAnswer(SB::No);
    EXPECT_FALSE(messagebox::Ask(QString(), QString()));
    EXPECT_TRUE(messagebox::Ask(QString(), QString()));
    EXPECT_TRUE(messagebox::Confirm(QString(), QString()));
}

TEST(MessageBox, FakeRestoresThePresenterBeforeIt) {
    // Fakes nest like a stack, and each one restores whatever was current when it was made, back
    // to this one.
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
    // A form without a tab widget and a null form both give an empty caption.
    EXPECT_TRUE(FormCaption(&form).isEmpty());
    EXPECT_TRUE(FormCaption(nullptr).isEmpty());
    auto *pages = new QTabWidget(&form);
    pages->addTab(new QWidget, QStringLiteral("기본설정"));
    pages->addTab(new QWidget, QStringLiteral("메세지 설정"));
    // The second tab is made current, so the caption must be that tab's label rather than the
    // first tab's.
    pages->setCurrentIndex(1);
    messagebox::Info(FormCaption(&form), QStringLiteral("정상처리 되었습니다."), &form);
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("메세지 설정"));
}

// The real presenter: a modal QMessageBox with the kind's icon and buttons; the button
// pressed comes back as the call's answer.
TEST(MessageBox, RealBoxShowsIconAndButtonsAndReturnsThePressedButton) {
    const struct {
        int kindIndex; // into kKinds
        bool form;
        SB press;
    } cases[] = {
        {0, false, SB::Ok}, {2, false, SB::Ok}, {3, false, SB::Cancel}, {4, false, SB::No}, {4, true, SB::Yes},
    };
    for (const auto &c : cases) {
        const KindCase &kind = kKinds[c.kindIndex];
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons seenButtons;
        QString seenCaption;
        QString seenText;
        bool found = false;
        // The zero-delay timer only fires once an event loop runs, which here is the modal loop
        // that kind.show starts. If the active modal widget is not a QMessageBox, found stays
        // false and the assertion below reports it.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            found = true;
            seenIcon = box->icon();
            seenButtons = box->standardButtons();
            seenCaption = box->windowTitle();
            seenText = box->text();
            // Clicking the button ends the modal loop, and only then does kind.show return with
            // the answer.
            box->button(c.press)->click();
        });
        // A safety net so that a box that was not found cannot hang the test.
        QTimer::singleShot(3000, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        QWidget form;
        const SB answer = c.form ? kind.show(FormCaption(&form), QStringLiteral("질문"), &form)
                                 : kind.show(QStringLiteral("업소주소"), QStringLiteral("질문"), nullptr);
        ASSERT_TRUE(found) << kind.name;
        EXPECT_EQ(seenIcon, kind.icon) << kind.name;
        EXPECT_EQ(seenButtons, kind.buttons) << kind.name;
        EXPECT_EQ(seenText, QStringLiteral("질문"));
        // A box shown for a form takes its empty FormCaption; the other boxes keep the caption
        // they were given.
        EXPECT_EQ(seenCaption, c.form ? QString() : QStringLiteral("업소주소"));
        EXPECT_EQ(answer, c.press) << kind.name;
    }
}
