#pragma once
// The map page in Qt WebEngine. The browser (and with it the engine's processes) is
// created on the first load, so a store without the map never starts the engine.
// Statements run with runJavaScript; those asked for while the page is loading wait for
// it and run, in order, once it has loaded (so the store's marker of the start is not
// lost to a slow engine start). The page's errors go to the debug log only.
//
// The engine is never started where it cannot run (map_engine_check.h): the view then
// shows a Korean note instead of the page and runs nothing. A render process that ends
// reloads the page once; when it ends again the view shows the note and stays so.
// The page stays the map page: only its own origin (the address it was loaded from) may be
// navigated to, a link or script sending it elsewhere is ignored, it opens no window and
// reaches no local file; its profile keeps nothing on the disk.

#include "addresses/map_view.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

class WebEngineMapView : public QWidget, public MapView {
    Q_OBJECT
public:
    // How long a script's result is waited for before it counts as none.
    static constexpr int kScriptTimeoutMs = 5000;
    // The most the page's in-memory HTTP cache holds.
    static constexpr int kHttpCacheBytes = 8 * 1024 * 1024;

    explicit WebEngineMapView(QWidget *parent = nullptr);
    ~WebEngineMapView() override;

    QWidget *widget() override { return this; }
    void load(const QUrl &url) override;
    void run(const QString &statement) override;
    QCoro::Task<QString> runAndReadTitle(QString statement) override;

    // The value of a script expression in the page; an invalid value when the page gives
    // none within kScriptTimeoutMs (or no page was loaded).
    QCoro::Task<QVariant> evaluate(QString script);

    // The browser, once a page was loaded; nullptr before.
    QWebEngineView *browser() const { return browser_; }
    // The last load finished and succeeded.
    bool pageLoaded() const { return loaded_; }
    // The note shown in place of the map; empty while the map can be shown.
    QString problemText() const;

signals:
    void pageLoadFinished(bool ok);

private:
    void createBrowser();
    void renderProcessEnded();
    void showProblem(const QString &text);

    QVBoxLayout *layout_;
    QWebEngineProfile *profile_ = nullptr;
    QWebEngineView *browser_ = nullptr;
    QWebEnginePage *page_ = nullptr;
    bool loaded_ = false;
    bool loading_ = false;
    bool pageShown_ = false;     // the page asked for by load() has loaded
    int refusedNavigations_ = 0; // navigations away refused since the last load ended
    QStringList waiting_;        // statements asked for while the page loads
    QLabel *problem_;            // lbl_map_problem: why there is no map
    bool failed_ = false;        // the engine cannot run or its page ended twice
    int renderRestarts_ = 0;
    QUrl url_; // the page last asked for
};
