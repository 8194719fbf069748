/*
 * Owns the socket and a single-shot connect timer and turns their events into the link's signals.
 * ConnectDispatch resets state and starts the timer; onConnected, onConnectTimeout or onError ends
 * the attempt, and onReadyRead passes each complete line on. wasOpen_ tells a lost open connection
 * from a failed attempt, and reopening_ mutes the handlers while the link aborts the socket
 * itself.
 */
#include "dispatch/dispatch_link.h"

#include <QPointer>

DispatchLink::DispatchLink(QObject *parent) : QObject(parent) {
    setObjectName(QStringLiteral("IPPort1"));
    connectTimer_.setSingleShot(true);
    connectTimer_.setInterval(kConnectTimeoutMs);
    connect(&connectTimer_, &QTimer::timeout, this, &DispatchLink::onConnectTimeout);
    connect(&socket_, &QTcpSocket::readyRead, this, &DispatchLink::onReadyRead);
    connect(&socket_, &QTcpSocket::connected, this, &DispatchLink::onConnected);
    connect(&socket_, &QTcpSocket::disconnected, this, &DispatchLink::onDisconnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &DispatchLink::onError);
}

DispatchLink::~DispatchLink() {
    // Disconnecting first means the abort below reaches none of this object's handlers, so no
    // signal leaves a link being destroyed.
    socket_.disconnect(this);
    connectTimer_.stop();
    socket_.abort();
}

void DispatchLink::setEndpoint(const QString &host, int port) {
    host_ = host.trimmed();
    port_ = port;
}

bool DispatchLink::isConnecting() const {
    const auto s = socket_.state();
    return s == QAbstractSocket::HostLookupState || s == QAbstractSocket::ConnectingState;
}

void DispatchLink::ConnectDispatch() {
    if (socket_.state() != QAbstractSocket::UnconnectedState) {
        reopening_ = true;
        socket_.abort();
        reopening_ = false;
    }
    // Bytes left from the previous connection would otherwise be joined to the first line received
    // on the new one.
    buffer_.clear();
    wasOpen_ = false;
    if (host_.isEmpty()) {
        emit connectFailed(QStringLiteral("no dispatch host"));
        return;
    }
    connectTimer_.start();
    socket_.connectToHost(host_, static_cast<quint16>(port_));
}

bool DispatchLink::SendDispatchLine(const QString &text) {
    if (!isOpen())
        return false;
    const QByteArray bytes = DispatchFraming::EncodeLine(text);
    // write reports how many bytes it queued; a partial count or -1 gives false.
    return socket_.write(bytes) == bytes.size();
}

void DispatchLink::close() {
    connectTimer_.stop();
    socket_.abort();
}

void DispatchLink::onConnected() {
    connectTimer_.stop();
    wasOpen_ = true;
    emit connected();
}

void DispatchLink::onConnectTimeout() {
    if (isOpen())
        return;
    reopening_ = true;
    socket_.abort();
    reopening_ = false;
    emit connectFailed(QStringLiteral("connection timed out"));
}

void DispatchLink::onDisconnected() {
    buffer_.clear(); // an unfinished line is never handled
    if (reopening_ || !wasOpen_)
        return;
    wasOpen_ = false;
    emit disconnected();
}

void DispatchLink::onError(QAbstractSocket::SocketError) {
    if (reopening_)
        return;
    const QString reason = socket_.errorString();
    emit errorOccurred(reason);
    // An error while opening ends the attempt; one on an open link ends in disconnected().
    if (!wasOpen_ && connectTimer_.isActive()) {
        connectTimer_.stop();
        emit connectFailed(reason);
    }
}

void DispatchLink::onReadyRead() {
    const QList<QByteArray> lines = buffer_.append(socket_.readAll());
    QPointer<DispatchLink> self(this);
    for (const QByteArray &bytes : lines) {
        emit lineReceived(DispatchFraming::DecodeLine(bytes));
        // A slot may destroy the link while a line is emitted; the lines left in this batch are
        // then dropped.
        if (!self)
            return;
    }
}
