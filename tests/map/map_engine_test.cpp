// The map with the real browser engine: the assembled window logged in with the map
// option on, agency-sim serving the map page. The page loads, the store's marker is at
// the store, the panel shows a drawn map, and "지도중심 주소입력" takes the seeded lot at
// the map's centre into the order form, whose fee follows.

#include "order_form_fixture.h"

#include "addresses/map_panel.h"
#include "app/map_module_view.h"
#include "map/map_engine_check.h"
#include "map/map_engine_flags.h"
#include "map/webengine_map_view.h"
#include "support/loopback_http_server.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace {

// The engine's view the window's map module made once the map was switched on; nullptr
// before, or where the module was not loaded.
WebEngineMapView *WindowEngineView(MainWindow &window) {
    auto *box = dynamic_cast<MapModuleView *>(window.mapPanel().view());
    return box ? dynamic_cast<WebEngineMapView *>(box->loadedView()) : nullptr;
}

// Runs a script in the page and waits for its value.
QVariant Evaluate(WebEngineMapView &view, const QString &script) {
    std::optional<QVariant> result;
    QCoro::connect(view.evaluate(script), &view, [&result](const QVariant &v) { result = v; });
    WaitUntil([&] { return result.has_value(); }, 10000);
    return result.value_or(QVariant());
}

// Whether the browser engine can start on this machine at all: a page of its own loads.
bool EngineStarts(QString *why) {
    WebEngineMapView probe;
    probe.resize(200, 100);
    probe.show();
    bool finished = false;
    bool ok = false;
    QObject::connect(&probe, &WebEngineMapView::pageLoadFinished, [&](bool loaded) {
        finished = true;
        ok = loaded;
    });
    probe.load(QUrl(QStringLiteral("data:text/html,<title>ok</title>")));
    WaitUntil([&] { return finished; }, 30000);
    if (!finished)
        *why = QStringLiteral("no page loaded within 30 s");
    else if (!ok)
        *why = QStringLiteral("the engine failed to load a page");
    return finished && ok;
}

// Whether the engine starts here, asked once per suite. The engine refuses to run as root
// with its sandbox on; the test run switches it off for itself only.
void ProbeEngine(bool *starts, QString *why) {
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    *starts = EngineStarts(why);
}

// Skips the test where the engine cannot start, except where the run expects the engine
// (QUENBYPC_ENGINE_EXPECTED=1, as the full test run sets it): there the test fails instead of
// passing as skipped.
#define REQUIRE_MAP_ENGINE(starts, why)                                                                                \
    do {                                                                                                               \
        if (!(starts) && qEnvironmentVariableIntValue("QUENBYPC_ENGINE_EXPECTED") == 1)                                \
            FAIL() << "Qt WebEngine cannot start on this machine (" << (why).toStdString()                             \
                   << ") although this test run expects it (QUENBYPC_ENGINE_EXPECTED=1).";                             \
        if (!(starts))                                                                                                 \
            GTEST_SKIP() << "Qt WebEngine cannot start on this machine (" << (why).toStdString()                       \
                         << "); the map's real-engine tests are skipped.";                                             \
    } while (false)

class MapEngineTest : public OrderFormEndToEnd {
protected:
    static void SetUpTestSuite() { ProbeEngine(&engineStarts_, &whyNot_); }
    void SetUp() override {
        REQUIRE_MAP_ENGINE(engineStarts_, whyNot_);
        OrderFormEndToEnd::SetUp();
    }
    void TearDown() override {
        // Without the engine neither the sim nor the window was started.
        if (engineStarts_)
            OrderFormEndToEnd::TearDown();
    }
    void beforeLogin() override {
        QSqlQuery q(session->tables().database());
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Setup WHERE key1 = 'myinfo' AND key2 = 'mainform'")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Setup (key1, key2, value1, value2, value3, value4, value5, "
                                          "value6) VALUES ('myinfo', 'mainform', '0', '1', '0', '0', '0', '1')")))
            << q.lastError().text().toStdString();
    }
    WebEngineMapView &view() { return *WindowEngineView(w()); }

    static inline bool engineStarts_ = false;
    static inline QString whyNot_;
};

