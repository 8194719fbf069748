#pragma once
// The controls under a widget that a screen reader could not name: inputs, buttons, lists,
// grids, page sets and splitters whose accessible name (set, from a buddy label or from
// the caption) is empty.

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

// "objectName (Class)" of every unnamed control under root. The subtrees whose object
// names are in `skip` are left out, and so are the parts a list, grid, spin box or
// combo box is built of (they are named through it).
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
                   qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QComboBox *>(p);
        if (part)
            continue;
        if (AccessibleNameOf(w).isEmpty())
            unnamed.append(
                QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className())));
    }
    return unnamed;
}
