/*
 * Only a valid, non-empty URL is passed to QDesktopServices; anything else is refused without
 * trying.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>

bool DesktopUrlOpener::openUrl(const QUrl &url) {
    if (!url.isValid() || url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}
