#include "ui_common/plain_text.h"

#include <QLabel>
#include <QTextDocument>

QString PlainToolTip(const QString &text) {
    if (text.isEmpty())
        return {};
    // Escaped and wrapped in a paragraph, so Qt reads it as rich text whose content is the
    // text itself, whatever the text holds.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void UsePlainText(QLabel *label) {
    if (label)
        label->setTextFormat(Qt::PlainText);
}
