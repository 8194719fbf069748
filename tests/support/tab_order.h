#pragma once
// The order in which the Tab key visits a window's controls, for the controls a test names.

#include <QStringList>
#include <QWidget>

// Of `names`, those found in the focus chain of `window`, in the order of the chain (each
// name once, the first control of that name counting).
inline QStringList TabOrderOf(QWidget *window, const QStringList &names) {
    QStringList seen;
    QWidget *w = window;
    do {
        w = w->nextInFocusChain();
        const QString name = w->objectName();
        if (names.contains(name) && !seen.contains(name))
            seen << name;
    } while (w != window);
    return seen;
}
