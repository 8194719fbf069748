/*
 * Builds the message panel: a notice, a read-only box each for agency and rider messages, the
 * editable selector and its buttons, and turns clicks and Enter into signals the message center
 * handles. Each box keeps a list of its lines and their total characters; addLine appends one text
 * block per line and trimBox removes the oldest from list and document together, so block n always
 * matches list entry n. loadHistory refills both boxes with the newest lines within the bounds.
 * The open state changes only through setOpen, which signals only on a real change.
 */
#include "messaging/message_panel.h"

#include "ui_common/controls.h"
#include "ui_common/editable_combo.h"

#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *Caption(const QString &text, QWidget *buddy, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // The caption names its control for accessibility and passes its mnemonic focus to it.
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

QTextEdit *MakeBox(const char *name, QWidget *parent) {
    auto *box = new QTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setAcceptRichText(false);
    box->setLineWrapMode(QTextEdit::WidgetWidth);
    // Read-only: nothing to undo, and an undo record of every line added and dropped would
    // keep them all.
    box->setUndoRedoEnabled(false);
    return box;
}

} // namespace

MessagePanel::MessagePanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MessagePanel"));
    setAccessibleName(QStringLiteral("업소 송신/수신 메세지"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(3);

    auto *head = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("업소 송신/수신 메세지"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    head->addWidget(title, 1);
    // Rich text only for the fixed legend's colour; message lines themselves go in as plain text.
    auto *legend = new QLabel(QStringLiteral("\u25C0 발신   <span style=\"color:blue\">\u25B6 수신</span>"), this);
    legend->setTextFormat(Qt::RichText);
    head->addWidget(legend);
    x_ = new QToolButton(this);
    x_->setObjectName(QStringLiteral("btn_messagex"));
    x_->setText(QStringLiteral("\u2715"));
    x_->setAccessibleName(QStringLiteral("메세지 창 닫기"));
    x_->setToolTip(QStringLiteral("메세지 창 닫기"));
    head->addWidget(x_);
    outer->addLayout(head);

    notice_ = new QPlainTextEdit(this);
    notice_->setObjectName(QStringLiteral("txt_center_note2"));
    notice_->setReadOnly(true);
    notice_->setMaximumHeight(110);
    agencyBox_ = MakeBox("edt_delivery_msg", this);
    riderBox_ = MakeBox("edt_sawon_msg", this);

    outer->addWidget(Caption(QStringLiteral("공지사항"), notice_, this));
    outer->addWidget(notice_);
    auto *boxes = new QGridLayout;
    boxes->addWidget(Caption(QStringLiteral("대행사 메세지"), agencyBox_, this), 0, 0);
    boxes->addWidget(Caption(QStringLiteral("배달직원 메세지"), riderBox_, this), 0, 1);
    boxes->addWidget(agencyBox_, 1, 0);
    boxes->addWidget(riderBox_, 1, 1);
    outer->addLayout(boxes, 1);

    selector_ = new QComboBox(this);
    selector_->setObjectName(QStringLiteral("cbx_sendmessage"));
    MakeEditableCombo(selector_, QStringLiteral("보낼 메세지"));
    // Typed text is never added as an item, so the list holds only the empty item and the loaded
    // texts.
    selector_->setInsertPolicy(QComboBox::NoInsert);
    selector_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Index 0 is the empty entry that clearTyped and setTexts return to.
    selector_->addItem(QString());
    send_ = MakeButton(this, "btn_messagesend", QStringLiteral("메세지전송"));
    load_ = MakeButton(this, "btn_messageload", QStringLiteral("가져오기"));
    close_ = MakeButton(this, "btn_messageclose", QStringLiteral("메세지닫기"));
    resend_ = MakeButton(this, "btn_messageresend", QStringLiteral("미전송 메세지 다시 전송"));
    // No button reacts to Enter on its own; Enter is handled only by the selector's filter.
    for (QPushButton *b : {send_, load_, close_, resend_})
        b->setAutoDefault(false);
    // Hidden until setUndelivered reports a waiting message.
    resend_->hide();
    auto *sendRow = new QHBoxLayout;
    sendRow->addWidget(Caption(QStringLiteral("보낼 메세지"), selector_, this));
    sendRow->addWidget(selector_, 1);
    sendRow->addWidget(send_);
    sendRow->addWidget(resend_);
    sendRow->addWidget(load_);
    sendRow->addWidget(close_);
    outer->addLayout(sendRow);

    connect(send_, &QPushButton::clicked, this, &MessagePanel::sendRequested);
    // Enter in the selector sends as the button does. The key is taken here: left to the
    // line edit, the combo box would hand it back a second time and send twice.
    selector_->lineEdit()->installEventFilter(this);
    connect(load_, &QPushButton::clicked, this, &MessagePanel::loadRequested);
    connect(resend_, &QPushButton::clicked, this, &MessagePanel::resendRequested);
    connect(close_, &QPushButton::clicked, this, &MessagePanel::closePanel);
    connect(x_, &QToolButton::clicked, this, &MessagePanel::closePanel);
}

bool MessagePanel::eventFilter(QObject *watched, QEvent *event) {
    // Only key presses in the selector's line edit are looked at; everything else passes on.
    if (watched == selector_->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit sendRequested();
            // Consumed, so the combo box never sees this Enter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MessagePanel::setNotice(const QString &text) {
    notice_->setPlainText(text);
}

QString MessagePanel::notice() const {
    return notice_->toPlainText();
}

QTextEdit *MessagePanel::box(MessageBoxKind kind) const {
    return kind == MessageBoxKind::Agency ? agencyBox_ : riderBox_;
}

const QList<MessageLine> &MessagePanel::entries(MessageBoxKind kind) const {
    return kind == MessageBoxKind::Agency ? agencyLines_ : riderLines_;
}

namespace {

// Adds the line as plain text in its colour: a server's text is never read as markup.
void AppendLine(QTextEdit *edit, const MessageLine &line) {
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    // The first line gets no block break before it, so the document holds exactly one block per
    // line, the count trimBox relies on.
    if (!edit->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(QColor(MessageLineColour(line.kind)));
    cursor.insertText(MessageLineText(line), format);
}

void ScrollToEnd(QTextEdit *edit) {
    // Scrolls to the bottom so the newest line is in view.
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
}

} // namespace

QList<MessageLine> &MessagePanel::linesOf(MessageBoxKind kind) {
    return kind == MessageBoxKind::Agency ? agencyLines_ : riderLines_;
}

qsizetype &MessagePanel::charsOf(MessageBoxKind kind) {
    return kind == MessageBoxKind::Agency ? agencyChars_ : riderChars_;
}

// Drops the oldest lines beyond the bound, from the list and the box alike (one block per
// line), never the newest.
void MessagePanel::trimBox(MessageBoxKind kind) {
    QList<MessageLine> &kept = linesOf(kind);
    qsizetype &chars = charsOf(kind);
    qsizetype drop = 0;
    // The newest line always stays, even alone over kMaxBoxChars; with kMaxBoxLines + 1 lines
    // inside the character bound, exactly one is dropped.
    while (kept.size() - drop > 1 && (kept.size() - drop > kMaxBoxLines || chars > kMaxBoxChars))
        chars -= kept.at(drop++).text.size();
    if (drop == 0)
        return;
    kept.remove(0, drop);
    QTextDocument *document = box(kind)->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::Start);
    // The selection runs from the start to the start of block drop, taking the dropped blocks and
    // their breaks, so the kept first line becomes block 0.
    cursor.setPosition(document->findBlockByNumber(int(drop)).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void MessagePanel::addLine(MessageBoxKind kind, const MessageLine &line) {
    QTextEdit *edit = box(kind);
    // List and total are updated before trimming, so the new line counts toward the bound.
    linesOf(kind) << line;
    charsOf(kind) += line.text.size();
    AppendLine(edit, line);
    trimBox(kind);
    ScrollToEnd(edit);
}

void MessagePanel::loadHistory(const MessageHistory &history) {
    for (const MessageBoxKind kind : {MessageBoxKind::Agency, MessageBoxKind::Rider}) {
        const QList<MessageLine> &all = kind == MessageBoxKind::Agency ? history.agency : history.rider;
        // Only the newest lines within the box's bound are shown.
        qsizetype first = all.size();
        qsizetype chars = 0;
        while (first > 0 && all.size() - first < kMaxBoxLines &&
               (first == all.size() || chars + all.at(first - 1).text.size() <= kMaxBoxChars))
            chars += all.at(--first).text.size();
        const QList<MessageLine> lines = all.mid(first);
        QTextEdit *edit = box(kind);
        // The box is refilled without a layout per line: a long history loads at once.
        edit->setUpdatesEnabled(false);
        edit->clear();
        QTextCursor cursor(edit->document());
        // One edit block for the whole refill, with screen updates off until it ends.
        cursor.beginEditBlock();
        QTextCharFormat own, received;
        own.setForeground(QColor(MessageLineColour(MessageLineKind::Own)));
        received.setForeground(QColor(MessageLineColour(MessageLineKind::Received)));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            // Any kind other than Own gets the received colour.
            cursor.insertText(MessageLineText(lines[i]), lines[i].kind == MessageLineKind::Own ? own : received);
        }
        cursor.endEditBlock();
        edit->setUpdatesEnabled(true);
        // List and total are replaced to match the refilled box.
        linesOf(kind) = lines;
        charsOf(kind) = chars;
        ScrollToEnd(edit);
    }
}

QStringList MessagePanel::lines(MessageBoxKind kind) const {
    // The document's blocks come back joined by newlines; an empty box yields one empty string,
    // cleared below.
    QStringList out = box(kind)->toPlainText().split(QLatin1Char('\n'));
    if (out.size() == 1 && out.first().isEmpty())
        out.clear();
    return out;
}

void MessagePanel::setTexts(const QStringList &texts) {
    // Rebuilt with the empty entry first and selected.
    selector_->clear();
    selector_->addItem(QString());
    selector_->addItems(texts);
    selector_->setCurrentIndex(0);
}

QStringList MessagePanel::texts() const {
    QStringList out;
    for (int i = 0; i < selector_->count(); ++i)
        out << selector_->itemText(i);
    return out;
}

QString MessagePanel::typedText() const {
    // Whatever is in the edit field, typed or chosen from the list.
    return selector_->currentText();
}

void MessagePanel::clearTyped() {
    selector_->setCurrentIndex(0);
    // The edit text is reset as well, because typed text can remain while index 0 is already
    // current.
    selector_->setEditText(selector_->itemText(0));
}

void MessagePanel::focusSelector() {
    selector_->setFocus();
}

void MessagePanel::setUndelivered(int count, bool linkUp) {
    resend_->setVisible(count > 0);
    // Shown whenever messages wait, but pressable only while the link is up.
    resend_->setEnabled(count > 0 && linkUp);
    const QString text = count > 0 ? QStringLiteral("미전송 메세지 다시 전송 (%1)").arg(count)
                                   : QStringLiteral("미전송 메세지 다시 전송");
    resend_->setText(text);
    resend_->setAccessibleName(text);
}

void MessagePanel::openPanel() {
    setOpen(true);
}

void MessagePanel::closePanel() {
    setOpen(false);
}

void MessagePanel::setOpen(bool open) {
    // No signal when the state does not change.
    if (open_ == open)
        return;
    open_ = open;
    emit openChanged(open);
}
