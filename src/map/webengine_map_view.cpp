#include "map/webengine_map_view.h"

#include "map/map_engine_check.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <qcoro/qcorosignal.h>

#include <chrono>
#include <utility>

Q_LOGGING_CATEGORY(lcMapView, "quenbypc.map.view")

namespace {

// The page's console (script errors among it) goes to the debug log; the order process
// never depends on the map.
class MapPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override {
        qCDebug(lcMapView) << "page:" << int(level) << message << source << line;
    }
};

} // namespace

// Carries one script result from the engine's callback to the awaiting coroutine.
class ScriptResult : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void arrived(const QVariant &value);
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

WebEngineMapView::~WebEngineMapView() = default;

void WebEngineMapView::createBrowser() {
    browser_ = new QWebEngineView(this);
    browser_->setObjectName(QStringLiteral("WB1_browser"));
    browser_->setAccessibleName(QStringLiteral("지도"));
    browser_->setPage(new MapPage(browser_));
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
        loaded_ = ok;
        loading_ = false;
        if (!ok)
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
        co_await qCoro(this, &WebEngineMapView::pageLoadFinished, std::chrono::milliseconds(kScriptTimeoutMs));
        if (!self || !browser_)
            co_return QVariant();
    }
    auto *result = new ScriptResult(this);
    QPointer<ScriptResult> target(result);
    browser_->page()->runJavaScript(script, [target](const QVariant &value) {
        if (target)
            emit target->arrived(value);
    });
    const std::optional<QVariant> value =
        co_await qCoro(result, &ScriptResult::arrived, std::chrono::milliseconds(kScriptTimeoutMs));
    if (target)
        target->deleteLater();
    co_return value.value_or(QVariant());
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
