// Random reply bodies from the agency's web servers and the safe-number service, through
// the reader of each reply the program reads. The first byte picks the reader; the rest is
// the body as it came off the wire. Besides crashes and sanitizer reports it checks that
// the readers keep their bounds (list rows, history rows).

#include "addresses/address_import.h"
#include "app/store_session.h"
#include "customers/safe_number.h"
#include "fuzz_support.h"
#include "history/history_rules.h"
#include "messaging/message_rules.h"
#include "orders/delivery_list_load.h"
#include "web/web_reply.h"

#include <cstdint>

namespace {

enum Reader : uint8_t {
    Login,        // "companyload"
    Store,        // "centerinfo" and the judges every action's answer goes through
    OpenList,     // "deliveryload"
    Messages,     // "deliverymsg2"
    Completed,    // "deliverymasterload"
    Deposit,      // "callmoneysubload"
    ZoneList,     // "zonemasterlist"
    ZoneDetails,  // "zonedetaillist"
    LotChanges,   // "jibunchangelist"
    SafeNumber,   // the safe-number service
    ReaderCount,
};

void ReadLogin(const web::WebReply &reply) {
    web::JudgeLogin(reply);
    reply.textOr(QStringLiteral("serverdate"), QString());
    if (const auto row = reply.element(QStringLiteral("rows"), 0)) {
        StoreSession session;
        FillSessionFromLoginRow(session, *row, QStringLiteral("Demo"), QStringLiteral("demo1234!"));
    }
}

void ReadStore(const web::WebReply &reply) {
    web::JudgeCommon(reply);
    web::JudgeCenterInfo(reply);
    web::RecordsCount(reply);
    reply.textOr(QStringLiteral("msg"), QString());
    if (const auto row = reply.element(QStringLiteral("rows"), 0))
        row->text(QStringLiteral("center_webserver"));
}

void ReadList(const web::WebReply &reply) {
    const QList<DeliveryList::Row> rows =
        DeliveryList::ReadLoadReply(reply, [](const QString &) { return QString(); }, 29000000);
    fuzz::Check(rows.size() <= DeliveryList::kMaxRows, "the open list keeps its row bound");
}

void ReadZones(Reader reader, const web::WebReply &reply) {
    if (reader == ZoneList) {
        if (auto areas = ReadZoneList(reply)) {
            for (ZoneArea &a : *areas)
                a.chosen = true;
            ChosenAreaCodes(*areas);
            for (const ZoneArea &a : *areas)
                a.serviceArea();
        }
    } else if (reader == ZoneDetails) {
        if (const auto import = ReadZoneDetails(reply))
            DetailsToImport({}, import->details);
    } else {
        ReadAddressChanges(reply);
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
    const auto reader = Reader(data[0] % ReaderCount);
    const QByteArray body = fuzz::Bytes(data + 1, size - 1);
    switch (reader) {
    case Completed: {
        history::CompletedPage page;
        if (history::ReadCompletedReply(body, (data[0] & 0x80) != 0, page) == history::ReadError::None)
            fuzz::Check(page.rows.size() <= history::kMaxRows, "the history keeps its row bound");
        return 0;
    }
    case Deposit: {
        QList<QStringList> rows;
        if (history::ReadDepositReply(body, rows) == history::ReadError::None)
            fuzz::Check(rows.size() <= history::kMaxRows, "the deposit list keeps its row bound");
        return 0;
    }
    case SafeNumber:
        safenumber::AcceptedResult(body);
        return 0;
    default:
        break;
    }
    const std::optional<web::WebReply> reply = web::WebReply::parse(body);
    if (!reply)
        return 0;
    switch (reader) {
    case Login:
        ReadLogin(*reply);
        break;
    case Store:
        ReadStore(*reply);
        break;
    case OpenList:
        ReadList(*reply);
        break;
    case Messages:
        ReadMessageHistory(*reply);
        break;
    default:
        ReadZones(reader, *reply);
        break;
    }
    return 0;
}
