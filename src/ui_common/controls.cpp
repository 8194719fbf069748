/*
 * Creates buttons, line edits and combo boxes with their object name set and an accessible name
 * chosen by the caption rule or left to the buddy label.
 */
#include "ui_common/controls.h"

#include "ui_common/editable_combo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <algorithm>

QString AccessibleCaption(const QString &caption) {
    const QString simple = caption.simplified();
    const QStringList parts = simple.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Only two or more parts of one character each count as letter-spaced: "조 회" gives "조회", while
    // "OK" or "Save  As" keeps its simplified form ("Save As").
    const bool letterSpaced =
        parts.size() > 1 && std::all_of(parts.begin(), parts.end(), [](const QString &p) { return p.size() == 1; });
    return letterSpaced ? parts.join(QString()) : simple;
}

QPushButton *MakeButton(QWidget *parent, const QString &objectName, const QString &caption,
                        const QString &accessibleName) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(accessibleName.isEmpty() ? AccessibleCaption(caption) : accessibleName);
    return button;
}

QLineEdit *MakeEdit(QWidget *parent, const QString &objectName, const QString &accessibleName, EditAccess access) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setReadOnly(access == EditAccess::ReadOnly);
    if (!accessibleName.isEmpty())
        edit->setAccessibleName(accessibleName);
    return edit;
}

QComboBox *MakeCombo(QWidget *parent, const QString &objectName, const QString &accessibleName, ComboText text) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    // The editable path names the inner line edit too, while a fixed combo gets the name as given,
    // even an empty one.
    if (text == ComboText::Editable)
        MakeEditableCombo(combo, accessibleName);
    else
        combo->setAccessibleName(accessibleName);
    return combo;
}
