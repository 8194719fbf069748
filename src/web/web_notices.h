#pragma once
// Where the web client reports failures: the info log, with the network's own technical
// text, and the Korean sentence a window shows its staff when a request failed. The web
// layer itself never shows anything; the window that asked decides.

#include "web/web_client.h"

#include <QString>

class QNetworkReply;

namespace web {

// What went wrong with a reply, for the info log: the HTTP status when the server
// answered, else the QNetworkReply::NetworkError name, and the host asked. Never Qt's
// errorString(), which holds the whole address with its query (service keys, the
// address searched for) and the server's own text.
QString ReplyFailureText(const QNetworkReply &reply);

// Appends a line to the info log. Never pass a request body: it may hold a password.
void LogWebFailure(const QString &text);

// What failed, as the staff read it: a Korean sentence for the failure and the
// QNetworkReply::NetworkError code of a failed transfer.
QString FailureMessage(WebFailure failure, int errorCode);

} // namespace web
