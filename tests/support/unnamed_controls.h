#pragma once
// The controls under a widget that a screen reader could not name: inputs, buttons, lists
// and grids whose accessible name (set, from a buddy label or from the caption) is empty.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

inline QStringList UnnamedControls(QWidget *root) {
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) ||
                             qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractItemView *>(w);
        if (!control)
            continue;
        // The parts a list or a grid is built of (its line edit, popup, headers, corner
        // button) are named through it.
        bool part = false;
        for (QWidget *p = w->parentWidget(); p && p != root && !part; p = p->parentWidget())
            part = qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractItemView *>(p);
        if (part)
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            out << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    }
    return out;
}
