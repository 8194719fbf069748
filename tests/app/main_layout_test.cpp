// The assembled main window on a store's screen: at 1366x728 everything fits and the
// open-request list shows its rows; at 1024x728 every control of the order area can still
// be reached (inside the window, or inside a scroll area's reach). The splitter positions
// the store chooses come back on the next start; the list header's right click opens the
// column-layout window.

#include "addresses/map_panel.h"
#include "app/main_window.h"
#include "offline_app.h"
#include "orders/delivery_list_model.h"
#include "settings/grid_layout_dialog.h"
#include "support/unnamed_controls.h"
#include "support/widget_reach.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QScrollBar>
#include <qcoro/qcorosignal.h>

namespace {

// Builds the assembled main window through OfflineApp at a store's screen sizes, settles its
// layout, and checks the sizes, reach and visibility of controls it finds by object name. Each
// case gets its window from makeWindow and hands it to finish, which lets the held login go and
// closes the window through its own close. The splitter cases close one window inside a block and
// then build a second, so whatever the first wrote on closing is read again. dragHandle and
// fillRows act as the store would: mouse events on a splitter handle, and rows put straight into
// the open-request list's model.
class MainLayoutTest : public ::testing::Test, protected OfflineApp {
protected:
    // A drag of a splitter's handle with the left button, as the mouse sends it.
    static void dragHandle(QSplitter *split, int index, int delta) {
        // Qt never shows handle 0 of a splitter, so callers pass 1, the handle between the first
        // and second pane.
        QSplitterHandle *handle = split->handle(index);
        const QPoint from = handle->rect().center();
        // The move runs only along the splitter's orientation; on a vertical splitter a delta of
        // -60 puts the release point 60 pixels above the handle's centre.
        const QPoint to = from + (split->orientation() == Qt::Vertical ? QPoint(0, delta) : QPoint(delta, 0));
        auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            // The global position is derived from the same local point, because the handle works
            // out the drag from the global position, so the two must agree.
            QMouseEvent event(type, at, handle->mapToGlobal(at), button, held, Qt::NoModifier);
            QCoreApplication::sendEvent(handle, &event);
        };
        // Press, move with the left button held, then release, all sent directly, so no real
        // cursor or focus is needed.
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    // Replaces every row of the list with count rows that set only columns 0, 2 and 9; with a
    // count of 20 the ids run S1000 to S1019.
    static void fillRows(MainWindow &w, int count) {
        auto *grid = w.findChild<QTableView *>(QStringLiteral("grd_delivery_temp"));
        auto *model = qobject_cast<DeliveryListModel *>(grid->model());
        // An ASSERT inside a void helper returns only from the helper, so the calling test keeps
        // running after this fails.
        ASSERT_NE(model, nullptr);
        QList<DeliveryList::Row> rows;
        for (int i = 0; i < count; ++i) {
            DeliveryList::Row row;
            row[0] = QStringLiteral("S%1").arg(1000 + i);
            row[2] = QStringLiteral("접수");
            row[9] = QStringLiteral("서울특별시 강남구 역삼동");
            rows.append(row);
        }
        model->replaceRows(rows);
    }
};

TEST_F(MainLayoutTest, FitsAStoreScreenWithEightListRowsAndTheSendButton) {
    auto w = makeWindow(QSize(1366, 728));
    fillRows(*w, 20);
    settle(*w);

    // Per dimension, the larger of the size hint and any explicit minimum is the size the window
    // cannot shrink below; its width must fit a 1024-wide screen.
    const QSize minimum = w->minimumSizeHint().expandedTo(w->minimumSize());
    EXPECT_LE(minimum.width(), 1024) << minimum.width();
    EXPECT_LE(minimum.height(), 728) << minimum.height();
    // An unchanged size shows that no minimum forced the window to grow past the screen.
    EXPECT_EQ(w->size(), QSize(1366, 728));

    for (const char *name : {"btn_ordersend", "StatusBar1", "btn_orderdetail", "lbl_delivery_money"}) {
        auto *widget = w->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(widget, nullptr) << name;
        const QRect inWindow(widget->mapTo(w.get(), QPoint(0, 0)), widget->size());
        EXPECT_TRUE(w->rect().contains(inWindow)) << name;
        // UnreachableReason gives an empty string when the control can be reached, so a failure
        // prints the reason it returns.
        EXPECT_EQ(UnreachableReason(widget, w.get()), QString()) << name;
        // Seen whole without scrolling: no parent clips any of it.
        EXPECT_EQ(widget->visibleRegion().boundingRect(), widget->rect()) << name;
    }

    auto *grid = w->findChild<QTableView *>(QStringLiteral("grd_delivery_temp"));
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    // With 30-pixel rows, for example, the viewport must be at least 240 pixels tall.
    EXPECT_GE(grid->viewport()->height(), 8 * rowHeight)
        << "viewport " << grid->viewport()->height() << ", row " << rowHeight;
    // The eighth row is drawn within the viewport without scrolling.
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    // Row 7 is the eighth row counting from zero; its bottom edge must fall within the viewport
    // while the scroll bar is at 0.
    EXPECT_LE(grid->rowViewportPosition(7) + grid->rowHeight(7), grid->viewport()->height());
    finish(std::move(w));
}

TEST_F(MainLayoutTest, EveryOrderAreaControlIsReachableOnNarrowScreens) {
    for (const QSize size : {QSize(1366, 728), QSize(1024, 728)}) {
        // Each failure is labelled with the size, such as "1024x728".
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        auto w = makeWindow(size);
        EXPECT_EQ(w->size(), size);
        int checked = 0;
        for (const char *region : {"pnl_main_info1", "pnl_order"}) {
            auto *box = w->findChild<QWidget *>(QLatin1String(region));
            ASSERT_NE(box, nullptr) << region;
            for (QWidget *control : box->findChildren<QWidget *>()) {
                // Skips unnamed controls, those IsStoreControl rejects, and those hidden within
                // the window.
                if (control->objectName().isEmpty() || !IsStoreControl(control) || !control->isVisibleTo(w.get()))
                    continue;
                ++checked;
                EXPECT_EQ(UnreachableReason(control, w.get()), QString()) << control->objectName().toStdString();
            }
        }
        // Requiring more than five checked controls keeps the loop from passing with nothing to
        // check if the names or filters change.
        EXPECT_GT(checked, 5);
        // The map takes no room until the store's map option turns it on.
        EXPECT_FALSE(w->findChild<QWidget *>(QStringLiteral("pnl_map"))->isVisibleTo(w.get()));
        w->mapPanel().setMapEnabled(true);
        w->mapPanel().ShowMapPanel(false);
        settle(*w);
        for (const char *name : {"btn_orderdetail", "lbl_delivery_money", "pnl_calllist", "pnl_map", "pnl_address",
                                 "StatusBar1", "grd_delivery_temp", "btn_maptoaddr", "btn_zoomin", "btn_zoomout"}) {
            auto *widget = w->findChild<QWidget *>(QLatin1String(name));
            ASSERT_NE(widget, nullptr) << name;
            EXPECT_EQ(UnreachableReason(widget, w.get()), QString()) << name;
        }
        // The regions on the right keep a usable width.
        for (const char *name : {"pnl_calllist", "pnl_map"})
            EXPECT_GE(w->findChild<QWidget *>(QLatin1String(name))->width(), 120) << name;
        // value(1) gives 0 instead of failing when there is no second pane; with nothing chosen,
        // the map pane opens at 200.
        EXPECT_EQ(w->findChild<QSplitter *>(QStringLiteral("pnl_side"))->sizes().value(1), 200);
        finish(std::move(w));
    }
}

TEST_F(MainLayoutTest, TheChosenSplitterPositionsComeBackOnTheNextStart) {
    QList<int> chosenList;
    QList<int> chosenOrder;
    {
        auto w = makeWindow(QSize(1366, 728));
        auto *listSplit = w->findChild<QSplitter *>(QStringLiteral("Splitter1"));
        auto *orderSplit = w->findChild<QSplitter *>(QStringLiteral("pnl_order_area"));
        ASSERT_NE(listSplit, nullptr);
        ASSERT_NE(orderSplit, nullptr);
        // The store drags both handles.
        const QList<int> list = listSplit->sizes();
        const QList<int> order = orderSplit->sizes();
        // Moving both handles makes the later comparison meaningful; if either drag does nothing,
        // the checks just below fail.
        dragHandle(listSplit, 1, -60);
        dragHandle(orderSplit, 1, 50);
        settle(*w);
        chosenList = listSplit->sizes();
        chosenOrder = orderSplit->sizes();
        EXPECT_NE(chosenList, list);
        EXPECT_NE(chosenOrder, order);
        finish(std::move(w));
    }
    // Closing the first window left the layout file in the test's working folder.
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("quenbypc_layout.ini"))));

    auto w = makeWindow(QSize(1366, 728));
    // The second start has to read back exactly the sizes measured after the drag.
    EXPECT_EQ(w->findChild<QSplitter *>(QStringLiteral("Splitter1"))->sizes(), chosenList);
    EXPECT_EQ(w->findChild<QSplitter *>(QStringLiteral("pnl_order_area"))->sizes(), chosenOrder);
    finish(std::move(w));
}

