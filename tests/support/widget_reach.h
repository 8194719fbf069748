#pragma once
// Whether a control of a window can be reached on screen: seen whole, or scrolled into sight
// whole inside a scroll area whose viewport is itself on screen and large enough to show
// something.

#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QWidget>

// Empty when the widget can be reached; else why not.
inline QString UnreachableReason(const QWidget *widget, const QWidget *window) {
    if (!widget->isVisibleTo(window))
        return QStringLiteral("hidden");
    if (widget->width() <= 0 || widget->height() <= 0)
        return QStringLiteral("no size");
    QRect rect = widget->rect();
    const QWidget *child = widget;
    while (child != window) {
        const QWidget *parent = child->parentWidget();
        rect.translate(child->pos());
        const auto *scroll = parent ? qobject_cast<const QScrollArea *>(parent->parentWidget()) : nullptr;
        if (scroll && scroll->viewport() == parent) {
            const QRect content(QPoint(0, 0), child->size());
            if (!content.contains(rect.translated(-child->pos())))
                return QStringLiteral("outside the scrolled area of %1").arg(scroll->objectName());
            if (parent->width() < 40 || parent->height() < 40)
                return QStringLiteral("scroll area %1 too small").arg(scroll->objectName());
            rect = parent->rect();
            child = parent;
            continue;
        }
        if (!QRect(QPoint(0, 0), parent->size()).contains(rect))
            return QStringLiteral("cut off by %1 (%2)")
                .arg(parent->objectName(), QString::fromLatin1(parent->metaObject()->className()));
        child = parent;
    }
    return {};
}
