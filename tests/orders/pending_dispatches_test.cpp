// The requests awaiting the dispatch server, kept in the tables across a stop: what the
// next start makes of each once the open-request list has loaded.

#include "core/kept_dispatches.h"
#include "core/local_tables.h"
#include "fake_order_dispatch.h"
#include "orders/pending_dispatches.h"
#include "support/temp_home.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

QStringList KeptSalenos(const LocalTables &tables) {
    QStringList out;
    for (const KeptDispatch &k : ReadPendingDispatches(tables.database()))
        out << k.saleno;
    return out;
}

TEST(PendingDispatchesKept, EachStepKeepsOrForgetsTheRequest) {
    TempHome home;
    LocalTables tables;
    FakeOrderDispatch port;
    PendingDispatches pending(port);
    pending.setTables(tables.database());

    // Kept from just before the save; a refused save forgets it.
    pending.saving("261215000001", "TD1010|a");
    pending.saving("261215000002", "TD1010|b");
    EXPECT_EQ(KeptSalenos(tables), (QStringList{"261215000001", "261215000002"}));
    EXPECT_TRUE(pending.undispatched().isEmpty()); // not shown while the save runs
    pending.notSaved("261215000002");
    EXPECT_EQ(KeptSalenos(tables), QStringList{"261215000001"});

    // Handed over, or not: kept until the dispatch server answers.
    pending.handedOver("261215000001", "TD1010|a");
    pending.saving("261215000003", "TD1010|c");
    pending.notHandedOver("261215000003", "TD1010|c");
    EXPECT_EQ(KeptSalenos(tables), (QStringList{"261215000001", "261215000003"}));
    pending.answered("261215000001");
    EXPECT_EQ(KeptSalenos(tables), QStringList{"261215000003"});
    ASSERT_TRUE(pending.resend("261215000003"));
    pending.answered("261215000003");
    EXPECT_TRUE(KeptSalenos(tables).isEmpty());
}

TEST(PendingDispatchesKept, TheNextStartSettlesTheKeptRequestsByTheList) {
    TempHome home;
    LocalTables tables;
    struct Case {
        const char *saleno;
        std::optional<QString> status; // in the list with this status, or not in it
        bool offered;                  // shown as not dispatched at the next start
    };
    const Case cases[] = {
        {"261215000011", QStringLiteral("0"), true},  // saved, the dispatch line never went
        {"261215000012", QStringLiteral("1"), false}, // the dispatch server has it already
        {"261215000013", QStringLiteral("3"), false}, // on its way to the customer
        {"261215000014", std::nullopt, false},        // never saved, or delivered and gone
    };
    {
        FakeOrderDispatch port;
        PendingDispatches earlier(port);
        earlier.setTables(tables.database());
        for (const Case &c : cases)
            earlier.saving(c.saleno, QStringLiteral("TD1010|demo|%1").arg(QLatin1String(c.saleno)));
    }

    FakeOrderDispatch port;
    PendingDispatches next(port);
    next.setTables(tables.database());
    next.restoreKept();
    EXPECT_EQ(next.restoredCount(), 4);
    EXPECT_TRUE(next.undispatched().isEmpty()); // nothing is shown before the list is in
    QSignalSpy changed(&next, &PendingDispatches::changed);
    std::map<QString, std::optional<QString>> list;
    for (const Case &c : cases)
        list[QLatin1String(c.saleno)] = c.status;
    next.reconcile([&](const QString &saleno) { return list.at(saleno); });
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(next.restoredCount(), 0);
    for (const Case &c : cases) {
        EXPECT_EQ(next.undispatched().contains(QLatin1String(c.saleno)), c.offered) << c.saleno;
        EXPECT_EQ(KeptSalenos(tables).contains(QLatin1String(c.saleno)), c.offered) << c.saleno;
    }

    // Sent again with its own line, and forgotten once answered for.
    ASSERT_TRUE(next.resend("261215000011"));
    EXPECT_EQ(port.lines, QStringList{"TD1010|demo|261215000011"});
    next.answered("261215000011");
    EXPECT_TRUE(KeptSalenos(tables).isEmpty());
    // A later list load changes nothing.
    next.reconcile([](const QString &) { return std::optional<QString>(QStringLiteral("0")); });
    EXPECT_TRUE(next.undispatched().isEmpty());
}

TEST(PendingDispatchesKept, AnAnswerBeforeTheListForgetsARestoredRequest) {
    TempHome home;
    LocalTables tables;
    ASSERT_TRUE(KeepPendingDispatch(tables.database(), "261215000021", "TD1010|x"));
    FakeOrderDispatch port;
    PendingDispatches next(port);
    next.setTables(tables.database());
    next.restoreKept();
    next.answered("261215000021");
    EXPECT_TRUE(KeptSalenos(tables).isEmpty());
    next.reconcile([](const QString &) { return std::optional<QString>(QStringLiteral("0")); });
    EXPECT_TRUE(next.undispatched().isEmpty());
}

} // namespace
