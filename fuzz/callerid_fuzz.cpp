// Random bytes from a caller-ID device: a modem's report lines (the first byte even) or the
// lines a PBX writes to the caller-ID socket (odd), each through the source's reader and on
// through the call event the call list reads. Besides crashes and sanitizer reports it
// checks what the sources promise: a socket call's number is ASCII digits of at most 20
// characters, its line and block are in range, and the call event gives the same number
// back; a modem line is either a report or, at most, an unknown kind.

#include "callerid/caller_id_source.h"
#include "callerid/modem_caller_id.h"
#include "callerid/socket_caller_id.h"
#include "customers/call_intake.h"
#include "fuzz_support.h"

#include <cstdint>

namespace {

void ModemLine(const QByteArray &line) {
    const std::optional<QString> number = ModemCallerId::numberOfReportLine(line);
    const std::optional<QString> kind = ModemCallerId::unknownReportKind(line);
    fuzz::Check(!(number && kind), "a report is no unknown kind");
    ModemCallerId::numberOfRawMessage(line);
    if (number) {
        fuzz::Check(number->size() <= CallerIdSource::kNumberWidth, "a modem number fits the event");
        ReadCallerIdEvent(CallerIdSource::makeCidMsg(0, *number), 0);
    }
}

void SocketLine(const QByteArray &line) {
    const std::optional<SocketCallerId::Call> call = SocketCallerId::parseLine(line);
    if (!call)
        return;
    fuzz::Check(fuzz::AsciiDigits(call->number), "a socket number is ASCII digits");
    fuzz::Check(call->number.size() <= CallerIdSource::kNumberWidth, "a socket number fits the event");
    fuzz::Check(call->line >= 0 && call->line <= 9 && call->block >= 0, "line and block are in range");
    const std::optional<CallerIdReport> report =
        ReadCallerIdEvent(CallerIdSource::makeCidMsg(call->line, call->number), call->block);
    if (call->number.size() > 8) {
        fuzz::Check(report.has_value(), "a long enough number is a call");
        fuzz::Check(report->number == call->number, "the event carries the number unchanged");
        fuzz::Check(report->line == QString::number(call->line + 1), "the event carries the line");
    } else {
        fuzz::Check(!report, "a short number is no call");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::StartApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const bool modem = (data[0] & 1) == 0;
    const QByteArray all = fuzz::Bytes(data + 1, size - 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= all.size(); ++i) {
        const bool end = i == all.size() || all[i] == '\n' || (modem && all[i] == '\r');
        if (!end)
            continue;
        const QByteArray line = all.mid(start, i - start);
        start = i + 1;
        if (modem)
            ModemLine(line.trimmed());
        else if (line.size() <= SocketCallerId::kMaxLine)
            SocketLine(line);
    }
    return 0;
}
