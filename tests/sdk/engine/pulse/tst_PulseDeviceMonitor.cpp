// Audio devices from the sound server the test harness runs (PulseAudio with null sinks and
// sources): the list with the server's defaults first, hot-plug by loading and unloading a
// null sink with pactl, and a core without any sound server.
#include "sdk/AudioDevice.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/Factory.h"
#include "sdk/LoggingService.h"
#include "sdk/media/MediaFactory.h"
#include "tests/support/RealEngineConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <mutex>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {
// One object listens to both the logging service and the core, so a test reads log lines and list
// updates from a single place. init() makes a new one for each test, which starts its counts at
// zero.
class Journal : public CoreListener, public LoggingServiceListener {
public:
    void onLogMessageWritten(const std::shared_ptr<LoggingService> &, const std::string &, LogLevel,
                             const std::string &message) override {
        // Taken here and in linesContaining(), so a line can arrive from another thread while the
        // log is being counted.
        std::lock_guard lock(mutex);
        log.push_back(message);
    }
    void onAudioDevicesListUpdated(const std::shared_ptr<Core> &) override { ++listUpdates; }
    // Counts lines, not occurrences: a line holding the text twice adds one. The match is a
    // case-sensitive substring search.
    int linesContaining(const std::string &text) {
        std::lock_guard lock(mutex);
        return int(std::count_if(log.begin(), log.end(), [&](const std::string &l) { return l.find(text) != std::string::npos; }));
    }
    std::mutex mutex;
    std::vector<std::string> log;
    int listUpdates = 0;
};

// pactl, the sound server's own command-line client.
QByteArray pactl(const QStringList &arguments, bool *ok = nullptr) {
    // Blocks until the client exits and returns only its standard output. When it cannot be
    // started, crashes or exits with a nonzero code, ok becomes false; a caller that passes no ok
    // has just the output to judge by.
    QProcess process;
    process.start(u"pactl"_s, arguments);
    // -1 waits without a time limit. The exit code means something only after a normal exit, hence
    // the order of the checks.
    const bool done = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (ok)
        *ok = done;
    return process.readAllStandardOutput();
}

// name -> description of the server's sinks or sources ("sinks", "sources").
QMap<QString, QString> serverDevices(const QString &kind) {
    // Keyed by name because pactl reports the defaults by name, while the core's ids are built
    // from the description. If pactl fails, its empty output parses to an empty array and the map
    // is empty.
    QMap<QString, QString> out;
    const auto list = QJsonDocument::fromJson(pactl({u"-f"_s, u"json"_s, u"list"_s, kind})).array();
    for (const auto &entry : list) {
        const auto object = entry.toObject();
        // A sink's monitor records what the sink plays: not a capture device.
        if (kind == u"sources"_s && object.value(u"name"_s).toString().endsWith(u".monitor"_s))
            continue;
        out.insert(object.value(u"name"_s).toString(), object.value(u"description"_s).toString());
    }
    return out;
}

// Keeps the core's own order. A device with both capabilities would appear in the playback and in
// the capture list.
QStringList deviceIds(const std::shared_ptr<Core> &core, AudioDevice::Capabilities capability) {
    QStringList out;
    for (const auto &device : core->getExtendedAudioDevices())
        if (device->hasCapability(capability))
            out << QString::fromStdString(device->getId());
    return out;
}
} // namespace

class TestPulseDeviceMonitor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsServerDevicesDefaultsFirst();
    void hotPlugOfANullSink();
    void withoutSoundServer();

private:
    std::shared_ptr<Core> makeCore();
    std::shared_ptr<Journal> m_journal;
    std::shared_ptr<Core> m_core;
};

// A failure here makes Qt Test skip the test functions, so a missing server is reported once
// instead of in each of them.
void TestPulseDeviceMonitor::initTestCase() {
    bool ok = false;
    pactl({u"info"_s}, &ok);
    QVERIFY2(ok, "the test harness runs a sound server (scripts/test starts PulseAudio)");
}

// The journal is registered before a test makes its core, so lines logged during creation and
// start are counted too.
void TestPulseDeviceMonitor::init() {
    m_journal = std::make_shared<Journal>();
    LoggingService::get()->setLogLevel(LogLevel::Debug);
    LoggingService::get()->addListener(m_journal);
}

// Also runs after a failed test, when m_core may be null. The journal leaves the logging service
// last and so still hears the core stop; left registered, it would go on collecting lines during
// later tests.
void TestPulseDeviceMonitor::cleanup() {
    if (m_core) {
        m_core->stop();
        m_core->iterate();
    }
    m_core.reset();
    LoggingService::get()->removeListener(m_journal);
}

// The listener is added before start() so that it misses no event of the start. Returns null when
// the start fails, which callers check.
std::shared_ptr<Core> TestPulseDeviceMonitor::makeCore() {
    auto core = Factory::get()->createCoreWithConfig(realEngineConfig({}), nullptr);
    core->addListener(m_journal);
    if (core->start() != 0)
        return nullptr;
    return core;
}

