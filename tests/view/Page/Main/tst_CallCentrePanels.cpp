// The call-centre panels over their real back-end objects against the simulated platform on
// loopback (HTTPS, its authority handed to each client): the after-call card with its keys,
// focus and Save rule, the pre-dial card filling in and reporting its first paint, and the
// statistics strip showing the platform's figures. Renders go with the others.
#include "app/App.h"
#include "app/AppConsoleAdapter.h"
#include "core/supervisor/ConsoleSupervisionProvider.h"
#include "core/supervisor/SupervisorCore.h"
#include "platform/AgentModeClient.h"
#include "platform/PhoneRoleClient.h"
#include "platform/SecretStore.h"
#include "core/agent/AgentStatsCore.h"
#include "core/agent/HttpAgentStatsSource.h"
#include "core/outcome/AfterCallOutcomeCore.h"
#include "core/outcome/HttpOutcomeSender.h"
#include "core/outcome/OutcomeQueue.h"
#include "core/predial/HttpPreDialFetcher.h"
#include "core/predial/PreDialCore.h"
#include "sim/PlatformSim.h"
#include "tests/support/CrossThreadSpy.h"
#include "tests/support/SceneFrames.h"
#include "tool/predial/PreDialContext.h"

#include <QHash>
#include <QJsonArray>
#include <QSslConfiguration>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimeZone>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The window the panels stand in: a host item that records the keys the panel lets through.
const char kHost[] = R"qml(
import QtQuick
import Tavrel
Item {
    id: host
    property var passed: []
    width: 900
    height: 800
    Keys.onPressed: event => { host.passed = host.passed.concat([event.key]); event.accepted = true }
}
)qml";
const char kWallboard[] = R"qml(
import QtQuick
import Tavrel
SupervisorPage {
    width: 900
    height: 640
    accentColor: "#C7F542"
    surfaceColor: "#000000"
    textColor: "#FFFFFF"
    mutedTextColor: "#A0A0A0"
    borderColor: "#2A2A2A"
    errorColor: "#E53935"
    titleFont: Qt.font({ family: "Geist", pixelSize: 20, weight: Font.DemiBold })
    bodyFont: Qt.font({ family: "Geist", pixelSize: 14 })
    monoFont: Qt.font({ family: "Geist Mono", pixelSize: 14 })
}
)qml";

// The line secrets of the role proof, in memory: the keychain is not what is tested here.
class MemorySecretStore : public quillet::platform::SecretStore {
public:
    QHash<QString, QByteArray> entries;

    void read(const QString &key, Callback callback) override {
        quillet::platform::SecretResult result;
        result.ok = entries.contains(key);
        result.notFound = !result.ok;
        result.data = entries.value(key);
        QTimer::singleShot(0, [callback, result] { callback(result); });
    }
    void write(const QString &key, const QByteArray &data, Callback callback) override {
        entries.insert(key, data);
        QTimer::singleShot(0, [callback] { callback({true, false, {}, {}}); });
    }
    void remove(const QString &key, Callback callback) override {
        entries.remove(key);
        QTimer::singleShot(0, [callback] { callback({true, false, {}, {}}); });
    }
};
} // namespace

