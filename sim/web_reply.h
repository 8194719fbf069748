#pragma once
// One answer of a web role of agency-sim, before the misbehaviour switches apply.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

struct WebReply {
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QStringList violations; // what the real server would object to, for the journal
    bool json = true;       // the body is the JSON reply of an agency action

    static WebReply fromJson(const QJsonObject &o, const QStringList &violations = {}) {
        WebReply r;
        r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
        r.violations = violations;
        return r;
    }
    static WebReply text(const QByteArray &body, const QByteArray &type, int status = 200) {
        WebReply r;
        r.status = status;
        r.contentType = type;
        r.body = body;
        r.json = false;
        return r;
    }
};

// The values the sim and the client configuration it writes agree on.
struct SimKeys {
    qint64 requestKeyAddend = 13579;
    qint64 traceNoAddend = 24680;
    QString geocodeKey = QStringLiteral("5f2b8c1e9a7d4036b1e8c2f9a4d7e013");
    QString mapKey = QStringLiteral("3c9e1f7a2b5d4e8f9a0b1c2d3e4f5a6b");
    QString roadSearchKey = QStringLiteral("U01TX0FVVEgyMDI2MTIxNTEyMDAwMDAx");
};
