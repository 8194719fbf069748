#pragma once
// The map page the main window shows, seen as the program drives it: a page to load,
// JavaScript statements to run in it, and its document title to read back. The browser
// engine implements it in its own library (src/map); tests put a recording stand-in here,
// so nothing else of the program needs a browser.

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

class QWidget;

class MapView {
public:
    virtual ~MapView() = default;

    // The widget that shows the page, placed in the map panel; nullptr when there is
    // nothing to show.
    virtual QWidget *widget() = 0;
    // Navigates to the page.
    virtual void load(const QUrl &url) = 0;
    // Runs one JavaScript statement in the page's window. Errors of the page (a missing
    // function, a page not loaded yet) are swallowed.
    virtual void run(const QString &statement) = 0;
    // Runs the statement, then reads the page's document title once the statement has
    // run; empty when the page gives none.
    virtual QCoro::Task<QString> runAndReadTitle(QString statement) = 0;
};
