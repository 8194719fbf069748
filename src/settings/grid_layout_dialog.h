#pragma once
// The layout window (" >> 항목 보기  설정"): the stored column layouts of the two lists,
// one page each. "배달대행처리화면" holds the main list's titles and widths,
// "배달대행완료화면" the history list's titles, widths and "보이기" ticks. Each page has
// "초기화" (back to the default layout), "화면설정 가져오기" (the widths of the list on
// screen), "입 력" (store the page) and "닫 기".
//
// A typed width of 10 or less (or no digits) leaves its row as it is, so a column
// cannot be hidden by narrowing it; a history column is hidden by unticking "보이기".

#include <QDialog>
#include <QSqlDatabase>

class LayoutTarget;
class QPushButton;
class QTabWidget;
class QTableWidget;

class GridLayoutDialog : public QDialog {
    Q_OBJECT
public:
    // Columns of the page "배달대행처리화면" (grd_main).
    enum MainColumn { MainTitle, MainWidth, MainName, MainColumnCount };
    // Columns of the page "배달대행완료화면" (grd_history).
    enum HistoryColumn { HistoryTitle, HistoryWidth, HistoryShown, HistoryName, HistoryColumnCount };
    enum Page { PageMain, PageHistory };

    // db: the settings rows; mainList / historyList: the lists on screen (either may be
    // null). fromHistory: opened from the history window, which shows the history page
    // and its "화면설정 가져오기" and applies the history layout after a save or reset;
    // otherwise the main page is shown.
    GridLayoutDialog(QSqlDatabase db, LayoutTarget *mainList, LayoutTarget *historyList, bool fromHistory,
               QWidget *parent = nullptr);

    // Both pages again from the stored rows, ordered by column name.
    void FillMainPage();
    void FillHistoryPage();

public slots:
    void btn_reset1Click();
    void btn_get1Click();
    void btn_save1Click();
    void btn_reset2Click();
    void btn_get2Click();
    void btn_save2Click();

private:
    void buildUi();
    QWidget *buildPage(QTableWidget *grid, QPushButton *reset, QPushButton *get, QPushButton *save,
                       QPushButton *close);
    // Puts the widths of the list on screen into the rows of the grid with the same column name.
    static void takeWidths(const LayoutTarget *list, QTableWidget *grid, int widthColumn, int nameColumn);

    QSqlDatabase db_;
    LayoutTarget *mainList_;
    LayoutTarget *historyList_;
    bool fromHistory_;

    QTabWidget *pages_ = nullptr;
    QTableWidget *grd_main = nullptr;
    QTableWidget *grd_history = nullptr;
};
