#pragma once
// StartSequence: what follows an accepted login, as a list of named steps run in order.
// Each step that has run is announced by its name (the window keeps them in its cycle
// trace); what the window itself shows (its caption, the status bar's texts, the work
// buttons) it is told through signals. Two steps wait for a server (the store's position
// and the centre information); the others run straight through.

#include "app/app_context.h"
#include "app/store_session.h"
#include "core/settings_rows.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class MainLayout;
class MainServices;
class MinuteClock;

class StartSequence : public QObject {
    Q_OBJECT
public:
    // The session and the settings are the window's; the sequence fills them in.
    StartSequence(AppContext &ctx, StoreSession &session, MainSettings &settings, MainLayout &layout,
                  MainServices &services, MinuteClock &minuteClock, QObject *parent = nullptr);

    // The names of the steps, in the order they run.
    QStringList stepNames() const;
    // Runs the steps; finished() follows the last one. Ends early when the sequence goes
    // away with its window.
    QCoro::Task<> run(QString localip);

signals:
    void stepDone(const QString &name);
    // The store's name is known: the caption follows.
    void captionChanged();
    // The store's session is in: the status bar's store tools follow.
    void loggedIn();
    // The order entry is open: the work buttons are enabled.
    void workToolsReady();
    void finished();

private:
    using StepFn = QCoro::Task<> (StartSequence::*)();
    struct Step {
        QString name;
        StepFn run;
    };
    QList<Step> steps() const;

    QCoro::Task<> securityLog();
    QCoro::Task<> upgradeTables();
    QCoro::Task<> mainSettings();
    QCoro::Task<> mapPanel();
    QCoro::Task<> addressBook();
    QCoro::Task<> dispatchConnect();
    QCoro::Task<> storePosition();
    QCoro::Task<> centerInfo();
    QCoro::Task<> orderEntry();
    QCoro::Task<> keepAlive();
    QCoro::Task<> markStore();
    // The ready-made message texts, the agency's notice and the message history.
    void startMessaging();

    AppContext &ctx_;
    StoreSession &session_;
    MainSettings &settings_;
    MainLayout &layout_;
    MainServices &services_;
    MinuteClock &minuteClock_;
    QString localip_;
};
