#pragma once
// DeveloperDriver: lets a developer's long-run check drive the real program the way a
// store does, through its own controls. Off unless QUENBYPC_DRIVER_SOCKET names a socket
// path; it then listens there (owner only) and answers one JSON line per command line.
// Commands, fields separated by tabs:
//   state                               what the windows show (see stateJson)
//   login <password> [<id>]             type into the login window, press "사용인증"
//   import <dong>                       tick the area in the address import window, press save
//   order <phone> <price> <addr1> <lot> [<addr3>]
//                                       fill the order entry and run the address check
//   send                                press "배달대행요청"
//   dismiss                             answer the open message box with its escape button
//   resend                              press "미전송 다시 전송"
//   clear                               empty the order entry
//   stall-reset                         the largest stall so far, which starts again from zero
// Nothing here bypasses a check: every action presses or fills the window's controls.

#include <QJsonObject>
#include <QLocalServer>
#include <QObject>
#include <QPointer>

#include <memory>

class MainWindow;
class StallMeter;

class DeveloperDriver : public QObject {
    Q_OBJECT
public:
    // The window (and the meter, when given) must outlive the driver.
    DeveloperDriver(MainWindow &window, StallMeter *meter, QObject *parent = nullptr);
    ~DeveloperDriver() override;

    // Listens at `path` (an old socket file there is removed first). False on failure.
    bool listen(const QString &path);

    // One command line in, its answer out (also what the socket serves).
    QJsonObject run(const QString &line);
    QJsonObject stateJson() const;

    // A driver listening at QUENBYPC_DRIVER_SOCKET, or none when it is not set or the
    // socket cannot be made (said on stderr).
    static std::unique_ptr<DeveloperDriver> fromEnvironment(MainWindow &window, StallMeter *meter);

private:
    void onConnection();

    MainWindow &window_;
    QPointer<StallMeter> meter_;
    QLocalServer server_;
};
