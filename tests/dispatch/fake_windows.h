/*
 * Stands in for the main window behind the dispatch handler. Each callback appends one line to
 * calls, starting with a one-word tag followed by its arguments, and detailMode returns the detail
 * field the test sets. Tests then assert on the exact lines or on count per tag.
 */
#pragma once
// The main window's side of the dispatch handler, recording every call.

#include "dispatch/dispatch_handler.h"

#include <QDateTime>
#include <QStringList>

class FakeWindows : public DispatchWindows {
public:
    bool detail = false;
    QStringList calls; // every call, as "<what> <values>"
    // How many calls of one kind ("balance", "address", ...) came.
    qsizetype count(const QString &what) const {
        // Compares the text before the first space, so "balance 5000" counts as balance.
        qsizetype n = 0;
        for (const QString &c : calls)
            n += c.section(QLatin1Char(' '), 0, 0) == what ? 1 : 0;
        return n;
    }
    bool detailMode() const override { return detail; }
    void OnPrecheckAnswer(bool d, const QStringList &f) override {
        calls << QStringLiteral("precheck %1 %2").arg(d).arg(f.join(','));
    }
    void applyAddressAnswer(bool d, const QString &x, const QString &y) override {
        calls << QStringLiteral("address %1 %2 %3").arg(d).arg(x, y);
    }
    void ApplyFeeAnswer(bool d, const QString &fee, const QString &limit) override {
        calls << QStringLiteral("fee %1 %2 %3").arg(d).arg(fee, limit);
    }
    void showBalance(int won) override { calls << QStringLiteral("balance %1").arg(won); }
    void showStatusLabel(bool v) override { calls << QStringLiteral("label %1").arg(v); }
    void setStatusText(const QString &t) override { calls << "status " + t; }
    void UpdateArrivalDisplay(int m) override { calls << QStringLiteral("arrival %1").arg(m); }
    void showAlert(const QString &title, const QString &text, int ms) override {
        calls << QStringLiteral("alert %1 %2 %3").arg(title, text).arg(ms);
    }
    void ShowIncomingMessage(const QString &code, const QString &text, const QString &flag,
                             const QString &phone) override {
        // trimmed drops the trailing spaces left when the last arguments are empty, so the line
        // ends at its last non-empty value.
        calls << QStringLiteral("message %1 %2 %3 %4").arg(code, text, flag, phone).trimmed();
    }
    void setSystemClockUtc(const QDateTime &utc) override {
        // Only seconds precision is kept.
        calls << "clock " + utc.toString("yyyy-MM-dd HH:mm:ss");
    }
};
