#pragma once
// What the agency's servers remember, kept in <state>/state.json so that it survives
// a restart: the store's password verifier and deposit, the orders as the order web
// server holds them, the dispatch server's own view of each order, messages, card
// approvals, deposit movements and the safe numbers handed out.
//
// Orders are JSON objects under the order web server's keys ("saleno", "status",
// "price1", ...). Web status codes: 0 saved, 1 accepted, 2 rider assigned, 3 set off,
// 4 cancelled by the store, 5 dispatch failed, 6 delivered, 7 refused by the agency,
// 8 duplicate sale number. 0 to 3 are open.

#include "seed.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class Clock;

class AgencyState {
public:
    AgencyState(const SeedData &seed, const Clock &clock);

    // Reads <dir>/state.json when it exists; otherwise starts from the seed.
    bool open(const QString &dir);
    bool save() const;

    const SeedData &seed() const { return seed_; }
    const Clock &clock() const { return clock_; }

    bool isStore(const QString &storeId) const { return storeId == seed_.store.id; }
    bool checkPassword(const QString &password) const;
    bool setPassword(const QString &password);

    qint64 balance() const;
    void setBalance(qint64 won);
    bool prepaid() const;
    void setPrepaid(bool on);
    // Whether the agency has the store's position on record; without it the login
    // reply carries "0" for both coordinates and the program has to geocode the address.
    bool positionKnown() const;
    void setPositionKnown(bool on);

    // Web orders.
    bool hasOrder(const QString &saleno) const;
    QJsonObject order(const QString &saleno) const;
    // The agency's night surcharge of a request stamped "yyyy-MM-dd HH:mm:ss" (local time):
    // 500 from 22:00 to 06:00, else 0. The completed list shows it and the deposit is charged it.
    static int nightSurcharge(const QString &requestStamp);
    void putOrder(const QJsonObject &order);
    QList<QJsonObject> orders() const;
    static bool isOpenStatus(int status) { return status >= 0 && status <= 3; }
    static QString statusText(int status);
    static QString cardTypeText(const QString &cardType);

    // The dispatch server's orders.
    bool hasDispatch(const QString &saleno) const;
    QJsonObject dispatch(const QString &saleno) const;
    void putDispatch(const QJsonObject &d);
    QList<QJsonObject> dispatches() const;

    void addMessage(const QString &type, const QString &text, const QString &rider);
    QJsonArray messages() const;

    void addCardApproval(const QJsonObject &card);
    QJsonArray cardApprovals() const;

    // A deposit movement: `amount` is added to the balance (negative for a charge).
    void addMovement(qint64 amount, const QString &note, const QString &userNote, const QString &saleno);
    QJsonArray ledger() const;

    // The safe number for a customer phone (digits): the same phone keeps its number.
    QString safeNumberFor(const QString &phoneDigits);
    bool releaseSafeNumber(const QString &safeDigits);

private:
    void seedLedger();

    const SeedData &seed_;
    const Clock &clock_;
    QString file_;
    QJsonObject root_;
};
