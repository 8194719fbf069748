#pragma once
// The controls every window makes: each carries its control name as objectName (so that
// behaviour is traceable and tests find it) and an accessible name by one rule.
//
// The rule: a given accessible name is used as it is; without one a button is named by
// its caption, with blanks trimmed and runs of blanks made one, and a letter-spaced
// caption ("닫 기", "조 회": every part one character) read as the word it spells ("닫기").
// An edit or a combo box without an accessible name is named by the label that is its buddy.

#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

// The accessible name the rule gives a caption.
QString AccessibleCaption(const QString &caption);

QPushButton *MakeButton(QWidget *parent, const QString &objectName, const QString &caption,
                        const QString &accessibleName = {});

enum class EditAccess { Editable, ReadOnly };

// An empty line edit; an empty accessibleName leaves the naming to its buddy label.
QLineEdit *MakeEdit(QWidget *parent, const QString &objectName, const QString &accessibleName = {},
                    EditAccess access = EditAccess::Editable);

enum class ComboText { Fixed, Editable };

// A combo box; an editable one also names the text field inside it (MakeEditableCombo).
QComboBox *MakeCombo(QWidget *parent, const QString &objectName, const QString &accessibleName,
                     ComboText text = ComboText::Fixed);
