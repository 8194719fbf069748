#pragma once
// The settings window "설 정" (Tsetupf), opened modally from the main window. Three pages:
//  - "기본설정": the nine basic options, a sample of the announcement at the chosen volume
//    and the button that opens the password change;
//  - "주소설정": the service areas (shown or not, display order by dragging) and the
//    details of the selected area, with deletion of ticked details;
//  - "메세지 설정": the ready-made texts for the agency office and the assigned rider.
// Each page's "입 력" writes that page at once; "닫 기" closes without saving. Failed
// statements are written to the info log and the page goes on with the next row.
//
// After it closes the main window reads basicOptions() / areasChanged() and reloads its
// template lists; the basic options are also announced at once by basicOptionsSaved.

#include "settings/setup_rules.h"

#include <QDialog>
#include <QSqlDatabase>

#include <optional>

class AreaListModel;
class MessageBoxPresenter;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class SoundSample;

class SetupDialog : public QDialog {
    Q_OBJECT
public:
    // riderMessages: whether the dispatch server enabled messages to riders for the store
    // (the rider list is shown only then, and saved either way).
    SetupDialog(QSqlDatabase db, SoundSample &sample, bool riderMessages, QWidget *parent = nullptr);

    // The options last saved with "입 력" on "기본설정"; nothing when they were not saved.
    const std::optional<BasicOptions> &basicOptions() const { return savedOptions_; }
    // Whether the service areas were saved (the main window reloads its address areas).
    bool areasChanged() const { return areasChanged_; }
    // Whether the message templates were saved or one was deleted.
    bool templatesChanged() const { return templatesChanged_; }

    // The texts of a message list as shown, in row order, empty rows included (what
    // "입 력" stores from).
    QStringList templateLines(MessageList list) const;

public slots:
    // Reloads the area list and clears the details (after an address import).
    void reloadAreas();

signals:
    // "비밀번호변경" was pressed: the main window opens the password change.
    void passwordChangeRequested();
    // "주소가져오기" was pressed: the main window starts the address import.
    void addressImportRequested();
    // The basic options were saved: the main window applies them at once.
    void basicOptionsSaved(const BasicOptions &options);

private:
    QWidget *buildBasicPage();
    QWidget *buildAreaPage();
    QWidget *buildMessagePage();

    void showBasicOptions(const BasicOptions &options);
    BasicOptions basicOptionsShown() const;
    void loadDetails(const QString &areaCode);
    void selectArea(const QString &areaCode);
    void loadTemplates();
    void fillTemplateGrid(QTableWidget *grid, MessageList list);
    void renumberTemplateGrid(QTableWidget *grid);
    void templateDoubleClicked(QTableWidget *grid, MessageList list, int row);
    void templateItemChanged(QTableWidget *grid, QTableWidgetItem *item);
    QTableWidget *templateGrid(MessageList list) const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void btn_basic_saveClick();
    void btn_sound_testClick();
    void btn_area_saveClick();
    void btn_detail_saveClick();
    void btn_msg_saveClick();

    QSqlDatabase db_;
    SoundSample &sample_;
    bool riderMessages_;

    std::optional<BasicOptions> savedOptions_;
    bool areasChanged_ = false;
    bool templatesChanged_ = false;
    bool filling_ = false; // set while a grid is filled, so its changes are not edits

    QTabWidget *pages_ = nullptr;
    QCheckBox *set_delivery_sound = nullptr;
    QSlider *soundvolume = nullptr;
    QCheckBox *cbx_sockettype = nullptr;
    QCheckBox *cbx_form_view = nullptr;
    QCheckBox *chk_mapview = nullptr;
    QCheckBox *chk_pnl_position = nullptr;
    QCheckBox *chk_memo_auto_load1 = nullptr;
    QCheckBox *chk_road_gugun_auto1 = nullptr;
    QCheckBox *chk_member_auto_load1 = nullptr;

    AreaListModel *areas_ = nullptr;
    QTableView *grd_area = nullptr;
    QTableWidget *grd_area_detail = nullptr;
    QList<AreaDetail> details_;
    QString detailAreaCode_; // the area whose details are listed

    QTableWidget *grd_delivery_msg = nullptr;
    QTableWidget *grd_sawon_msg = nullptr;
    QLabel *lbl_sawon_msg = nullptr;
};
