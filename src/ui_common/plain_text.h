#pragma once
// Text from outside the program (servers, the tables, caller-ID, import files) is shown as
// text, never read as markup: a label or box that would guess (Qt::AutoText) takes
// Qt::PlainText, and a tooltip, which Qt always guesses, gets the text escaped. An <img> in
// such text would otherwise be loaded from any path it names (a device that never ends, a
// FIFO that never answers, a picture on the disk).

#include <QString>

class QLabel;

// A tooltip that shows exactly this text (line breaks kept); empty for an empty text.
QString PlainToolTip(const QString &text);

// The label shows its text as plain text from now on.
void UsePlainText(QLabel *label);
