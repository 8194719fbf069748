#include "map/webengine_map_view.h"

#include "map/map_engine_check.h"
#include "map/map_engine_flags.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "web/signal_wait.h"

#include <chrono>
#include <functional>
#include <utility>

Q_LOGGING_CATEGORY(lcMapView, "quenbypc.map.view")

namespace {

bool SameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// The map page stays the map page: it may navigate only within the origin the program
// loaded it from (a link or a script sending it elsewhere is ignored) and opens no window.
// Its console (script errors among it) goes to the debug log; the order process never
// depends on the map.
class MapPage : public QWebEnginePage {
public:
    MapPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}
    void allowOrigin(const QUrl &url) { origin_ = url; }
    // Told of every refused navigation of the main frame (its load then ends as failed).
    std::function<void()> onRefused;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override {
        if (origin_.isValid() && SameOrigin(url, origin_))
            return true;
        qCInfo(lcMapView) << "map page: navigation away refused:" << url.scheme() << url.host() << int(type)
                          << isMainFrame;
        if (isMainFrame && onRefused)
            onRefused();
        return false;
    }
    QWebEnginePage *createWindow(WebWindowType type) override {
        qCInfo(lcMapView) << "map page: new window refused:" << int(type);
        return nullptr;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override {
        qCDebug(lcMapView) << "page:" << int(level) << message << source << line;
    }

private:
    QUrl origin_;
};

// No request of the map page reaches a local file or any other scheme than the web's: the
// page's own address is checked by the navigation rule above, what it loads here. (The map's
// script and pictures come from the map provider's hosts, so other web origins stay open to
// requests that are no navigation.)
class MapRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override {
        const QString scheme = info.requestUrl().scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("data") ||
            scheme == QLatin1String("blob"))
            return;
        qCInfo(lcMapView) << "map page: request refused:" << scheme;
        info.block(true);
    }
};

} // namespace

// Carries one script result from the engine's callback to the awaiting coroutine.
class ScriptResult : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QVariant value;
signals:
    void arrived();
};

WebEngineMapView::WebEngineMapView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WB1"));
    setAccessibleName(QStringLiteral("지도"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("lbl_map_problem"));
    problem_->setAccessibleName(QStringLiteral("지도 상태"));
    problem_->setAlignment(Qt::AlignCenter);
    problem_->setWordWrap(true);
    problem_->setTextFormat(Qt::PlainText);
    problem_->hide();
    layout_->addWidget(problem_);
}

QString WebEngineMapView::problemText() const {
    return failed_ ? problem_->text() : QString();
}

void WebEngineMapView::showProblem(const QString &text) {
    failed_ = true;
    loading_ = false;
    loaded_ = false;
    waiting_.clear();
    qCWarning(lcMapView) << "map not shown:" << text;
    if (browser_) {
        browser_->hide();
        // The engine's view goes once its page has finished with the ended process.
        browser_->deleteLater();
        browser_ = nullptr;
    }
    problem_->setText(text);
    problem_->show();
    emit pageLoadFinished(false);
}

void WebEngineMapView::renderProcessEnded() {
    if (failed_)
        return;
    if (renderRestarts_ == 0 && url_.isValid()) {
        ++renderRestarts_;
        qCWarning(lcMapView) << "the map's render process ended; the page is loaded again";
        loading_ = true;
        browser_->load(url_);
        return;
    }
    showProblem(MapRenderCrashText());
}

WebEngineMapView::~WebEngineMapView() {
    // The page goes before the profile it was made with.
    delete browser_;
    browser_ = nullptr;
}

