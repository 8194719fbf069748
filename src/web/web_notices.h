#pragma once
// Where the web client reports failures: the info log, with the network's own technical
// text, and the Korean sentence a window shows its staff when a request failed. The web
// layer itself never shows anything; the window that asked decides.

#include "web/web_client.h"

#include <QString>

namespace web {

// Appends a line to the info log. Never pass a request body: it may hold a password.
void logWebFailure(const QString &text);

// What failed, as the staff read it: a Korean sentence for the failure and the
// QNetworkReply::NetworkError code of a failed transfer.
QString FailureMessage(WebFailure failure, int errorCode);

} // namespace web
