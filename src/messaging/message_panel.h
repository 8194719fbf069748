#pragma once
// The message panel "업소 송신/수신 메세지": the agency's notice, the agency and rider message
// boxes, the selector of texts to send to the agency and the send, load and close buttons.
// It owns its controls; the window reaches it through the calls and signals below.
//
//   txt_center_note2   the agency's notice ("공지사항")
//   edt_delivery_msg   lines exchanged with the agency ("대행사 메세지")
//   edt_sawon_msg      lines exchanged with riders ("배달직원 메세지")
//   cbx_sendmessage    the text to send: typed or picked (its first entry is empty)
//   btn_messagesend "메세지전송", btn_messageload "가져오기", btn_messageclose "메세지닫기",
//   btn_messageresend "미전송 메세지 다시 전송" (only while messages wait), and the
//   panel's own close control btn_messagex.

#include "messaging/message_rules.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

class MessagePanel : public QWidget {
    Q_OBJECT
public:
    // Each box keeps its newest lines: at most this many, and at most this much text
    // together (a flood of long messages keeps only the last few); "가져오기" loads the
    // history from the server again.
    static constexpr qsizetype kMaxBoxLines = 500;
    static constexpr qsizetype kMaxBoxChars = 1024 * 1024;

    explicit MessagePanel(QWidget *parent = nullptr);

    // The agency's notice, as plain text.
    void setNotice(const QString &text);
    QString notice() const;

    // Adds a line to a box and scrolls that box to its end; the box's oldest lines go
    // beyond its bound.
    void addLine(MessageBoxKind box, const MessageLine &line);
    // Replaces both boxes with the history (its newest lines, within the bound).
    void loadHistory(const MessageHistory &history);
    // The lines of a box as shown (plain text, one per line).
    QStringList lines(MessageBoxKind box) const;
    const QList<MessageLine> &entries(MessageBoxKind box) const;

    // The ready-made texts of the selector, after its empty first entry, which is selected.
    void setTexts(const QStringList &texts);
    QStringList texts() const;
    // The selector's current text, and back to the empty first entry.
    QString typedText() const;
    void clearTyped();
    void focusSelector();

    // Messages the dispatch link did not take: the resend button shows their count and is
    // enabled only while the link is up.
    void setUndelivered(int count, bool linkUp);

    // Open: the panel is shown (the window shows its region and disables its button).
    void openPanel();
    void closePanel();
    bool isOpen() const { return open_; }

signals:
    void sendRequested();
    void loadRequested();
    void resendRequested();
    void openChanged(bool open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTextEdit *box(MessageBoxKind kind) const;
    QList<MessageLine> &linesOf(MessageBoxKind kind);
    qsizetype &charsOf(MessageBoxKind kind);
    void trimBox(MessageBoxKind kind);
    void setOpen(bool open);

    QPlainTextEdit *notice_;
    QTextEdit *agencyBox_;
    QTextEdit *riderBox_;
    QComboBox *selector_;
    QPushButton *send_;
    QPushButton *load_;
    QPushButton *close_;
    QPushButton *resend_;
    QToolButton *x_;
    QList<MessageLine> agencyLines_;
    QList<MessageLine> riderLines_;
    qsizetype agencyChars_ = 0; // text of the lines kept, together
    qsizetype riderChars_ = 0;
    bool open_ = false;
};