void WebEngineMapView::createBrowser() {
    // The engine starts with the first profile: its switches are set before.
    UseMapEngineFlags();
    // A profile of its own, kept in memory only (no cookies or cache on the disk), with the
    // request filter and settings that keep the page to itself; its cache is small, since
    // the map's pictures are few and the page is seldom reloaded.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheMaximumSize(kHttpCacheBytes);
    profile_->setUrlRequestInterceptor(new MapRequestFilter(profile_));
    QWebEngineSettings *settings = profile_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);

    browser_ = new QWebEngineView(this);
    browser_->setObjectName(QStringLiteral("WB1_browser"));
    browser_->setAccessibleName(QStringLiteral("지도"));
    auto *page = new MapPage(profile_, browser_);
    page->onRefused = [this] { ++refusedNavigations_; };
    page_ = page;
    browser_->setPage(page_);
    browser_->setContextMenuPolicy(Qt::NoContextMenu);
    layout_->addWidget(browser_);
    QWebEngineView *view = browser_;
    connect(browser_->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this, view](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                if (view != browser_)
                    return;
                qCDebug(lcMapView) << "render process ended:" << int(status) << code;
                // Queued: the page is not reloaded or deleted inside its own signal.
                QMetaObject::invokeMethod(this, &WebEngineMapView::renderProcessEnded, Qt::QueuedConnection);
            });
    connect(browser_, &QWebEngineView::loadStarted, this, [this, view] {
        if (view != browser_)
            return;
        loaded_ = false;
        loading_ = true;
    });
    connect(browser_, &QWebEngineView::loadFinished, this, [this, view](bool ok) {
        if (view != browser_)
            return;
        if (ok)
            pageShown_ = true;
        // A navigation away that was refused ends as a failed load, yet the map page is still
        // there as it was.
        loaded_ = ok || (refusedNavigations_ > 0 && pageShown_);
        refusedNavigations_ = 0;
        loading_ = false;
        if (!loaded_)
            qCDebug(lcMapView) << "map page did not load:" << browser_->url();
        // What was asked while the page was on its way runs now, in order.
        const QStringList waiting = std::exchange(waiting_, {});
        for (const QString &statement : waiting)
            browser_->page()->runJavaScript(statement);
        emit pageLoadFinished(ok);
    });
}

void WebEngineMapView::load(const QUrl &url) {
    if (!url.isValid() || url.isEmpty()) {
        qCDebug(lcMapView) << "no map page address";
        return;
    }
    if (failed_)
        return;
    if (!browser_) {
        // Chromium ends the whole process where it cannot run: it is not started there.
        const QString problem = MapEngineProblem(CurrentMapEngineFacts());
        if (!problem.isEmpty()) {
            showProblem(problem);
            return;
        }
        createBrowser();
    }
    url_ = url;
    static_cast<MapPage *>(page_)->allowOrigin(url);
    pageShown_ = false;
    refusedNavigations_ = 0;
    waiting_.clear();
    loading_ = true;
    browser_->load(url);
}

void WebEngineMapView::run(const QString &statement) {
    if (!browser_)
        return;
    if (loading_)
        waiting_.append(statement);
    else
        browser_->page()->runJavaScript(statement);
}

QCoro::Task<QVariant> WebEngineMapView::evaluate(QString script) {
    if (!browser_)
        co_return QVariant();
    QPointer<WebEngineMapView> self(this);
    if (loading_) {
        co_await web::AwaitSignal(this, &WebEngineMapView::pageLoadFinished,
                                  std::chrono::milliseconds(kScriptTimeoutMs));
        if (!self || !browser_)
            co_return QVariant();
    }
    auto *result = new ScriptResult(this);
    QPointer<ScriptResult> target(result);
    browser_->page()->runJavaScript(script, [target](const QVariant &value) {
        if (target) {
            target->value = value;
            emit target->arrived();
        }
    });
    const bool arrived =
        co_await web::AwaitSignal(result, &ScriptResult::arrived, std::chrono::milliseconds(kScriptTimeoutMs));
    QVariant value;
    if (target) {
        if (arrived)
            value = target->value;
        target->deleteLater();
    }
    co_return value;
}

QCoro::Task<QString> WebEngineMapView::runAndReadTitle(QString statement) {
    if (!browser_)
        co_return QString();
    QPointer<WebEngineMapView> self(this);
    // Scripts of one page run in the order they were handed over: the title is read
    // after the statement has run (and has set it).
    run(statement);
    const QVariant title = co_await evaluate(QStringLiteral("document.title"));
    if (!self)
        co_return QString();
    co_return title.toString();
}

#include "webengine_map_view.moc"
