/*
 * Makes a combo box editable, giving it and its inner line edit one accessible name.
 */
#include "ui_common/editable_combo.h"

#include <QComboBox>
#include <QLineEdit>

void MakeEditableCombo(QComboBox *combo, const QString &accessibleName) {
    combo->setEditable(true);
    combo->setAccessibleName(accessibleName);
    combo->lineEdit()->setAccessibleName(accessibleName);
}
