#pragma once
// The controls under a widget that a screen reader could not name: inputs (the text field
// of an editable combo box included), buttons, lists, grids, page sets and splitters whose
// accessible name (set, from a buddy label or from the caption) is empty.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QStringList>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

// A control a store works with (headers are parts of their grid).
inline bool IsStoreControl(const QWidget *w) {
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           (qobject_cast<const QAbstractItemView *>(w) && !qobject_cast<const QHeaderView *>(w)) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

inline QString AccessibleNameOf(QWidget *w) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

// The text field an editable combo box types into: a screen reader announces it as a
// control of its own, so it needs a name of its own.
inline bool IsComboTextField(const QWidget *w) {
    const auto *combo = qobject_cast<const QComboBox *>(w->parentWidget());
    return combo && combo->isEditable() && combo->lineEdit() == w;
}

// "objectName (Class)" of every unnamed control under root. The subtrees whose object
// names are in `skip` are left out, and so are the parts a list, grid, spin box or
// combo box is built of (they are named through it), except the text field of an
// editable combo box.
inline QStringList UnnamedControls(QWidget *root, const QStringList &skip = {}) {
    QStringList unnamed;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const bool control = IsStoreControl(w) || qobject_cast<const QTabWidget *>(w) ||
                             qobject_cast<const QSplitter *>(w) || qobject_cast<const QStatusBar *>(w);
        if (!control)
            continue;
        bool part = false;
        for (QWidget *p = w->parentWidget(); p && p != root && !part; p = p->parentWidget())
            part = skip.contains(p->objectName()) || qobject_cast<QAbstractItemView *>(p) ||
                   qobject_cast<QAbstractSpinBox *>(p) ||
                   (qobject_cast<QComboBox *>(p) && !(p == w->parentWidget() && IsComboTextField(w)));
        if (part)
            continue;
        if (AccessibleNameOf(w).isEmpty()) {
            // A combo box's field has no object name of its own: it is listed by its box's.
            const QString name = IsComboTextField(w)
                                     ? w->parentWidget()->objectName() + QStringLiteral(" text field")
                                     : w->objectName();
            unnamed.append(QStringLiteral("%1 (%2)").arg(name, QString::fromLatin1(w->metaObject()->className())));
        }
    }
    return unnamed;
}