TEST_F(MapEngineTest, ThePageShowsTheStoreAndTheMapCentreBecomesTheAddress) {
    // The window loaded the engine's module when the map was switched on.
    ASSERT_NE(WindowEngineView(w()), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return view().pageLoaded(); }, 30000));
    EXPECT_EQ(Evaluate(view(), QStringLiteral("typeof L")).toString(), QStringLiteral("object"));

    // The store's marker, where the window put it: at the store.
    const std::optional<map::MapPoint> store = w().mapPanel().storePoint();
    ASSERT_TRUE(store);
    QVariantList at;
    ASSERT_TRUE(WaitUntil(
        [&] {
            at = Evaluate(view(), QStringLiteral("markerAt('0')")).toList();
            return at.size() == 2;
        },
        10000));
    EXPECT_NEAR(at.at(0).toDouble(), store->lat.toDouble(), 1e-9);
    EXPECT_NEAR(at.at(1).toDouble(), store->lon.toDouble(), 1e-9);

    // What the store sees: the panel shows a drawn map, not an empty box.
    QWidget *panel = find<QWidget>("pnl_map");
    ASSERT_GT(panel->height(), 150);
    QSet<QRgb> colours;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QImage shot = panel->grab().toImage();
            colours.clear();
            const QRect browser(view().mapTo(panel, QPoint(0, 0)), view().size());
            for (int y = browser.top(); y < browser.bottom(); y += 3)
                for (int x = browser.left(); x < browser.right(); x += 3)
                    colours.insert(shot.pixel(x, y));
            return colours.size() > 8;
        },
        15000))
        << colours.size() << " colours";

    // The map is centred on the store, whose own building is a seeded lot.
    QTest::mouseClick(find<QPushButton>("btn_maptoaddr"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return find("txt_addr2")->text() == QStringLiteral("736-1"); }, 15000))
        << find("txt_addr2")->text().toStdString();
    EXPECT_EQ(find("txt_addr1")->text(), QStringLiteral("서울 강남구 역삼동"));
    EXPECT_EQ(w().orderEntry().draft().roadName, QStringLiteral("테헤란로"));
    ASSERT_TRUE(WaitUntil([&] { return find("txt_delivery_price")->text() != QStringLiteral("0"); }, 15000));
    EXPECT_NE(w().orderEntry().draft().x, QStringLiteral("0"));
    // The customer's marker is where the centre was.
    QVariantList customer;
    ASSERT_TRUE(WaitUntil(
        [&] {
            customer = Evaluate(view(), QStringLiteral("markerAt('1')")).toList();
            return customer.size() == 2;
        },
        10000));
    EXPECT_NEAR(customer.at(0).toDouble(), store->lat.toDouble(), 1e-4);
}

TEST_F(MapEngineTest, AwayFromEveryLotTheCentreGivesTheBox) {
    ASSERT_TRUE(WaitUntil([&] { return view().pageLoaded(); }, 30000));
    // Far out of the service areas.
    view().run(QStringLiteral("centerHouse( '37.7', '126.8' );"));
    QTest::mouseClick(find<QPushButton>("btn_maptoaddr"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !session->boxes().calls().isEmpty(); }, 15000));
    EXPECT_EQ(session->boxes().last().caption, QStringLiteral("지도에서 주소등록"));
    EXPECT_EQ(find("txt_addr1")->text(), QString());
}

TEST_F(MapEngineTest, ARenderProcessThatEndsReloadsOnceThenTheNoteIsShown) {
    ASSERT_TRUE(WaitUntil([&] { return view().pageLoaded(); }, 30000));
    const qint64 first = view().browser()->page()->renderProcessPid();
    ASSERT_GT(first, 0);
    ::kill(static_cast<pid_t>(first), SIGKILL);
    // The page comes back in a new render process.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return view().browser() && view().pageLoaded() && view().browser()->page()->renderProcessPid() > 0 &&
                   view().browser()->page()->renderProcessPid() != first;
        },
        30000));
    EXPECT_TRUE(view().problemText().isEmpty());

    ::kill(static_cast<pid_t>(view().browser()->page()->renderProcessPid()), SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return !view().problemText().isEmpty(); }, 30000));
    auto *note = view().findChild<QLabel *>(QStringLiteral("lbl_map_problem"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), MapRenderCrashText());
    // The rest of the window goes on: the map's buttons do nothing harmful, the form works.
    QTest::mouseClick(find<QPushButton>("btn_zoomin"), Qt::LeftButton);
    find("txt_tel1")->setText(QStringLiteral("01012345678"));
    EXPECT_EQ(find("txt_tel1")->text(), QStringLiteral("01012345678"));
    EXPECT_TRUE(w().isVisible());
}

// The command lines of this process's children and their children.
QStringList ChildCommandLines() {
    QMap<int, int> parentOf;
    QMap<int, QByteArray> commandOf;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!ok || !stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        parentOf[pid] = text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toInt();
        commandOf[pid] = cmdline.readAll().replace('\0', ' ');
    }
    QStringList lines;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        const int parent = it.value();
        if (parent == ::getpid() || parentOf.value(parent) == ::getpid())
            lines << QString::fromLocal8Bit(commandOf.value(it.key()));
    }
    return lines;
}

