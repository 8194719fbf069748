#pragma once
// The write-backs: every change of a request that the dispatch server reports is recorded on
// the order web server ("/appdata/quenbypc/quenbypcedit2.php"), and only when the server
// confirms it ("results" "1" and "records" 1; for "sawonaddredit" more than 0) do the
// follow-ups run, in their fixed order: list reload, sound, alert, acknowledgement line.
// A failed post is silent and skips every follow-up; the dispatch server reports again
// whatever was not acknowledged.
//
// Everything the write-backs touch outside the web request comes through small seams, so
// this code stands alone: the open-request list (its rows, the customer number of a row,
// the reload), the event sounds, the main window's server alert, the agency message box,
// and the line sender of the dispatch link.

#include "core/store_profile.h"
#include "dispatch/dispatch_handler.h"
#include "dispatch/dispatch_rules.h"
#include "web/web_client.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LocalTables;

// The open-request list as the write-backs use it.
class WriteBackList {
public:
    virtual ~WriteBackList() = default;
    virtual QList<OpenRequestRow> openRequests() const = 0;
    // The local customer number (MEMBER.M_NO) of the list row with this sale number;
    // "0" when there is no such row or it has no number.
    virtual QString customerNumber(const QString &saleno) const = 0;
    // Reloads the list from the order web server; done when the list shows the result.
    virtual QCoro::Task<> LoadDeliveryList(const QString &saleno) = 0;
    // An agency message for the message box (it saves it and plays the message sound).
    virtual void ShowIncomingMessage(const QString &code, const QString &text, const QString &flag) = 0;
};

// Event sounds by set name ("delivery_order", ...); the switch and volume are the player's.
class WriteBackSounds {
public:
    virtual ~WriteBackSounds() = default;
    virtual void PlayEventSound(const QString &set) = 0;
};

// The main window's server alert window (`alter_server`).
class WriteBackAlerts {
public:
    virtual ~WriteBackAlerts() = default;
    virtual void showServerAlert(const QString &title, const QString &text, int displayMs) = 0;
};

// The write-backs speak for the store: its ID and its centre's ID go into every post.
using WriteBackSession = StoreIdentity;

// The payment-change notice of a delivered request: the list row's payment type ("01"
// cash, "02" card, "03" prepaid) against the type reported at the door ("K", "C", "A").
// Nothing for a pair that is no change.
std::optional<QString> PaymentChangeNotice(const QString &rowType, const QString &doorType,
                                           const QString &amountShown);

class DispatchWriteBackRunner : public DispatchWriteBacks {
public:
    using Poster = std::function<QCoro::Task<web::WebResult>(web::WebRequest)>;
    using LineSender = std::function<bool(const QString &line)>;

    // `db` may be null (no local customer table: the unlink and address steps are skipped).
    DispatchWriteBackRunner(WriteBackSession session, Poster poster, LineSender send, WriteBackList &list,
                            WriteBackSounds &sounds, WriteBackAlerts &alerts, LocalTables *db);

    // The poster of a real web client; the client must outlive the runner.
    static Poster posterFor(web::WebClient &client);

    void setSession(const WriteBackSession &session) { session_ = session; }

    QCoro::Task<> dispatchAnswer(const QStringList &fields) override;
    QCoro::Task<> duplicateAnswer(const QStringList &fields) override;
    QCoro::Task<> denied(const QString &saleno) override;
    QCoro::Task<> timeChanged(const QString &saleno, const QString &newTime) override;
    QCoro::Task<> riderAssigned(const QStringList &fields) override;
    QCoro::Task<> deliveryStarted(const QStringList &fields) override;
    QCoro::Task<> delivered(const DispatchLine &line) override;
    QCoro::Task<> cardRecord(const QStringList &fields) override;
    QCoro::Task<> addressCorrected(const QStringList &fields) override;

    // The single write-backs, by action. Each returns whether the server confirmed it.
    QCoro::Task<bool> sendSuccess(QString saleno);
    QCoro::Task<bool> deliveryCancel(QString saleno);
    // With the alert: the customer is unlinked first and the failure alert follows.
    QCoro::Task<bool> deliveryFault(QString saleno, bool withAlert);
    QCoro::Task<bool> doubleSaleno(QString saleno);

private:
    QCoro::Task<bool> post(web::Action which, web::FormItems ownItems, bool anyRecords = false);
    web::FormItems head(const QString &saleno) const;
    void unlinkCustomer(const QString &saleno, const QString &tag);
    void sendLine(const QString &line);
    std::optional<OpenRequestRow> findRow(const QString &saleno) const;

    WriteBackSession session_;
    Poster poster_;
    LineSender send_;
    WriteBackList &list_;
    WriteBackSounds &sounds_;
    WriteBackAlerts &alerts_;
    LocalTables *db_;
};
