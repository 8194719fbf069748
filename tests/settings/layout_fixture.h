#pragma once
// A fresh data module for the layout tests, a recording LayoutTarget and helpers to
// read and change the stored layout rows.

#include "settings/grid_layouts.h"
#include "core/local_tables.h"
#include "core/local_query.h"
#include "core/settings_rows.h"
#include "support/temp_home.h"

#include <QMap>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <optional>

// Records what a layout routine sets; columnWidths() answers with `screen`.
class FakeLayoutTarget : public LayoutTarget {
public:
    void setColumnWidth(const QString &column, int width) override { widths[column] = width; }
    void setColumnShown(const QString &column, bool isShown) override { shown[column] = isShown; }
    QList<QPair<QString, int>> columnWidths() const override { return screen; }

    bool untouched() const { return widths.isEmpty() && shown.isEmpty(); }

    QMap<QString, int> widths;
    QMap<QString, bool> shown;
    QList<QPair<QString, int>> screen;
};

class LayoutStore : public ::testing::Test {
protected:
    QSqlDatabase db() const { return dmf_.database(); }

    // Both layouts as the first start leaves them.
    void createLayouts() {
        FakeLayoutTarget ignored;
        ApplyMainLayout(db(), ignored);
        CreateHistoryLayout(db());
    }

    // Writes int1 / int2 of a row as given (any value, also text or NULL).
    void store(const QString &key, const QString &column, const char *field, const QVariant &value) {
        QSqlQuery q = dmf_.query();
        ASSERT_TRUE(ExecLocalQuery(q,
                                   QStringLiteral("UPDATE Setup SET ") + QString::fromLatin1(field) +
                                       QStringLiteral(" = ? WHERE key1 = ? AND key2 = ?"),
                                   QStringLiteral("Test: "), {value, key, column}));
        ASSERT_EQ(q.numRowsAffected(), 1) << column.toStdString();
    }

    void remove(const QString &key, const QString &column) {
        QSqlQuery q = dmf_.query();
        ASSERT_TRUE(ExecLocalQuery(q, QStringLiteral("DELETE FROM Setup WHERE key1 = ? AND key2 = ?"),
                                   QStringLiteral("Test: "), {key, column}));
    }

    GridColumnRow row(const QString &key, const QString &column) const {
        return ReadGridColumn(db(), key, column).value_or(GridColumnRow{});
    }

    TempHome home_;
    LocalTables dmf_;
};

inline QString U(const char *utf8) { return QString::fromUtf8(utf8); }
