#include "web/web_notices.h"

#include "store/logs.h"
#include "store/message_box.h"

namespace web {

void logWebFailure(const QString &text) { WriteInfoLog(text); }

void showWebErrorBox(const QString &text) { ShowMessageBox(QString(), 3, text); }

} // namespace web
