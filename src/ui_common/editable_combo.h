#pragma once
// Combo boxes the store may type into (memo, message selectors).

#include <QString>

class QComboBox;

// Makes `combo` editable and names both the combo box and the text field inside it. A
// screen reader treats that field as a control of its own and announces it while the
// store types; without a name of its own it would be an unnamed text field.
void MakeEditableCombo(QComboBox *combo, const QString &accessibleName);
