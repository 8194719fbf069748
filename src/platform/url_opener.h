#pragma once
// Opens an address in the system's default browser. Behind an interface so that tests see
// the address instead of starting a browser.

#include <QUrl>

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands the address to the browser; false when none could be started.
    virtual bool openUrl(const QUrl &url) = 0;
};

// The desktop's default browser (QDesktopServices).
class DesktopUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl &url) override;
};