TEST_F(MainLayoutTest, TheMapHeightTheStoreDraggedComesBackWhenTheMapIsShown) {
    int chosen = 0;
    {
        auto w = makeWindow(QSize(1366, 728));
        auto *side = w->findChild<QSplitter *>(QStringLiteral("pnl_side"));
        ASSERT_NE(side, nullptr);
        w->mapPanel().setMapEnabled(true);
        w->mapPanel().ShowMapPanel(false);
        settle(*w);
        ASSERT_EQ(side->sizes().value(1), 200);
        // Moving the handle up by 40 pixels enlarges the second pane, so about 200 becomes about
        // 240.
        dragHandle(side, 1, -40);
        settle(*w);
        chosen = side->sizes().value(1);
        EXPECT_GT(chosen, 200);
        finish(std::move(w));
    }
    auto w = makeWindow(QSize(1366, 728));
    auto *side = w->findChild<QSplitter *>(QStringLiteral("pnl_side"));
    // With the map off, the second pane has no height on start, even though a height was kept.
    EXPECT_EQ(side->sizes().value(1), 0);
    w->mapPanel().setMapEnabled(true);
    w->mapPanel().ShowMapPanel(false);
    settle(*w);
    EXPECT_EQ(side->sizes().value(1), chosen);
    finish(std::move(w));
}