class TestCallCentrePanels : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    QTemporaryDir m_dir;
    QByteArray m_token;
    std::unique_ptr<HttpOutcomeSender> m_sender;
    std::unique_ptr<OutcomeQueue> m_queue;
    std::unique_ptr<AfterCallOutcomeCore> m_form;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_host = nullptr;
    QQuickItem *m_panel = nullptr;
    int m_calls = 0;

    QQuickItem *make(const QString &type, QObject *core, const char *coreProperty = "core") {
        QQmlComponent component(m_engine.get());
        component.setData(u"import QtQuick\nimport Tavrel\n%1 { width: 380 }\n"_s.arg(type).toUtf8(), QUrl(u"qrc:/test/%1.qml"_s.arg(type)));
        QObject *made = component.createWithInitialProperties({{QString::fromLatin1(coreProperty), QVariant::fromValue(core)}});
        if (!made) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        auto *item = qobject_cast<QQuickItem *>(made);
        item->setParentItem(m_host);
        item->setParent(m_host);
        return item;
    }
    // Through the visual tree: a repeater's rows are the layout's items, not its QObject children.
    static QQuickItem *findItem(QQuickItem *item, const QString &name) {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findItem(child, name))
                return found;
        return nullptr;
    }
    QQuickItem *child(const QString &name) const { return findItem(m_panel, name); }
    void click(QQuickItem *item) {
        QVERIFY(item);
        QVERIFY(item->isVisible());
        // Where the item is drawn: a layout places new rows in the polish before the next frame.
        QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    void render(const QString &name) {
        QTRY_VERIFY(m_window->isExposed());
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        const QString folder = QStringLiteral(RURU_RENDER_DIR);
        QDir().mkpath(folder);
        QVERIFY(image.save(folder + u"/CallCentre_"_s + name + u".png"_s));
    }
    // QTest types into widgets only; a window gets one key per character.
    void typeText(const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(m_window.get(), c.toLatin1());
    }
    // RoleCpp of this engine shows a supervisor's features, as the role cache would at start.
    void showListenOnRoleCpp() {
        const int typeId = qmlTypeId("RoleCpp", 1, 0, "RoleCpp");
        auto *roleCpp = qobject_cast<quillet::platform::PhoneRoleClient *>(m_engine->singletonInstance<QObject *>(typeId));
        QVERIFY(roleCpp);
        roleCpp->setCacheDirectory(m_dir.path());
        QFile file(roleCpp->cacheFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"role":"supervisor","features":{"listen":true,"whisper":true,"barge":true}})");
        file.close();
        roleCpp->loadCachedRole();
        QVERIFY(roleCpp->features()->listen());
    }
    QVariantList passedKeys() const { return m_host->property("passed").toList(); }
    void clearPassed() { m_host->setProperty("passed", QVariantList()); }

    // Ends a manual call whose context the platform holds and waits for the card.
    void openForm() {
        const QString callId = u"call-%1"_s.arg(++m_calls);
        m_form->onCallEnded(callId, true);
        QTRY_VERIFY_WITH_TIMEOUT(m_form->visible(), 20000);
        QTRY_VERIFY(m_panel->hasActiveFocus());
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        const QByteArray token = m_token;
        m_sender = std::make_unique<HttpOutcomeSender>(m_platform.httpsUrl(), [token] { return token; },
                                                       HttpOutcomeSender::Options{m_platform.caCertificates(), 20000});
        m_queue = std::make_unique<OutcomeQueue>(m_sender.get(), m_dir.filePath(u"pending.json"_s));
        m_form = std::make_unique<AfterCallOutcomeCore>(m_sender.get(), m_queue.get());

        App::initCppInterfaces();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        App::initQmlEngine(m_engine.get());
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(900, 800);
        m_window->setColor(Qt::black);
        QQmlComponent host(m_engine.get());
        host.setData(kHost, QUrl(u"qrc:/test/Host.qml"_s));
        m_host = qobject_cast<QQuickItem *>(host.create());
        QVERIFY2(m_host, qPrintable(host.errorString()));
        m_host->setParentItem(m_window->contentItem());
        m_window->show();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_panel = make(u"AfterCallPanel"_s, m_form.get());
        QVERIFY(m_panel);
        m_panel->setPosition({496, 24});
    }
    void cleanupTestCase() {
        delete m_host;
        m_host = nullptr;
        // The pictures the panels showed leave Qt's cache while the window still draws.
        QVERIFY(SceneFrames::dropCachedPictures(m_window.get()));
        m_window.reset();
        m_engine.reset();
        m_form.reset();
        m_queue.reset();
        m_sender.reset();
        m_platform.stop();
    }
    void init() {
        // Every case starts with the platform's five outcomes in New York.
        QJsonArray outcomes;
        for (const auto &[id, label] : {std::pair{"sale", "Sale"}, {"callback", "Call back later"}, {"no-answer", "No answer"},
                                        {"not-interested", "Not interested"}, {"wrong-number", "Wrong number"}})
            outcomes.append(QJsonObject{{u"id"_s, QString::fromLatin1(id)}, {u"label"_s, QString::fromLatin1(label)}});
        m_platform.world().outcomes = outcomes;
        m_platform.world().destinationTimeZone = u"America/New_York"_s;
        m_form->dismiss();
        clearPassed();
    }

    // Keys on the card: digits pick within the list and travel on beyond it, the picked digit
    // again is still handled, Esc closes, Return and Enter save, with Control too.
    void afterCallKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("selected");   // after the key; the card had 2 picked before
        QTest::addColumn<bool>("passedOn");  // the key reached the host
        QTest::addColumn<bool>("visible");   // the card after the key
        QTest::addColumn<int>("queued");     // outcomes handed to the queue by the key
        QTest::newRow("digit 4") << int(Qt::Key_4) << 0 << 3 << false << true << 0;
        QTest::newRow("same digit again") << int(Qt::Key_2) << 0 << 1 << false << true << 0;
        QTest::newRow("digit beyond the list") << int(Qt::Key_7) << 0 << 1 << true << true << 0;
        QTest::newRow("digit 9") << int(Qt::Key_9) << 0 << 1 << true << true << 0;
        QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << 4 << false << true << 0;
        QTest::newRow("a letter") << int(Qt::Key_A) << 0 << 1 << true << true << 0;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << -1 << false << false << 0;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << -1 << false << false << 1;
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << -1 << false << false << 1;
        // Enter saves a form that may be saved, as Save does; Shift+Return is no save.
        QTest::newRow("Return alone") << int(Qt::Key_Return) << 0 << -1 << false << false << 1;
        QTest::newRow("Enter alone") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << -1 << false << false << 1;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 1 << true << true << 0;
    }
    void afterCallKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, selected);
        QFETCH(bool, passedOn);
        QFETCH(bool, visible);
        QFETCH(int, queued);
        openForm();
        QTest::keyClick(m_window.get(), Qt::Key_2);
        QCOMPARE(m_form->selectedIndex(), 1);
        QVERIFY(passedKeys().isEmpty());
        QSignalSpy saved(m_form.get(), &AfterCallOutcomeCore::saved);
        QTest::keyClick(m_window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_form->visible(), visible);
        if (visible)
            QCOMPARE(m_form->selectedIndex(), selected);
        QCOMPARE(passedKeys().contains(key), passedOn);
        QCOMPARE(saved.size(), queued);
        QCOMPARE(m_panel->isVisible(), visible);
        if (queued)
            QTRY_VERIFY_WITH_TIMEOUT(m_platform.world().call(saved.at(0).at(0).toString()).outcome.has_value(), 20000);
    }

    // Typing in each field: digits go into the field and pick nothing; Esc in a field closes the
    // card; Shift+Return in the notes adds a line, Return saves, with the notes trimmed.
    void afterCallFields() {
        openForm();
        QQuickItem *notes = child(u"afterCallNotes"_s);
        click(notes);
        QTRY_VERIFY(notes->hasActiveFocus());
        typeText(u"  rang 3 times  "_s);
        QCOMPARE(m_form->notes(), u"  rang 3 times  "_s);
        QCOMPARE(m_form->selectedIndex(), -1);
        // Clicking a row picks it and leaves the keyboard in the notes.
        click(child(u"afterCallOutcome2"_s));
        QCOMPARE(m_form->selectedIndex(), 1);
        QVERIFY(notes->hasActiveFocus());
        QTest::keyClick(m_window.get(), Qt::Key_4);
        QCOMPARE(m_form->selectedIndex(), 1);
        QCOMPARE(m_form->notes(), u"  rang 3 times  4"_s);
        QSignalSpy saved(m_form.get(), &AfterCallOutcomeCore::saved);
        QTest::keyClick(m_window.get(), Qt::Key_Return, Qt::ShiftModifier);
        typeText(u"busy"_s);
        QCOMPARE(m_form->notes(), u"  rang 3 times  4\nbusy"_s);
        QCOMPARE(saved.size(), 0);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QCOMPARE(saved.size(), 1);
        const QString callId = saved.at(0).at(0).toString();
        QTRY_VERIFY_WITH_TIMEOUT(m_platform.world().call(callId).outcome.has_value(), 20000);
        QCOMPARE(m_platform.world().call(callId).outcome->value(u"notes"_s).toString(), u"rang 3 times  4\nbusy"_s);
        QCOMPARE(m_platform.world().call(callId).outcome->value(u"outcomeId"_s).toString(), u"callback"_s);
        // The next form starts empty, the field too (no write-back of the cleared text).
        openForm();
        QCOMPARE(child(u"afterCallNotes"_s)->property("text").toString(), QString());
        for (const QString &field : {u"afterCallNotes"_s, u"afterCallDate"_s}) {
            if (field == u"afterCallDate"_s) {
                click(child(u"afterCallCallbackSwitch"_s));
                QVERIFY(m_form->callbackEnabled());
            }
            click(child(field));
            QTRY_VERIFY(child(field)->hasActiveFocus());
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
            QVERIFY2(!m_form->visible(), qPrintable(field));
            if (field == u"afterCallNotes"_s)
                openForm();
        }
    }

    // Save follows the core's rule on what is typed: a date that is a calendar date, a time as
    // HH:mm, and a local time in the destination zone (a daylight-saving gap resolves).
    void afterCallSaveRule_data() {
        QTest::addColumn<bool>("callback");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no callback") << false << QString() << QString() << true;
        QTest::newRow("callback, nothing typed") << true << QString() << QString() << false;
        QTest::newRow("valid") << true << u"2026-07-04"_s << u"17:15"_s << true;
        QTest::newRow("past date") << true << u"2020-01-02"_s << u"09:00"_s << true;
        QTest::newRow("30 February") << true << u"2026-02-30"_s << u"10:00"_s << false;
        QTest::newRow("25 hours") << true << u"2026-07-04"_s << u"25:00"_s << false;
        QTest::newRow("no separator") << true << u"20260704"_s << u"17:15"_s << false;
        QTest::newRow("daylight-saving gap") << true << u"2026-03-08"_s << u"02:30"_s << true;
    }
    void afterCallSaveRule() {
        QFETCH(bool, callback);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(bool, enabled);
        openForm();
        QQuickItem *save = child(u"afterCallSave"_s);
        QVERIFY(!save->isEnabled());
        click(child(u"afterCallOutcome1"_s));
        QVERIFY(save->isEnabled());
        if (callback) {
            click(child(u"afterCallCallbackSwitch"_s));
            QVERIFY(child(u"afterCallDate"_s)->isVisible());
            click(child(u"afterCallDate"_s));
            typeText(date);
            click(child(u"afterCallTime"_s));
            typeText(time);
            QCOMPARE(m_form->callbackDate(), date);
            QCOMPARE(m_form->callbackTime(), time);
        }
        QCOMPARE(save->isEnabled(), enabled);
        if (callback && enabled)
            QVERIFY(child(u"afterCallZone"_s)->property("text").toString().startsWith(u"Time at the destination: America/New York (UTC-0"_s));
        if (QTest::currentDataTag() == QByteArray("valid"))
            render(u"afterCall_callback"_s);
        // Switched off, the typed values are kept and ignored.
        if (callback) {
            click(child(u"afterCallCallbackSwitch"_s));
            QVERIFY(save->isEnabled());
            QCOMPARE(m_form->callbackDate(), date);
            QVERIFY(!child(u"afterCallDate"_s)->isVisible());
        }
    }

    // The callback switch is drawn in the panel's colours: its knob inside its track, the track
    // in the accent while on and in the control colour while off, so its state reads at a glance.
    void afterCallSwitchLook() {
        openForm();
        QQuickItem *toggle = child(u"afterCallCallbackSwitch"_s);
        QVERIFY(toggle);
        auto *track = toggle->property("indicator").value<QQuickItem *>();
        QVERIFY(track);
        const auto knobInside = [track] {
            const QList<QQuickItem *> parts = track->childItems();
            if (parts.isEmpty())
                return false;
            for (QQuickItem *part : parts) {
                const QRectF at = part->mapRectToItem(track, QRectF(0, 0, part->width(), part->height()));
                if (at.width() >= track->height() || !QRectF(0, 0, track->width(), track->height()).contains(at))
                    return false;
            }
            return true;
        };
        const QColor accent = m_panel->property("accentColor").value<QColor>();
        QCOMPARE(track->property("color").value<QColor>(), m_panel->property("surfaceControlColor").value<QColor>());
        QVERIFY(knobInside());
        click(toggle);
        QTRY_VERIFY(m_form->callbackEnabled());
        QTRY_COMPARE(track->property("color").value<QColor>(), accent);
        QTRY_VERIFY(knobInside());
        render(u"afterCall_switchOn"_s);
        click(toggle);
        QTRY_VERIFY(!m_form->callbackEnabled());
    }

    // Twelve outcomes are all listed; the tenth on are picked by click only. An unknown zone
    // hides the callback switch.
    void afterCallManyOutcomes() {
        QJsonArray outcomes;
        for (int i = 1; i <= 12; ++i)
            outcomes.append(QJsonObject{{u"id"_s, u"o%1"_s.arg(i)}, {u"label"_s, u"<b>Outcome</b> %1"_s.arg(i)}});
        m_platform.world().outcomes = outcomes;
        m_platform.world().destinationTimeZone = u"Mars/Olympus"_s;
        openForm();
        QQuickItem *twelve = child(u"afterCallOutcome12"_s);
        QVERIFY(twelve);
        QTRY_VERIFY(twelve->isVisible());
        QVERIFY(!child(u"afterCallCallbackSwitch"_s)->isVisible());
        QTest::keyClick(m_window.get(), Qt::Key_1);
        QCOMPARE(m_form->selectedIndex(), 0);
        click(child(u"afterCallOutcome11"_s));
        QCOMPARE(m_form->selectedIndex(), 10);
        render(u"afterCall_twelve"_s);
    }

    // The pre-dial card over the real object: loading bars, then the platform's answer; the
    // first paint is reported once per presented number; a failed fetch shows "Unavailable".
    void preDial() {
        const QByteArray token = m_token;
        HttpPreDialFetcher fetcher(m_platform.httpsUrl(), [token] { return token; },
                                   HttpPreDialFetcher::Options{m_platform.caCertificates(), 5000});
        PreDialCore core(nullptr, &fetcher);
        QQuickItem *panel = make(u"PreDialPanel"_s, &core);
        QVERIFY(panel);
        panel->setPosition({24, 24});
        panel->setWidth(360);
        QSignalSpy painted(&core, &PreDialCore::firstPaint);
        QVERIFY(!panel->isVisible());
        QCOMPARE(panel->implicitHeight(), 0.0);
        core.showNumber(u"+12125550101"_s);
        QVERIFY(panel->isVisible());
        auto value = [&](const QString &key) { return findItem(panel, u"preDialValue_"_s + key); };
        QTRY_COMPARE_WITH_TIMEOUT(value(u"lineType"_s)->property("text").toString(), u"Mobile"_s, 10000);
        // The demo's last call was yesterday: none yet today.
        QCOMPARE(value(u"attempts"_s)->property("text").toString(), u"First attempt today"_s);
        QCOMPARE(value(u"bestTime"_s)->property("text").toString(), u"Mornings"_s);
        QCOMPARE(value(u"health"_s)->property("text").toString(), u"Good"_s);
        QVERIFY(value(u"lastCall"_s)->property("text").toString().endsWith(u" \u00B7 Call back later"_s));
        // Yesterday's call reads as yesterday's, whatever day this runs, on the clock of the
        // card's zone (New York), which it names.
        const QDateTime yesterday(QDateTime::currentDateTimeUtc().date().addDays(-1), QTime(15, 0), Qt::UTC);
        QVERIFY(value(u"lastCall"_s)->property("text").toString().startsWith(
            QLocale().toString(yesterday.toTimeZone(QTimeZone("America/New_York")), u"d MMM, HH:mm"_s) + u" New York time"_s));
        QTRY_COMPARE(painted.size(), 1);
        QCOMPARE(painted.at(0).at(1).toString(), u"skeleton"_s);
        render(u"preDial_answer"_s);
        // More frames of the same number report nothing more.
        CrossThreadSpy frames(m_window.get(), &QQuickWindow::frameSwapped);
        for (int i = 0; i < 3; ++i) {
            m_window->update();
            QVERIFY(frames.wait(5000));
        }
        QCOMPARE(painted.size(), 1);
        // A failing platform: the rows turn "Unavailable" with the closing note.
        m_platform.script().next("GET", u"/api/phone/v1/context"_s, sim::SimAnswer::error(503, u"busy"_s));
        core.showNumber(u"+12135550102"_s);
        QTRY_COMPARE_WITH_TIMEOUT(value(u"lineType"_s)->property("text").toString(), u"Unavailable"_s, 10000);
        QVERIFY(findItem(panel, u"preDialUnavailableNote"_s)->isVisible());
        QTRY_COMPARE(painted.size(), 2);
        render(u"preDial_unavailable"_s);
        // The demo's do-not-call number: the banner over its rows, refused as it stands.
        core.showNumber(u"+17135550199"_s);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(panel, u"preDialDncBanner"_s)->isVisible(), 10000);
        QVERIFY(core.refused());
        render(u"preDial_dnc"_s);
        core.showNumber(QString());
        QTRY_VERIFY(!panel->isVisible());
        delete panel;
    }

    // The statistics strip over the real object: dashes until the platform's figures arrive.
    void statistics() {
        const QByteArray token = m_token;
        HttpAgentStatsSource source(m_platform.httpsUrl(), [token] { return token; },
                                    PlatformGetSource::Options{m_platform.caCertificates(), 10000});
        AgentStatsCore::Options options;
        options.refreshIntervalMs = 0;
        AgentStatsCore stats(&source, options);
        // The calls of the cases before moved the platform's figures: the demo's day again.
        for (const QJsonValue &user : sim::PlatformWorld::demoJson().value(u"users"_s).toArray())
            if (user[u"user"_s].toString() == u"agent1"_s)
                m_platform.world().findUser(u"agent1"_s)->stats = user[u"stats"_s].toObject();
        QQuickItem *strip = make(u"AgentStatsStrip"_s, &stats, "stats");
        QVERIFY(strip);
        strip->setPosition({24, 700});
        strip->setWidth(850);
        auto text = [&](const QString &name) { return findItem(strip, name)->property("text").toString(); };
        QCOMPARE(text(u"agentStatsCallsToday"_s), u"\u2014"_s);
        stats.setIdentity(u"agent1@example.org"_s);
        stats.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(text(u"agentStatsCallsToday"_s), u"12"_s, 10000);
        QCOMPARE(text(u"agentStatsConnected"_s), u"9"_s);
        QCOMPARE(text(u"agentStatsConnectRate"_s), u"75%"_s);
        QCOMPARE(text(u"agentStatsTalkTime"_s), u"1h 02m"_s);
        QCOMPARE(text(u"agentStatsStatus"_s), u"Available"_s);
        render(u"statistics"_s);
        // A failed refresh keeps the figures.
        m_platform.script().next("GET", u"/api/phone/v1/me/stats"_s, sim::SimAnswer::error(503, u"busy"_s));
        QSignalSpy refreshing(&stats, &AgentStatsCore::refreshingChanged);
        stats.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!stats.refreshing() && refreshing.size() >= 2, 10000);
        QCOMPARE(text(u"agentStatsCallsToday"_s), u"12"_s);
        delete strip;
    }

    // The wallboard over the real back end and the role client proved against the platform:
    // the unavailable face until the session, then the list face without a request of its own;
    // Refresh brings the team with Listen where the back end allows it; a start whose call
    // cannot be placed shows the back end's text; a reopened page shows the held rows; the
    // session's end switches the face back.
    void wallboard() {
        auto store = std::make_shared<MemorySecretStore>();
        store->entries.insert(u"line-secret/sup1@example.org"_s, "pw:sup1-demo-secret");
        quillet::platform::PhoneRoleClient role(store, m_platform.httpsUrl());
        role.setCacheDirectory(m_dir.path());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_platform.caCertificates());
        role.setSslConfiguration(tls);
        // No call can be placed here: the dial function answers without a port.
        auto *provider = new ConsoleSupervisionProvider(
            std::make_shared<AppConsoleAdapter>(QPointer<quillet::platform::PhoneRoleClient>(&role)),
            [](const QString &, std::function<void(SupervisorDtmfPort *)> done) {
                QTimer::singleShot(0, [done] { done(nullptr); });
            });
        SupervisorCore core(provider);
        using quillet::platform::PhoneRoleClient;
        connect(&role, &PhoneRoleClient::agentsReady, provider, &ConsoleSupervisionProvider::agentsArrived);
        connect(&role, &PhoneRoleClient::agentsFailed, provider, &ConsoleSupervisionProvider::agentsRefused);
        connect(&role, &PhoneRoleClient::supervisionTarget, provider, &ConsoleSupervisionProvider::spyTargetArrived);
        connect(&role, &PhoneRoleClient::supervisionFailed, provider, &ConsoleSupervisionProvider::supervisionRefused);
        connect(&role, &PhoneRoleClient::sessionChanged, &core, [&core] { core.notifyConfigurationChanged(); });
        // The page's Listen buttons follow RoleCpp's listen feature: a supervisor's.
        showListenOnRoleCpp();

        const int agentRequests = int(m_platform.requestsTo(u"/api/phone/agents"_s).size());
        auto open = [&]() -> QQuickItem * {
            QQmlComponent component(m_engine.get());
            component.setData(kWallboard, QUrl(u"qrc:/test/Wallboard.qml"_s));
            auto *page = qobject_cast<QQuickItem *>(
                component.createWithInitialProperties({{u"supervisor"_s, QVariant::fromValue(&core)}}));
            if (!page)
                qWarning().noquote() << component.errorString();
            else
                page->setParentItem(m_host);
            return page;
        };
        auto shown = [](QQuickItem *page, const QString &name) {
            QQuickItem *item = findItem(page, name);
            return item && item->isVisible();
        };
        auto text = [](QQuickItem *page, const QString &name) {
            QQuickItem *item = findItem(page, name);
            return item ? item->property("text").toString() : QString();
        };
        std::unique_ptr<QQuickItem> page(open());
        QVERIFY(page);
        QVERIFY(shown(page.get(), u"supervisorUnavailable"_s));
        QVERIFY(!shown(page.get(), u"supervisorRefresh"_s));
        render(u"wallboard_unavailable"_s);

        role.detectRole(u"sup1"_s, u"line-secret/sup1@example.org"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!role.sessionToken().isEmpty(), 20000);
        QTRY_VERIFY(shown(page.get(), u"supervisorListCard"_s));
        QVERIFY(!shown(page.get(), u"supervisorUnavailable"_s));
        QCOMPARE(text(page.get(), u"supervisorStatus"_s), u"No agents to show."_s);
        QCOMPARE(int(m_platform.requestsTo(u"/api/phone/agents"_s).size()), agentRequests);

        // Both agents' phones are about (the platform reports a silent one as offline).
        m_platform.sessionTokenFor(u"agent1"_s);
        m_platform.sessionTokenFor(u"agent2"_s);
        click(findItem(page.get(), u"supervisorRefresh"_s));
        QTRY_VERIFY_WITH_TIMEOUT(core.count() > 0, 20000);
        QTRY_VERIFY(!shown(page.get(), u"supervisorStatus"_s));
        QString listenable;
        QString refused;
        for (int row = 0; row < core.count(); ++row) {
            const QModelIndex index = core.index(row);
            const QString id = index.data(SupervisorCore::AgentIdRole).toString();
            QTRY_VERIFY(findItem(page.get(), u"supervisorListen_"_s + id));
            const bool can = index.data(SupervisorCore::CanListenRole).toBool();
            QCOMPARE(findItem(page.get(), u"supervisorListen_"_s + id)->isEnabled(), can);
            (can ? listenable : refused) = id;
        }
        QVERIFY2(!listenable.isEmpty() && !refused.isEmpty(), "the demo team has an agent of each kind");
        // The console reports the team's states as codes; the chips read them as words.
        const auto chip = [&](const QString &agentId) {
            return text(findItem(page.get(), u"supervisorRow_"_s + agentId), u"supervisorChipText"_s);
        };
        QCOMPARE(chip(u"agent1"_s), u"Available"_s);
        QCOMPARE(chip(u"agent2"_s), u"Wrap-up"_s);
        render(u"wallboard_team"_s);

        click(findItem(page.get(), u"supervisorListen_"_s + listenable));
        QTRY_COMPARE_WITH_TIMEOUT(text(page.get(), u"supervisorError"_s),
                                  u"Supervision could not be started; the call was not set up."_s, 20000);
        QVERIFY(shown(page.get(), u"supervisorError"_s));
        QCOMPARE(m_platform.requestsTo(u"/api/phone/supervision"_s).size(), 1);
        QTRY_VERIFY(findItem(page.get(), u"supervisorListen_"_s + listenable)->isEnabled());

        // A new page: the held rows at once, loading until the new list.
        page.reset();
        page.reset(open());
        QVERIFY(page);
        QCOMPARE(text(page.get(), u"supervisorStatus"_s), u"Loading agents\u2026"_s);
        QVERIFY(findItem(page.get(), u"supervisorAgents"_s)->property("count").toInt() == core.count());
        QTRY_VERIFY_WITH_TIMEOUT(!core.loading(), 20000);
        QCOMPARE(text(page.get(), u"supervisorError"_s), QString());

        role.endSession();
        QTRY_VERIFY(shown(page.get(), u"supervisorUnavailable"_s));
        page.reset();
    }

    // A save the queue cannot keep on disk leaves the card open with what was typed and says
    // why, in plain text; nothing reaches the platform.
    void afterCallSaveRefused() {
        // The queue's folder would lie under a plain file: no writer, root included, gets there.
        QFile blocker(m_dir.filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        OutcomeQueue queue(m_sender.get(), m_dir.filePath(u"blocker/outcomes/pending.json"_s));
        AfterCallOutcomeCore form(m_sender.get(), &queue);
        QQuickItem *panel = make(u"AfterCallPanel"_s, &form);
        QVERIFY(panel);
        panel->setPosition({24, 24});
        form.onCallEnded(u"call-refused"_s, true);
        QTRY_VERIFY_WITH_TIMEOUT(form.visible(), 20000);
        QTRY_VERIFY(panel->hasActiveFocus());
        QTest::keyClick(m_window.get(), Qt::Key_1);
        QTest::keyClick(m_window.get(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(form.visible());
        QVERIFY(panel->isVisible());
        QQuickItem *error = findItem(panel, u"afterCallSaveError"_s);
        QVERIFY(error->isVisible());
        QVERIFY(!error->property("text").toString().isEmpty());
        QCOMPARE(form.selectedIndex(), 0);
        QVERIFY(!m_platform.world().call(u"call-refused"_s).outcome.has_value());
        render(u"afterCall_saveRefused"_s);
        form.dismiss();
        delete panel;
    }

    // The agent-mode panel over the real client against the platform's local contract: it
    // starts the client for its call, shows the call's script, sends a tag and shows the saved
    // one, and stops the client when it goes.
    void agentMode() {
        quillet::platform::AgentModeClient client(m_platform.httpsUrl());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_platform.caCertificates());
        client.setSslConfiguration(tls);
        client.setBearerToken(m_token);
        m_platform.world().call(u"call-am"_s).script = u"Ask for the <b>order</b> number."_s;
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Tavrel\nAgentModePanel { width: 393; availableHeight: 640 }\n",
                          QUrl(u"qrc:/test/AgentMode.qml"_s));
        auto *panel = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{u"client"_s, QVariant::fromValue(&client)}, {u"callId"_s, u"call-am"_s}}));
        QVERIFY2(panel, qPrintable(component.errorString()));
        panel->setParentItem(m_host);
        QCOMPARE(client.callId(), u"call-am"_s);
        QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);
        QQuickItem *script = findItem(panel, u"scriptText"_s);
        QTRY_COMPARE(script->property("text").toString(), u"Ask for the <b>order</b> number."_s);
        QCOMPARE(script->property("textFormat").toInt(), 0 /* Text.PlainText */);
        QVERIFY(!findItem(panel, u"sessionState"_s)->isVisible());
        QQuickItem *redeposit = findItem(panel, u"redepositButton"_s);
        QTRY_VERIFY(redeposit->isEnabled());
        click(redeposit);
        QTRY_COMPARE_WITH_TIMEOUT(findItem(panel, u"confirmedTag"_s)->property("text").toString(),
                                  u"Saved tag: Redeposit"_s, 20000);
        QCOMPARE(m_platform.world().call(u"call-am"_s).tag, u"redeposit"_s);
        render(u"agentMode"_s);
        delete panel;
        QCOMPARE(client.callId(), QString());
    }
};

QTEST_MAIN(TestCallCentrePanels)
#include "tst_CallCentrePanels.moc"
