#pragma once
// The TCP connection to the dispatch server (the main window's "IPPort1"). It opens the
// connection with a 3-second time-out, frames outgoing lines in CP949 and hands received
// complete lines on, split into fields, in the order they arrived. It holds no policy:
// reconnection, keep-alive and the watchdog belong to DispatchController.

#include "dispatch/dispatch_framing.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

class DispatchLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultPort = 4040;
    static constexpr int kConnectTimeoutMs = 3000;

    explicit DispatchLink(QObject *parent = nullptr);
    // Closes the connection silently: nobody hears of a loss while the link goes away.
    ~DispatchLink() override;

    void setEndpoint(const QString &host, int port);
    QString host() const { return host_; }
    int port() const { return port_; }

    // Closes an open connection (without the disconnected signal: the caller is reopening)
    // and starts opening it again. The outcome comes as connected() or connectFailed().
    void ConnectDispatch();

    // Hands the text (already ending with LF) to the connection in CP949. False when the
    // connection is not open or did not take every byte; the line is then lost.
    bool SendDispatchLine(const QString &text);

    // Closes the connection; an open one reports disconnected().
    void close();

    bool isOpen() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    bool isConnecting() const;

signals:
    void connected();
    void connectFailed(const QString &reason);
    void disconnected();
    void errorOccurred(const QString &reason);
    void lineReceived(const DispatchLine &line);

private:
    void onReadyRead();
    void onConnected();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void onConnectTimeout();

    QTcpSocket socket_;
    QTimer connectTimer_;
    DispatchLineBuffer buffer_;
    QString host_;
    int port_ = kDefaultPort;
    bool wasOpen_ = false;   // the current connection reached the open state
    bool reopening_ = false; // a close made by ConnectDispatch itself
};
