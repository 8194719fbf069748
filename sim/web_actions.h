#pragma once
// The agency's web servers (maker's, order and history): every "key1" action, the
// clock check, with the items each must carry in order, the request key of the day,
// and the reply members the program reads. Orders saved here change only through the
// write-back actions, as on the real order web server.

#include "form_body.h"
#include "history_seed.h"
#include "web_reply.h"

#include <QHash>
#include <QString>
#include <QStringList>

class AgencyState;

class WebActions {
public:
    WebActions(AgencyState &state, const SimKeys &keys);

    // True when the path belongs to the agency's web servers.
    bool handlesPath(const QString &path) const;
    // Answers a form post. `action` receives the name under which misbehaviour
    // switches apply (the key1, or "clock" for the clock check).
    WebReply handle(const QString &path, const FormItems &items, QString *action);

    static const QHash<QString, QPair<QString, QStringList>> &actionTable();

    // The seeded past the history server adds to the deliveries it really handled.
    void setHistorySeed(const HistorySeedSettings &settings) { historySeed_ = settings; }
    const HistorySeedSettings &historySeed() const { return historySeed_; }
    // An open request of the seeded store, as if it had just been saved, for the screen checks
    // that need a row in the program's list (its next list load shows it). Its sale number.
    QString putSampleOrder();

private:
    QJsonObject run(const QString &action, const FormItems &items, QStringList &violations);

    QJsonObject companyLoad(const FormItems &items);
    QJsonObject passwordChange(const FormItems &items);
    QJsonObject zoneDetails(const FormItems &items);
    QJsonObject saveOrder(const FormItems &items, QStringList &violations);
    QJsonObject editOrder(const FormItems &items, QStringList &violations);
    QJsonObject loadOrders(const FormItems &items);
    QJsonObject writeBack(const QString &action, const FormItems &items, QStringList &violations);
    QJsonObject loadMessages();
    QJsonObject history(const FormItems &items, QStringList &violations);
    QJsonObject depositHistory(const FormItems &items, QStringList &violations);

    AgencyState &state_;
    SimKeys keys_;
    HistorySeedSettings historySeed_;
};