TEST_F(MapEngineTest, TheEngineRunsOnlyItsPageProcessesWithoutAnUnsandboxedTemplate) {
    ASSERT_TRUE(WaitUntil([&] { return view().pageLoaded(); }, 30000));
    const QStringList engine = ChildCommandLines().filter(QStringLiteral("--type="));
    EXPECT_EQ(engine.filter(QStringLiteral("--type=renderer")).size() +
                  engine.filter(QStringLiteral("--type=zygote")).size(),
              engine.size())
        << engine.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(engine.filter(QStringLiteral("--no-zygote-sandbox")).isEmpty())
        << engine.join(QLatin1Char('\n')).toStdString();
    // The sandboxed template process is there while the sandbox is; without the sandbox the page
    // process is started on its own.
    EXPECT_EQ(engine.filter(QStringLiteral("--type=zygote")).isEmpty(), CurrentMapEngineFacts().sandboxDisabled)
        << engine.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(engine.filter(QStringLiteral("--type=renderer")).isEmpty())
        << engine.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MapEngineTest, ThePageScriptsRunInTheLowMemoryMode) {
    ASSERT_TRUE(WaitUntil([&] { return view().pageLoaded(); }, 30000));
    // The script engine's low-memory mode makes no machine code, so it offers no WebAssembly:
    // the page process was started with the map's switches.
    EXPECT_EQ(Evaluate(view(), QStringLiteral("typeof WebAssembly")).toString(), QStringLiteral("undefined"));
    EXPECT_EQ(Evaluate(view(), QStringLiteral("typeof L")).toString(), QStringLiteral("object"));
}

TEST(MapEngineFlags, TheMapsSwitchesAreAddedUnlessTheMachineGivesThem) {
    struct Case {
        const char *given;
        bool sandboxOff;
        const char *flags;
    };
    const char *all = "--no-unsandboxed-zygote --renderer-process-limit=1 --js-flags=--lite-mode";
    for (const Case c : {
             Case{"", false, all},
             // Without the sandbox, the template process it needs is spared too.
             Case{"", true, "--no-unsandboxed-zygote --renderer-process-limit=1 --js-flags=--lite-mode --no-zygote"},
             Case{"--no-sandbox", true,
                  "--no-sandbox --no-unsandboxed-zygote --renderer-process-limit=1 --js-flags=--lite-mode "
                  "--no-zygote"},
             Case{" --renderer-process-limit=3   --foo ", false,
                  "--renderer-process-limit=3 --foo --no-unsandboxed-zygote --js-flags=--lite-mode"},
             Case{"--js-flags=--jitless", false,
                  "--js-flags=--jitless --no-unsandboxed-zygote --renderer-process-limit=1"},
             Case{all, false, all},
         }) {
        EXPECT_EQ(MapEngineFlags(c.given, c.sandboxOff), QByteArray(c.flags)) << c.given;
        // Applied twice, nothing is added twice.
        EXPECT_EQ(MapEngineFlags(MapEngineFlags(c.given, c.sandboxOff), c.sandboxOff), QByteArray(c.flags)) << c.given;
    }
}

TEST(MapEngineCheck, TheEngineIsStartedOnlyWhereItCanRun) {
    struct Case {
        bool root, sandboxOff, helper;
        bool refused;
    };
    for (const Case c : {Case{false, false, true, false}, Case{true, true, true, false}, Case{true, false, true, true},
                         Case{false, false, false, true}, Case{true, true, false, true}}) {
        const QString problem = MapEngineProblem({c.root, c.sandboxOff, c.helper});
        EXPECT_EQ(!problem.isEmpty(), c.refused) << c.root << c.sandboxOff << c.helper;
        if (c.refused) {
            EXPECT_TRUE(problem.startsWith(QStringLiteral("지도를 표시할 수 없습니다")));
        }
    }
    EXPECT_NE(MapEngineProblem({true, false, true}), MapEngineProblem({false, false, false}));
}

