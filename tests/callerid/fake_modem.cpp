/*
 * Plays a modem on a pseudo-terminal so the serial code under test can open it by a fixed path.
 * plugIn opens a master and slave pair, sets the slave raw and points the symbolic link at the
 * slave device; a socket notifier on the master calls readMaster. readMaster gathers the bytes,
 * splits them into commands at each carriage return, records them and answers OK or ERROR unless
 * silent. unplug closes both ends and removes the link, and plugIn calls it first, so a second
 * plugIn gets a fresh terminal.
 */
#include "fake_modem.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

FakeModem::FakeModem(QString linkPath, QObject *parent) : QObject(parent), linkPath_(std::move(linkPath)) {}

FakeModem::~FakeModem() { unplug(); }

bool FakeModem::plugIn() {
    unplug();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return false;
    const char *name = ::ptsname(master_);
    if (!name)
        return false;
    const QByteArray device(name);
    slave_ = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_ < 0)
        return false;
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    // symlink fails when the path already exists, so a leftover link is removed first.
    QFile::remove(linkPath_);
    if (::symlink(device.constData(), QFile::encodeName(linkPath_).constData()) != 0)
        return false;
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &FakeModem::readMaster);
    return true;
}

void FakeModem::unplug() {
    notifier_.reset();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
    pending_.clear();
    QFile::remove(linkPath_);
}

void FakeModem::send(const QByteArray &line) { sendRaw("\r\n" + line + "\r\n"); }

void FakeModem::sendRaw(const QByteArray &out) {
    if (master_ < 0)
        return;
    [[maybe_unused]] const auto n = ::write(master_, out.constData(), static_cast<size_t>(out.size()));
}

void FakeModem::readMaster() {
    char buf[256];
    // The master is non-blocking: the loop reads until read returns 0 or fails with EAGAIN.
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) {
            // Any other error disables the notifier so that a dead descriptor does not keep firing
            // it.
            if (n < 0 && errno != EAGAIN)
                notifier_->setEnabled(false);
            break;
        }
        pending_.append(buf, n);
    }
    qsizetype cr;
    // A command without its CR stays in pending_ until the rest arrives. The LF after a CR is
    // trimmed with the next command: "AT\r\nATZ\r" gives "AT", then "\nATZ", trimmed to "ATZ".
    while ((cr = pending_.indexOf('\r')) >= 0) {
        const QByteArray command = pending_.left(cr).trimmed();
        pending_.remove(0, cr + 1);
        if (command.isEmpty())
            continue;
        commands.append(command);
        if (silent)
            continue;
        send(refuseVcid && command == "AT+VCID=1" ? "ERROR" : "OK");
    }
}
