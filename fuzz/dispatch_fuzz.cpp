// Random bytes from the dispatch server's side of the wire: through the line buffer and the
// field splitter, then to every reader and to the line handler, with windows and write-backs
// that only take note. Besides crashes and sanitizer reports it checks what the framing
// promises: no line holds its LF or exceeds the longest allowed line, no field is empty,
// starts with a blank or holds a CR, and the readers' number fields hold digits (a leading minus
// kept) only.

#include "dispatch/dispatch_controller.h"
#include "dispatch/dispatch_framing.h"
#include "dispatch/dispatch_handler.h"
#include "dispatch/dispatch_readers.h"
#include "core/numbers.h"
#include "core/clock.h"
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "dispatch_fuzz: broken promise: %s\n", what);
        std::abort();
    }
}

// Digits with at most a leading minus, as the number readers hand them out.
bool IsSignedNumber(const QString &text) {
    const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() <= start)
        return false;
    for (const QChar c : text.mid(start))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

class NotingWindows : public DispatchWindows {
public:
    bool detailMode() const override { return detail; }
    void OnPrecheckAnswer(bool, const QStringList &) override { ++calls; }
    void applyAddressAnswer(bool, const QString &x, const QString &y) override {
        Check(IsSignedNumber(x) && IsSignedNumber(y), "coordinates handed on are digits");
        ++calls;
    }
    void ApplyFeeAnswer(bool, const QString &fee, const QString &limit) override {
        Check(IsSignedNumber(fee) && IsSignedNumber(limit), "fee and limit handed on are digits");
        ++calls;
    }
    void showBalance(int) override { ++calls; }
    void showStatusLabel(bool) override { ++calls; }
    void setStatusText(const QString &) override { ++calls; }
    void UpdateArrivalDisplay(int) override { ++calls; }
    void showAlert(const QString &, const QString &, int) override { ++calls; }
    void ShowIncomingMessage(const QString &, const QString &, const QString &, const QString &) override {
        ++calls;
    }
    void setSystemClockUtc(const QDateTime &utc) override {
        Check(utc.isValid(), "the clock is only set to a valid time");
        ++calls;
    }
    bool detail = false;
    int calls = 0;
};

class NotingWriteBacks : public DispatchWriteBacks {
public:
    QCoro::Task<> dispatchAnswer(const QStringList &) override { ++calls; co_return; }
    QCoro::Task<> duplicateAnswer(const QStringList &) override { ++calls; co_return; }
    QCoro::Task<> denied(const QString &) override { ++calls; co_return; }
    QCoro::Task<> timeChanged(const QString &, const QString &) override { ++calls; co_return; }
    QCoro::Task<> riderAssigned(const QStringList &) override { ++calls; co_return; }
    QCoro::Task<> deliveryStarted(const QStringList &) override { ++calls; co_return; }
    QCoro::Task<> delivered(const DispatchLine &) override { ++calls; co_return; }
    QCoro::Task<> cardRecord(const QStringList &) override { ++calls; co_return; }
    QCoro::Task<> addressCorrected(const QStringList &) override { ++calls; co_return; }
    int calls = 0;
};

// Every reader over the fields; the digit fields must come out as digits.
void ReadAll(const QStringList &f) {
    namespace R = DispatchRead;
    Check(R::Field(f, int(f.size())).isEmpty() && R::Field(f, -1).isEmpty(), "missing fields read as empty");
    R::ReadPrecheckAnswer(f);
    const R::FeatureSwitches switches = R::ReadFeatureSwitches(f);
    Check(switches.hasAssigned || !switches.showAssigned, "the assigned counter is shown only when it is sent");
    R::RiderMessageDelivered(f);
    const R::Coordinates c = R::ReadCoordinates(f);
    Check(IsSignedNumber(c.x) && IsSignedNumber(c.y), "coordinates are digits");
    R::ReadDispatchAnswer(f);
    R::ReadDuplicateAnswer(f);
    R::DeniedSaleno(f);
    R::Balance(f);
    R::ReadTimeChange(f);
    R::AgencyText(f);
    R::ReadDelay(f);
    R::ExtraMinutes(f);
    R::ReadRiderAssigned(f);
    const R::FeeAnswer fee = R::ReadFeeAnswer(f);
    Check(IsSignedNumber(fee.fee) && IsSignedNumber(fee.limit), "fee answer is digits");
    R::ReadRiderMessage(f);
    R::ReadDeliveryStarted(f);
    if (const auto t = R::ReadServerTime(f))
        Check(t->isValid(), "a read server time is valid");
    R::ReadCounters(f);
    R::ReadDelivered(f);
    const R::CardRecord card = R::ReadCardRecord(f);
    if (card.readable())
        card.beforeLogging();
    Check(IsSignedNumber(R::ReadAddressCorrection(f).fourth), "address correction's fourth field is digits");
}

struct World {
    World() : controller(clock, nullptr), handler(controller, clock, windows, &writeBacks, true) {
        controller.setHandler(&handler);
    }
    Clock clock;
    DispatchController controller;
    NotingWindows windows;
    NotingWriteBacks writeBacks;
    DispatchLineHandler handler;
};

World *world = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::StartApplication(argc, argv);
    world = new World;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses where the bytes are cut in two (as two reads of the socket)
    // and whether the detail window is open.
    const QByteArray all(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype cut = all.isEmpty() ? 0 : qsizetype(data[0]) % (all.size() + 1);
    world->windows.detail = (data[0] & 1) != 0;

    DispatchLineBuffer buffer;
    QList<QByteArray> lines = buffer.append(all.left(cut));
    lines += buffer.append(all.mid(cut));
    Check(buffer.pendingBytes() <= DispatchLineBuffer::kMaxLineBytes, "pending text stays bounded");

    for (const QByteArray &bytes : lines) {
        Check(!bytes.contains('\n'), "a line holds no LF");
        Check(bytes.size() <= DispatchLineBuffer::kMaxLineBytes, "a line is no longer than allowed");
        const DispatchLine line = DispatchFraming::DecodeLine(bytes);
        for (const QString &field : line.fields) {
            Check(!field.isEmpty(), "no empty field");
            Check(!field.startsWith(QLatin1Char(' ')) && !field.startsWith(QLatin1Char('\t')),
                  "no field starts with a blank");
            Check(!field.contains(QLatin1Char('\r')), "no field holds a CR");
        }
        ReadAll(line.fields);
        if (line.fields.isEmpty())
            continue; // the controller hands no empty line to the handler
        // Through the inbox, as the controller hands lines on: it ends a line's handling
        // that fails with an error and goes on with the next.
        DispatchInbox &inbox = world->controller.inbox();
        inbox.post(line);
        for (int i = 0; i < 100 && inbox.busy(); ++i)
            QCoreApplication::processEvents();
        Check(!inbox.busy() && inbox.pending() == 0, "every line's handling ends");
    }
    return 0;
}
