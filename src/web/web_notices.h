#pragma once
// Where the web client reports failures: the info log, and the error box of a form-post
// request without an error handler.

#include <QString>

namespace web {

// Appends a line to the info log. Never pass a request body: it may hold a password.
void logWebFailure(const QString &text);

// Shows the network error text in a modal error box.
void showWebErrorBox(const QString &text);

} // namespace web