void TestPulseDeviceMonitor::listsServerDevicesDefaultsFirst() {
    m_core = makeCore();
    QVERIFY(m_core);
    const auto sinks = serverDevices(u"sinks"_s);
    const auto sources = serverDevices(u"sources"_s);
    QVERIFY(!sinks.isEmpty());
    QVERIFY(!sources.isEmpty());
    const QStringList playback = deviceIds(m_core, AudioDevice::Capabilities::CapabilityPlay);
    const QStringList capture = deviceIds(m_core, AudioDevice::Capabilities::CapabilityRecord);
    // Equal sizes rule out extra devices, and the loops below rule out missing ones.
    QCOMPARE(playback.size(), sinks.size());
    QCOMPARE(capture.size(), sources.size());
    for (const auto &description : sinks)
        QVERIFY2(playback.contains(u"PulseAudio: "_s + description), qPrintable(playback.join(u", "_s)));
    for (const auto &description : sources)
        QVERIFY2(capture.contains(u"PulseAudio: "_s + description), qPrintable(capture.join(u", "_s)));
    // No simulated card is left among them.
    for (const auto &id : playback + capture)
        QVERIFY(!id.startsWith(u"Sim: "_s));
    // The server's defaults are the core's defaults.
    const QString defaultSink = QString::fromUtf8(pactl({u"get-default-sink"_s})).trimmed();
    // pactl ends the name with a newline; untrimmed, it would match no key and value() would give
    // an empty description.
    const QString defaultSource = QString::fromUtf8(pactl({u"get-default-source"_s})).trimmed();
    QCOMPARE(QString::fromStdString(m_core->getDefaultOutputAudioDevice()->getId()),
             u"PulseAudio: "_s + sinks.value(defaultSink));
    QCOMPARE(QString::fromStdString(m_core->getDefaultInputAudioDevice()->getId()),
             u"PulseAudio: "_s + sources.value(defaultSource));
}

// A sink loaded while the core runs makes a reload due (the settings poll for it); the reload
// lists it and reports the new list; unloading it does the same the other way.
void TestPulseDeviceMonitor::hotPlugOfANullSink() {
    m_core = makeCore();
    QVERIFY(m_core);
    auto &cards = m_core->mediaFactory().cardManager();
    QVERIFY(!cards.reloadRequested());
    // The process id keeps runs that share a server apart: with pid 4321 the sink is hotplug_4321
    // and its id "PulseAudio: Hotplug-4321".
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString id = u"PulseAudio: Hotplug-"_s + tag;
    bool ok = false;
    // On success pactl prints the index of the new module, which unload-module needs later.
    const QByteArray module = pactl({u"load-module"_s, u"module-null-sink"_s, u"sink_name=hotplug_"_s + tag,
                                     u"sink_properties=device.description=Hotplug-"_s + tag},
                                    &ok)
                                  .trimmed();
    QVERIFY2(ok, module.constData());
    // A failing check returns from the function early; the guard still removes the sink from the
    // server.
    auto unload = qScopeGuard([&] { pactl({u"unload-module"_s, QString::fromLatin1(module)}); });

    // The comma expression runs the core once per poll, then reads the flag.
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), cards.reloadRequested()), 30000);
    // A reload being due does not change the list yet; only reloadSoundDevices() does.
    QVERIFY(!deviceIds(m_core, AudioDevice::Capabilities::CapabilityPlay).contains(id));
    const int updates = m_journal->listUpdates;
    m_core->reloadSoundDevices();
    m_core->iterate();
    QCOMPARE(m_journal->listUpdates, updates + 1);
    QVERIFY2(deviceIds(m_core, AudioDevice::Capabilities::CapabilityPlay).contains(id),
             qPrintable(deviceIds(m_core, AudioDevice::Capabilities::CapabilityPlay).join(u", "_s)));

    // Dismissed first, so the module is not unloaded a second time on return.
    unload.dismiss();
    pactl({u"unload-module"_s, QString::fromLatin1(module)}, &ok);
    QVERIFY(ok);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), cards.reloadRequested()), 30000);
    m_core->reloadSoundDevices();
    QVERIFY(!deviceIds(m_core, AudioDevice::Capabilities::CapabilityPlay).contains(id));
}

// With no sound server the core says so once, lists no devices and runs on.
void TestPulseDeviceMonitor::withoutSoundServer() {
    // qgetenv() gives an empty value for an unset variable, so the guard below unsets it in that
    // case.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    auto restore = qScopeGuard([&] {
        if (saved.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", saved);
    });
    // The core must be made after the variable is changed, and its start has to succeed even
    // without a server.
    m_core = makeCore();
    QVERIFY(m_core);
    // Several turns give a repeated message the chance to show up in the exact count below.
    for (int i = 0; i < 5; ++i)
        m_core->iterate();
    QVERIFY(m_core->getExtendedAudioDevices().empty());
    QVERIFY(!m_core->getDefaultInputAudioDevice());
    QVERIFY(!m_core->getDefaultOutputAudioDevice());
    QCOMPARE(m_journal->linesContaining("No sound server"), 1);
    QVERIFY(!m_core->mediaFactory().cardManager().reloadRequested());
}

QTEST_GUILESS_MAIN(TestPulseDeviceMonitor)
#include "tst_PulseDeviceMonitor.moc"