TEST(MapEngineCheck, TheSandboxSwitchIsReadFromEitherVariable) {
    const QByteArray disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    EXPECT_FALSE(CurrentMapEngineFacts().sandboxDisabled);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--foo --no-sandbox");
    EXPECT_TRUE(CurrentMapEngineFacts().sandboxDisabled);
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    EXPECT_TRUE(CurrentMapEngineFacts().sandboxDisabled);
    EXPECT_EQ(CurrentMapEngineFacts().root, ::geteuid() == 0);
    EXPECT_TRUE(CurrentMapEngineFacts().helperPresent);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", disable);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    if (disable.isNull())
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (flags.isNull())
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

// As root with the engine's sandbox on, switching the map on must not end the program:
// the panel says why there is no map and the store works on.
class MapAsRootTest : public OrderFormEndToEnd {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "runs as root only";
        disable_ = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        OrderFormEndToEnd::SetUp();
    }
    void TearDown() override {
        // Skipped (not root): neither the sim nor the window was started.
        if (::geteuid() != 0)
            return;
        OrderFormEndToEnd::TearDown();
        if (!disable_.isNull())
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", disable_);
    }
    void beforeLogin() override {
        QSqlQuery q(session->tables().database());
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Setup WHERE key1 = 'myinfo' AND key2 = 'mainform'")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Setup (key1, key2, value1, value2, value3, value4, value5, "
                                          "value6) VALUES ('myinfo', 'mainform', '0', '1', '0', '0', '0', '1')")));
    }
    QByteArray disable_;
};

TEST_F(MapAsRootTest, TheMapPanelSaysWhyAndTheProgramGoesOn) {
    WebEngineMapView *view = WindowEngineView(w());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->browser(), nullptr);
    EXPECT_TRUE(view->problemText().contains(QStringLiteral("root"))) << view->problemText().toStdString();
    auto *note = view->findChild<QLabel *>(QStringLiteral("lbl_map_problem"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_FALSE(note->accessibleName().isEmpty());
    // The map's buttons and the order form still answer.
    QTest::mouseClick(find<QPushButton>("btn_zoomin"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("btn_maptoaddr"), Qt::LeftButton);
    find("txt_tel1")->setText(QStringLiteral("01012345678"));
    EXPECT_EQ(find("txt_tel1")->text(), QStringLiteral("01012345678"));
    EXPECT_EQ(view->browser(), nullptr);
}

// The page on its own, served from loopback: a script that sends it elsewhere, a link, a
// link to a new window and window.open all leave the view on the map page, and nothing of
// theirs reaches the other server.
class MapPageBoundsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ProbeEngine(&engineStarts_, &whyNot_); }
    void SetUp() override { REQUIRE_MAP_ENGINE(engineStarts_, whyNot_); }
    static inline bool engineStarts_ = false;
    static inline QString whyNot_;
};

TEST_F(MapPageBoundsTest, ScriptsAndLinksCannotTakeThePageAwayOrOpenWindows) {
    LoopbackHttpServer mapServer;
    LoopbackHttpServer away;
    away.setReply({200, "<title>away</title>", "text/html"});
    const QString elsewhere = QStringLiteral("http://%1").arg(away.hostPort());
    const QByteArray page = QStringLiteral("<html><head><title>map</title></head><body>"
                                           "<a id=\"link\" href=\"%1/link\">away</a>"
                                           "<a id=\"blank\" href=\"%1/blank\" target=\"_blank\">new window</a>"
                                           "<iframe id=\"frame\" src=\"about:blank\"></iframe>"
                                           "<script>"
                                           "function leave() {"
                                           "  var w = window.open('%1/popup');"
                                           "  document.getElementById('link').click();"
                                           "  document.getElementById('blank').click();"
                                           "  document.getElementById('frame').src = '%1/frame';"
                                           "  location.href = '%1/script';"
                                           "  document.title = w ? 'opened' : 'tried';"
                                           "}"
                                           "function local() { location.href = 'file:///etc/hostname'; }"
                                           "</script></body></html>")
                                .arg(elsewhere)
                                .toUtf8();
    mapServer.setReply(QStringLiteral("/api/daum/dmap.html"), {200, page, "text/html; charset=utf-8"});
    const QUrl url(QStringLiteral("http://%1/api/daum/dmap.html").arg(mapServer.hostPort()));

    WebEngineMapView view;
    view.resize(400, 300);
    view.show();
    view.load(url);
    ASSERT_TRUE(WaitUntil([&] { return view.pageLoaded(); }, 30000));
    const int windowsBefore = QApplication::topLevelWidgets().size();

    EXPECT_EQ(Evaluate(view, QStringLiteral("leave(); document.title")).toString(), QStringLiteral("tried"));
    Evaluate(view, QStringLiteral("local(); 1"));
    // Whatever was going to leave has had its time to reach the other server.
    EXPECT_FALSE(WaitUntil([&] { return !away.requests().isEmpty(); }, 3000))
        << away.requests().value(0).path.toStdString();
    EXPECT_EQ(view.browser()->url(), url);
    EXPECT_TRUE(view.pageLoaded()); // a refused navigation leaves the page as loaded
    EXPECT_EQ(Evaluate(view, QStringLiteral("document.title")).toString(), QStringLiteral("tried")); // the same page
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
}

} // namespace
