// agency-sim: every remote party of quenbypc on loopback, for the demo and the tests.

#include "agency_sim.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Connects the signal handler to the event loop: the handler writes a byte to one end, and a
// notifier on the other end ends the loop.
int signalPipe[2] = {-1, -1};

// Does nothing but write(), which may be called from a signal handler; the quit happens later, on
// the event loop.
void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    SimOptions options;
    QString error;
    bool helpOnly = false;
    // Bad arguments exit with 2 and print the usage; startup failures below exit with 1.
    if (!SimOptions::parse(app.arguments(), options, error, helpOnly)) {
        std::fprintf(stderr, "agency-sim: %s\n\n%s", qPrintable(error), qPrintable(SimOptions::usage()));
        return 2;
    }
    if (helpOnly) {
        std::fputs(qPrintable(SimOptions::usage()), stdout);
        return 0;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return 1;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    AgencySim sim(options);
    if (!sim.start(error)) {
        std::fprintf(stderr, "agency-sim: %s\n", qPrintable(error));
        return 1;
    }
    // Flushed at once so a process reading stdout sees the ready line before the loop starts.
    std::printf("%s\n", qPrintable(sim.readyLine()));
    std::fflush(stdout);
    const int rc = app.exec();
    // Runs after the loop ends, which includes a quit caused by SIGTERM or SIGINT.
    sim.state().save();
    return rc;
}
