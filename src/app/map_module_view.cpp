/*
 * Hosts a map view that comes from a plugin file, loaded only when the first page is asked for.
 * loadModule tries the candidate files once, turns the first plugin that is a MapViewFactory into
 * a view parented to this box, and adds that view's widget to the box's layout. If no file gives a
 * factory, it adds a plain-text note label instead. load starts the loading, while run and
 * runAndReadTitle only forward once a view exists. The destructor drops the view before QWidget
 * deletes the box's children.
 */
#include "app/map_module_view.h"

#include "addresses/map_view_factory.h"
#include "core/program_modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QPluginLoader>
#include <QPointer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMapModule, "quenbypc.map.module")

const char *const kMapModuleFileName = "quenbypc-map.so";

QStringList MapModuleCandidates(const QString &programFolder) {
    return ProgramModuleCandidates(programFolder, QString::fromLatin1(kMapModuleFileName));
}

QString MapModuleMissingText() {
    return QStringLiteral("지도를 표시할 수 없습니다. 지도 모듈(%1)을 찾거나 읽을 수 없습니다. 프로그램을 다시 "
                          "설치해 주십시오.")
        .arg(QString::fromLatin1(kMapModuleFileName));
}

MapModuleView::MapModuleView(QString moduleFile, QWidget *parent)
    : QWidget(parent), moduleFile_(std::move(moduleFile)) {
    setObjectName(QStringLiteral("pnl_map_module"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

MapModuleView::~MapModuleView() {
    // The module's view goes before this box (its parent) takes its children.
    view_.reset();
}

QString MapModuleView::problemText() const {
    // problem_ is set only when loadModule finds no usable module, so this stays empty before the
    // first load and after a successful one.
    return problem_ ? problem_->text() : QString();
}

bool MapModuleView::loadModule() {
    // Later calls return the first attempt's outcome without searching again, so the warning and
    // the note label appear at most once.
    if (tried_)
        return view_ != nullptr;
    tried_ = true;
    const QStringList candidates =
        moduleFile_.isEmpty() ? MapModuleCandidates(QCoreApplication::applicationDirPath()) : QStringList{moduleFile_};
    for (const QString &file : candidates) {
        // Files that do not exist are skipped silently; only files that exist but give no factory
        // are logged.
        if (!QFileInfo(file).isFile())
            continue;
        // The loader is not unloaded: the module's code stays for the rest of the run.
        QPluginLoader loader(file);
        QObject *instance = loader.instance();
        // qobject_cast gives null both when the loader fails (instance is null) and when the
        // plugin does not implement MapViewFactory, so both take the same warning path.
        auto *factory = qobject_cast<MapViewFactory *>(instance);
        if (!factory) {
            qCWarning(lcMapModule) << "map module not usable:" << file << loader.errorString();
            continue;
        }
        // The first usable factory ends the search, even if it returns no view; that ends with
        // false and no note label.
        view_ = factory->createMapView(this);
        if (QWidget *w = view_ ? view_->widget() : nullptr)
            layout()->addWidget(w);
        qCInfo(lcMapModule) << "map module loaded:" << file;
        return view_ != nullptr;
    }
    qCWarning(lcMapModule) << "no map module among" << candidates;
    problem_ = new QLabel(MapModuleMissingText(), this);
    problem_->setObjectName(QStringLiteral("lbl_map_problem"));
    problem_->setAccessibleName(QStringLiteral("지도 상태"));
    problem_->setAlignment(Qt::AlignCenter);
    problem_->setWordWrap(true);
    // Plain text, so the module's file name in the note is never read as markup.
    problem_->setTextFormat(Qt::PlainText);
    layout()->addWidget(problem_);
    return false;
}

void MapModuleView::load(const QUrl &url) {
    // Without a page address there is nothing to show: the engine stays unloaded.
    if (!url.isValid() || url.isEmpty())
        return;
    if (loadModule())
        view_->load(url);
}

void MapModuleView::run(const QString &statement) {
    if (view_)
        view_->run(statement);
}

QCoro::Task<QString> MapModuleView::runAndReadTitle(QString statement) {
    if (!view_)
        co_return QString();
    co_return co_await view_->runAndReadTitle(std::move(statement));
}
