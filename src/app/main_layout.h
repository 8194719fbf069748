#pragma once
// MainLayout: the main window's regions and how their room is shared. It builds the
// central widget (the row of work buttons, the open-request list above the order area,
// the floating message and road-name search panels) and the status bar's panels; the
// subsystems' panels are put into the regions by whoever creates them.
//
// The list and the order area share the height through one splitter, the order entry,
// the address book and the side column their width through another, and the call list
// and the map the side column's height through a third. The positions the store drags
// are kept in quenbypc_layout.ini in the working folder; until the store has chosen
// any, the split follows the window's size (the automatic split).

#include <QObject>

class DeliveryStateLabel;
class DepositBalanceLabel;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QSplitter;
class QTimer;
class QVBoxLayout;
class QWidget;

class MainLayout : public QObject {
    Q_OBJECT
public:
    // Builds the regions into `window` (its central widget and its status bar).
    explicit MainLayout(QMainWindow &window);

    // The row above the list where the work buttons go (pnl_work_tools).
    QHBoxLayout &toolsRow() const { return *toolsRow_; }
    QWidget &tools() const { return *tools_; }
    // The regions the panels fill; each has a vertical layout.
    QWidget &listRegion() const { return *listRegion_; }             // pnl_delivery_list
    QWidget &infoRegion() const { return *infoRegion_; }             // pnl_main_info1
    QWidget &orderRegion() const { return *orderRegion_; }           // pnl_order
    QWidget &addressRegion() const { return *addressRegion_; }       // pnl_address
    QWidget &callRegion() const { return *callRegion_; }             // pnl_calllist
    QWidget &mapRegion() const { return *mapRegion_; }               // pnl_map
    QWidget &messageRegion() const { return *messageRegion_; }       // pnl_message, floating
    QWidget &roadSearchRegion() const { return *roadSearchRegion_; } // pnl_juso, floating

    // The status bar: the agency's contact, the link state, the bank line, the delivery
    // notice, the delay state and the deposit.
    QLabel &contactPanel() const { return *statusPanel1_; }
    QLabel &linkPanel() const { return *statusPanel2_; }
    QLabel &bankPanel() const { return *statusPanel3_; }
    QLabel &deliveryStatus() const { return *deliveryStatus_; }
    DeliveryStateLabel &deliveryState() const { return *deliveryState_; }
    DepositBalanceLabel &deposit() const { return *deposit_; }

    // The first showing: the positions the store chose, or the automatic split.
    void restore();
    // Writes the positions the store chose (none before the first showing).
    void save();
    // The window was resized: the floating panels follow, and the automatic split.
    void windowResized();
    // Where the floating panels sit for the window's current size.
    void placeFloatingPanels();
    // The phone-and-amount region above the order entry, or below it.
    void placeInfoPanel(bool atBottom);
    // The map region's height in the side splitter: 0 hides it; otherwise the height the
    // store chose, or the one asked for.
    void setMapHeight(int height);
    // A close: a pending save of the positions is written now.
    void flush();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The list first gets room for its first rows, the order area what it asks for.
    void applyDefaultSplit();
    void buildStatusBar();

    QMainWindow &window_;
    QWidget *tools_ = nullptr;
    QHBoxLayout *toolsRow_ = nullptr;
    QVBoxLayout *orderAreaLayout_ = nullptr;
    QSplitter *listSplit_ = nullptr;  // the list above, the order area below
    QSplitter *orderSplit_ = nullptr; // order entry | address book | call list and map
    QSplitter *sideSplit_ = nullptr;  // the call list above, the map below
    QTimer *saveTimer_ = nullptr;
    QWidget *orderColumn_ = nullptr;
    QWidget *listRegion_ = nullptr;
    QWidget *infoRegion_ = nullptr;
    QWidget *orderRegion_ = nullptr;
    QWidget *addressRegion_ = nullptr;
    QWidget *callRegion_ = nullptr;
    QWidget *mapRegion_ = nullptr;
    QWidget *messageRegion_ = nullptr;
    QWidget *roadSearchRegion_ = nullptr;
    QLabel *statusPanel1_ = nullptr;
    QLabel *statusPanel2_ = nullptr;
    QLabel *statusPanel3_ = nullptr;
    QLabel *deliveryStatus_ = nullptr;
    DeliveryStateLabel *deliveryState_ = nullptr;
    DepositBalanceLabel *deposit_ = nullptr;
    bool shown_ = false;
    bool autoSplit_ = true; // no position chosen yet: the split follows the window's size
    bool splitPending_ = false;
    int mapHeight_ = 200; // the map's height the store dragged to
    bool mapHeightChosen_ = false;
};
