#pragma once
// Cells of the small editable grids (QTableWidget) of the settings and import windows.

#include <QString>

class QTableWidgetItem;

// A text cell that can be selected, and typed into when `editable`.
QTableWidgetItem *GridTextItem(const QString &text, bool editable);

// A check-box cell, ticked or not.
QTableWidgetItem *GridCheckItem(bool checked);
