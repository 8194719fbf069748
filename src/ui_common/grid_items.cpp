/*
 * Builds grid cells with an explicitly chosen set of item flags.
 */
#include "ui_common/grid_items.h"

#include <QTableWidgetItem>

QTableWidgetItem *GridTextItem(const QString &text, bool editable) {
    auto *item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    // setFlags replaces QTableWidgetItem's default flags, which include editing, so a cell without
    // `editable` cannot be typed into.
    item->setFlags(flags);
    return item;
}

QTableWidgetItem *GridCheckItem(bool checked) {
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}
