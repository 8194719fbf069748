#pragma once
// The HTTP side of agency-sim: one plain and one TLS listener that share every role
// (paths do not collide), the journal of every request, the misbehaviour switches of
// the web roles, and the control interface under /_sim/ (a path no real server uses).

#include "form_body.h"
#include "web_reply.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>

class AgencyState;
class Behaviour;
class DispatchServer;
class Journal;
class PublicServices;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;
class WebActions;

// Routes one request to a role or the control interface; shared by both listeners.
class WebRouter {
public:
    WebRouter(AgencyState &state, Behaviour &behaviour, Journal &journal, DispatchServer &dispatch,
              WebActions &actions, PublicServices &services);

    struct Outcome {
        WebReply reply;
        bool silent = false; // hold the request without an answer
        int delayMs = 0;     // answer this much later
    };
    Outcome route(const QHttpServerRequest &request, bool tls);

    static QString controlHelp();

private:
    WebReply control(const QString &path, const FormItems &items);
    // The agency's and riders' messages, the delay, a time change and the stored history.
    WebReply messageControl(const QString &path, const FormItems &items);
    // Writes one call line to the program's caller-ID socket.
    WebReply ringCall(const QString &number, const QString &block, const QString &line);

    AgencyState &state_;
    Behaviour &behaviour_;
    Journal &journal_;
    DispatchServer &dispatch_;
    WebActions &actions_;
    PublicServices &services_;
};

class HttpFront : public QAbstractHttpServer {
public:
    HttpFront(WebRouter &router, bool tls, QObject *parent = nullptr);
    ~HttpFront() override;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Held {
        QPointer<QTcpSocket> socket;
        std::unique_ptr<QHttpServerResponder> responder;
    };
    void hold(int id, const QHttpServerRequest &request, QTcpSocket *socket, int releaseAfterMs,
              const WebReply *replyLater);

    WebRouter &router_;
    bool tls_;
    int nextId_ = 0;
    QHash<int, std::shared_ptr<Held>> held_;
};