TEST_F(MainLayoutTest, WithoutAChosenPositionTheSplitFollowsTheWindowSize) {
    // A window shown larger and then made smaller (a window manager placing it) still
    // shows the list's rows and the whole order entry.
    auto w = makeWindow(QSize(1280, 900));
    // Shrinking after the first layout tests that the split is recomputed and not left at its
    // 900-pixel height.
    w->resize(1366, 728);
    settle(*w);
    auto *grid = w->findChild<QTableView *>(QStringLiteral("grd_delivery_temp"));
    EXPECT_GE(grid->viewport()->height(), 8 * grid->verticalHeader()->defaultSectionSize());
    auto *send = w->findChild<QWidget *>(QStringLiteral("btn_ordersend"));
    EXPECT_EQ(send->visibleRegion().boundingRect(), send->rect());
    // The order entry growing after login (a row of options shown) takes its room from the
    // list, which keeps its eight rows.
    auto *extra = new QWidget;
    extra->setFixedHeight(24);
    // addWidget moves the new widget into pnl_order, so the window owns it and deletes it.
    w->findChild<QWidget *>(QStringLiteral("pnl_order"))->layout()->addWidget(extra);
    settle(*w);
    for (QWidget *shown : {send, extra})
        EXPECT_EQ(shown->visibleRegion().boundingRect(), shown->rect());
    EXPECT_GE(grid->viewport()->height(), 8 * grid->verticalHeader()->defaultSectionSize());
    // Nothing was chosen, so nothing is kept.
    finish(std::move(w));
    // No handle was dragged in this case, so closing must not write the layout file.
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("quenbypc_layout.ini"))));
}

TEST_F(MainLayoutTest, TheListHeaderRightClickOpensTheColumnLayoutWindow) {
    auto w = makeWindow(QSize(1366, 728));
    auto *grid = w->findChild<QTableView *>(QStringLiteral("grd_delivery_temp"));
    QHeaderView *header = grid->horizontalHeader();
    // With CustomContextMenu the header sends a signal on a right click and does not show a menu
    // of its own.
    EXPECT_EQ(header->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(w->findChild<GridLayoutDialog *>(), nullptr);
    // The right click as the header receives it.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 5), header->viewport()->mapToGlobal(QPoint(10, 5)));
    // Sent to the header's viewport, where a real right click arrives, so it takes the same path a
    // mouse click would.
    QCoreApplication::sendEvent(header->viewport(), &click);
    settle(*w);
    // It is found as a child of the window, so the dialog is parented to it.
    auto *dialog = w->findChild<GridLayoutDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral(" >> 항목 보기  설정"));
    // Rejecting closes the dialog before the window's own close.
    dialog->reject();
    settle(*w);
    finish(std::move(w));
}

} // namespace
