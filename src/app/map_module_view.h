#pragma once
// The main window's map view before the map is used: an empty box that loads the map's
// engine module (and with it the browser engine's libraries) only when the first page is
// asked for, then puts the module's view inside itself and hands everything on to it.
// Until then a statement is dropped and a title read gives nothing, as the engine's own
// view does before its first page.
//
// The module is looked for beside the program (a build folder, a self-updating install's
// version folder) and in ../lib/quenbypc/modules beside the program's folder (the Debian
// package's /usr/bin and /usr/lib/quenbypc/modules). Where it is missing or refused, the box shows a Korean
// note (lbl_map_problem) and the rest of the window goes on without the map.

#include "addresses/map_view.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;

// The module's file name.
extern const char *const kMapModuleFileName;

// The files the module is looked for at, in order, for a program in `programFolder`.
QStringList MapModuleCandidates(const QString &programFolder);

class MapModuleView : public QWidget, public MapView {
    Q_OBJECT
public:
    // `moduleFile`: the module to load; empty looks at MapModuleCandidates of the
    // running program's folder.
    explicit MapModuleView(QString moduleFile = QString(), QWidget *parent = nullptr);
    ~MapModuleView() override;

    QWidget *widget() override { return this; }
    void load(const QUrl &url) override;
    void run(const QString &statement) override;
    QCoro::Task<QString> runAndReadTitle(QString statement) override;

    // The module's view, once the first page was asked for and the module loaded; nullptr
    // before or where it could not be loaded.
    MapView *loadedView() const { return view_.get(); }
    // Why there is no map; empty while the map can be shown.
    QString problemText() const;

private:
    bool loadModule();

    QString moduleFile_;
    bool tried_ = false;
    std::unique_ptr<MapView> view_;
    QLabel *problem_ = nullptr;
};

// The note shown when the map's module is missing or cannot be loaded.
QString MapModuleMissingText();
