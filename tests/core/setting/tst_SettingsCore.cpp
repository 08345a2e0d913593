/*
 * Drives SettingsCore, the settings mirror living on the GUI thread, against a running core and
 * the SettingsModel on the SDK thread. A value crosses between them by posted jobs: edits wait in
 * the mirror until save(), requests go to the model at once and come back as confirmations, and
 * changes made in the model are followed. The tests therefore act on one thread, then wait with
 * QTRY macros or drain() before they look at the other. Core, model, configuration file and popup
 * window are shared by the whole run, while each test gets a new mirror. Values left by one test
 * are the starting point of the next, so most tests read the current value and write a different
 * one.
 */
#include "core/setting/SettingsCore.h"
#include "tests/support/AppProgram.h"

#include "app/App.h"
#include "model/core/CoreModel.h"
#include "model/logger/LoggerModel.h"
#include "model/setting/SettingsModel.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "tests/support/SdkGate.h"
#include "tests/support/TestSupport.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/paths/Paths.h"

#include <QMetaProperty>
#include <QRegularExpression>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using ModelWrite = std::function<void(SettingsModel &, const QVariant &)>;

// The model-side writes of the wired rows, by mirror property.
const QHash<QString, ModelWrite> &modelWrites() {
    // Keyed by the mirror's property name, so that modelChangeReachesMirror() can pick the write
    // for its row. A row without an entry here gets an empty function and fails at its QVERIFY.
    // The functions touch the model and have to run through inSdk().
    static const QHash<QString, ModelWrite> writes = {
        {u"autoFailover"_s, [](SettingsModel &m, const QVariant &v) { m.setAutoFailover(v.toBool()); }},
        {u"echoCancellationEnabled"_s, [](SettingsModel &m, const QVariant &v) { m.setEchoCancellationEnabled(v.toBool()); }},
        {u"noiseSuppressionEnabled"_s, [](SettingsModel &m, const QVariant &v) { m.setNoiseSuppressionEnabled(v.toBool()); }},
        {u"callForwardToAddress"_s, [](SettingsModel &m, const QVariant &v) { m.setCallForwardToAddress(v.toString()); }},
        {u"hideFps"_s, [](SettingsModel &m, const QVariant &v) { m.setHideFps(v.toBool()); }},
        {u"autoStart"_s, [](SettingsModel &m, const QVariant &v) { m.setAutoStart(v.toBool()); }},
        {u"displayNotificationContent"_s, [](SettingsModel &m, const QVariant &v) { m.setDisplayNotificationContent(v.toBool()); }},
        {u"downloadFolder"_s, [](SettingsModel &m, const QVariant &v) { m.setDownloadFolder(v.toString()); }},
        {u"automaticallyRecordCallsEnabled"_s, [](SettingsModel &m, const QVariant &v) { m.setAutomaticallyRecordCallsEnabled(v.toBool()); }},
        {u"autoAnswerEnabled"_s, [](SettingsModel &m, const QVariant &v) { m.setAutoAnswerEnabled(v.toBool()); }},
        {u"confirmClickToCall"_s, [](SettingsModel &m, const QVariant &v) { m.setConfirmClickToCall(v.toBool()); }},
        {u"keepCallViewInBackground"_s, [](SettingsModel &m, const QVariant &v) { m.setKeepCallViewInBackground(v.toBool()); }},
        {u"lastDialedNumber"_s, [](SettingsModel &m, const QVariant &v) { m.setLastDialedNumber(v.toString()); }},
        {u"createEndToEndEncryptedMeetingsAndGroupCalls"_s, [](SettingsModel &m, const QVariant &v) { m.setCreateEndToEndEncryptedMeetingsAndGroupCalls(v.toBool()); }},
        {u"crashReporterEnabled"_s, [](SettingsModel &m, const QVariant &v) { m.setCrashReporterEnabled(v.toBool()); }},
        {u"logsEnabled"_s, [](SettingsModel &m, const QVariant &v) { m.setLogsEnabled(v.toBool()); }},
        {u"fullLogsEnabled"_s, [](SettingsModel &m, const QVariant &v) { m.setFullLogsEnabled(v.toBool()); }},
        {u"dnd"_s, [](SettingsModel &m, const QVariant &v) { m.enableDnd(v.toBool()); }},
        {u"showPastMeetings"_s, [](SettingsModel &m, const QVariant &v) { m.setShowPastMeetings(v.toBool()); }},
        {u"shortcutCount"_s, [](SettingsModel &m, const QVariant &v) { m.setShortcutCount(v.toInt()); }},
        {u"callToneIndicationsEnabled"_s, [](SettingsModel &m, const QVariant &v) { m.setCallToneIndicationsEnabled(v.toBool()); }},
        {u"conferenceLayout"_s, [](SettingsModel &m, const QVariant &v) { m.setDefaultConferenceLayout(tavrel::Conference::Layout(v.toInt())); }},
    };
    return writes;
}

// The value to write for a property: the opposite of a switch, a new text or number.
QVariant otherValue(const QVariant &current) {
    // true gives false, 3 gives 5 and "blue" gives "blue-changed". Other types fall to the text
    // branch, so a property holding a map needs its own value, as the conference layout gets in
    // modelChangeReachesMirror().
    switch (current.typeId()) {
    case QMetaType::Bool:
        return !current.toBool();
    case QMetaType::Int:
        return current.toInt() + 2;
    default:
        return current.toString() + u"-changed"_s;
    }
}

} // namespace

// Qt Test runs the slots in the order they are declared, with init() and cleanup() around each
// data row. A test that needs a particular model state for its successors puts it back itself.
class TestSettingsCore : public QObject {
    Q_OBJECT

    QSharedPointer<SettingsCore> m_core;
    // Keeps the core running from initTestCase() to cleanupTestCase(); the tests reach the
    // configuration and accounts through it.
    std::shared_ptr<CoreModel> m_coreModel;
    QQmlEngine m_engine;
    // Owned by this class: QQmlComponent::create() hands the object over, and cleanupTestCase()
    // deletes it after App has let go of it.
    QObject *m_window = nullptr;

    std::shared_ptr<SettingsModel> model() const { return SettingsModel::getInstance(); }

    // Runs the callable on the SDK thread and comes back when it is done. The callers depend on
    // that wait: they capture locals by reference and read them on the next line.
    template <typename F>
    void inSdk(F &&callable) {
        App::getInstance()->postModelSync(std::forward<F>(callable));
    }

    // The value is read on the SDK thread and carried back as a QVariant, so a test can compare it
    // on the GUI thread without calling the model from there.
    QVariant modelValue(const std::function<QVariant(SettingsModel &)> &read) {
        QVariant value;
        inSdk([&] { value = read(*model()); });
        return value;
    }

    // Every posted hop has run in both directions.
    void drain() {
        // The first wait lets jobs already queued on the SDK thread finish, and processEvents()
        // delivers their answers here. An answer may post a new job, which the second pair
        // completes. A longer chain of hops needs a QTRY macro instead.
        inSdk([] {});
        QCoreApplication::processEvents();
        inSdk([] {});
        QCoreApplication::processEvents();
    }

    // Lets a test open a second Config on the same file and see what is on disk, not what the
    // running core holds in memory.
    QString configPath() const {
        return Paths::getConfigFilePath(QString(), false);
    }

private slots:
    // The names come before anything else, because Qt derives its settings file and standard
    // folders from them and App::init() may already ask for a path.
    void initTestCase() {
        QCoreApplication::setOrganizationName(u"ruruorg"_s);
        QCoreApplication::setApplicationName(u"rurusettings"_s);
        App::getInstance()->init();
        m_coreModel = CoreModel::create(QString(), App::getTavrelThread());
        bool started = false;
        // Core start and model creation belong on the SDK thread. The result is carried out in a
        // local, since a QVERIFY inside the function would only leave that function and let the
        // setup go on.
        inSdk([&] {
            started = m_coreModel->start();
            SettingsModel::create(m_coreModel->getCore());
        });
        QVERIFY(started);
        QVERIFY(model());

        // The main window's popup function, as the QML main window offers it.
        QQmlComponent component(&m_engine);
        // Stands in for the real window and records each popup as [title, description, isSuccess].
        // A test reads the title of the first one as popups[0][0]; the number of entries tells how
        // many messages the user would have seen.
        component.setData("import QtQml\nQtObject { property var popups: []\n"
                          "function showInformationPopup(title, description, isSuccess) {"
                          " popups = popups.concat([[title, description, isSuccess]]) } }",
                          QUrl());
        m_window = component.create();
        QVERIFY2(m_window, qPrintable(component.errorString()));
        App::getInstance()->setMainWindow(m_window);
    }

    void cleanupTestCase() {
        // Unset before the delete, so App is not left with a pointer to a destroyed window.
        App::getInstance()->setMainWindow(nullptr);
        delete m_window;
        m_coreModel.reset();
        App::getInstance()->clean();
    }

    void init() {
        // The mirror is created on the SDK thread, where it can read the model, yet has to live on
        // the GUI thread to serve the screens and receive queued signals there. The thread
        // comparison below guards that move.
        inSdk([this] { m_core = SettingsCore::create(); });
        QVERIFY(m_core);
        QCOMPARE(m_core->thread(), QThread::currentThread());
        // Emptied for each test and each data row, as the tests count popups from zero.
        m_window->setProperty("popups", QVariantList());
    }

    void cleanup() {
        // The mirror goes first, so that nothing from the clean-up reaches it. The closing drain()
        // then uses up jobs and events the test left behind, before the next mirror is made.
        m_core.reset();
        // A failed test must not leave the configuration unwritable for the next ones.
        inSdk([this] {
            tavrel::TestControl::forceSyncFailure(m_coreModel->getCore()->getConfig(), false);
            tavrel::TestControl::forceReadonly(m_coreModel->getCore()->getConfig(), false);
        });
        drain();
    }

    // Compares a new mirror with the model it was built from. It has to start as saved, or a
    // settings page would offer to save before the user touched anything.
    void constructionReadsTheModel() {
        QVERIFY(m_core->isSaved());
        QCOMPARE(m_core->getThemeMainColor(), modelValue([](SettingsModel &m) { return m.getThemeMainColor(); }).toString());
        QCOMPARE(m_core->getHideFps(), modelValue([](SettingsModel &m) { return m.getHideFps(); }).toBool());
        QCOMPARE(m_core->getMaxAccount(), modelValue([](SettingsModel &m) { return m.getMaxAccount(); }).toInt());
        QCOMPARE(m_core->getConferenceLayouts().size(), 2);
        QCOMPARE(m_core->getMediaEncryptions(),
                 QVariantList{TavrelEnums::toVariant(TavrelEnums::MediaEncryption::Srtp)});
        QCOMPARE(idOf(m_core->getMediaEncryption()), int(TavrelEnums::MediaEncryption::Srtp));
        // No capture graph has been started, so the microphone level has nothing to show.
        QVERIFY(!m_core->getCaptureGraphRunning());
        QCOMPARE(m_core->getMicVolume(), 0.f);
    }

    // Edited properties: a UI write of the current value does nothing; another value is
    // announced, then the mirror becomes unsaved. Nothing reaches the model before save.
    void editedSetterMarksUnsaved_data() {
        // These are the properties whose setter only changes the mirror. A new one of that kind
        // gets its row by adding the name.
        QTest::addColumn<QString>("property");
        for (const char *name : {"privacyMode", "hideMyNumberDefault", "videoEnabled", "echoCancellationEnabled",
                                 "noiseSuppressionEnabled", "showPastMeetings", "autoDownloadReceivedFiles",
                                 "displayNotificationContent", "automaticallyRecordCallsEnabled", "autoAnswerEnabled",
                                 "confirmClickToCall", "keepCallViewInBackground", "autoFailover", "ipv6Enabled",
                                 "hideFps", "logsEnabled", "fullLogsEnabled", "crashReporterEnabled", "hidEnabled",
                                 "callToneIndicationsEnabled", "callForwardToAddress",
                                 "createEndToEndEncryptedMeetingsAndGroupCalls", "videoDevice"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void editedSetterMarksUnsaved() {
        QFETCH(QString, property);
        // Goes through the meta-object, as a QML binding does. An unknown name gives index -1 and
        // an invalid property, so a renamed property fails at the QVERIFY below.
        const QMetaProperty meta = m_core->metaObject()->property(m_core->metaObject()->indexOfProperty(qPrintable(property)));
        QVERIFY(meta.isValid() && meta.isWritable() && meta.hasNotifySignal());
        QSignalSpy notify(m_core.data(), meta.notifySignal());
        QSignalSpy saved(m_core.data(), &SettingsCore::isSavedChanged);
        QVERIFY(notify.isValid() && saved.isValid());

        const QVariant current = meta.read(m_core.data());
        // Writing back what was read has to be silent. Otherwise a control that merely sets its
        // initial value would mark the page as changed.
        QVERIFY(meta.write(m_core.data(), current));
        QCOMPARE(notify.count(), 0);
        QVERIFY(m_core->isSaved());

        QVERIFY(meta.write(m_core.data(), otherValue(current)));
        QCOMPARE(meta.read(m_core.data()), otherValue(current));
        QCOMPARE(notify.count(), 1);
        // One signal, carrying false: the state goes from saved to unsaved a single time.
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toBool(), false);
    }

    // Gathers the setters that do more than store a value: those that refuse, replace, complete or
    // split what they are given.
    void setterRules() {
        QSignalSpy retention(m_core.data(), &SettingsCore::callHistoryRetentionDaysChanged);
        const int days = m_core->getCallHistoryRetentionDays();
        // 14 is no retention period the mirror accepts, so the old value stays without a signal
        // and without an unsaved mark. The next write picks 7 or 30, whichever differs from the
        // current value.
        m_core->setCallHistoryRetentionDays(14);
        QCOMPARE(m_core->getCallHistoryRetentionDays(), days);
        QCOMPARE(retention.count(), 0);
        QVERIFY(m_core->isSaved());
        m_core->setCallHistoryRetentionDays(days == 7 ? 30 : 7);
        QCOMPARE(retention.count(), 1);
        QVERIFY(!m_core->isSaved());

        QSignalSpy encryption(m_core.data(), &SettingsCore::mediaEncryptionChanged);
        // Has to exist before the call, as it collects only what is logged from here on.
        LogCapture logs;
        m_core->setMediaEncryption(TavrelEnums::toVariant(TavrelEnums::MediaEncryption::Zrtp));
        QCOMPARE(logs.count(QtWarningMsg, u"[SettingsCore]: Refusing unsupported media encryption: using SRTP."_s), 1);
        QCOMPARE(idOf(m_core->getMediaEncryption()), int(TavrelEnums::MediaEncryption::Srtp));
        QCOMPARE(encryption.count(), 0); // SRTP was already stored

        const bool mandatory = m_core->getMediaEncryptionMandatory();
        QSignalSpy mandatorySpy(m_core.data(), &SettingsCore::mediaEncryptionMandatoryChanged);
        // Asking for false still ends in true. The signal depends on the start: none if it was
        // mandatory already, one if the write turned it on.
        m_core->setMediaEncryptionMandatory(false);
        QCOMPARE(m_core->getMediaEncryptionMandatory(), true);
        QCOMPARE(mandatorySpy.count(), mandatory ? 0 : 1);

        // A missing closing slash is added, so that a file name can be appended directly.
        m_core->setDownloadFolder(u"/home/u/dl"_s);
        QCOMPARE(m_core->getDownloadFolder(), u"/home/u/dl/"_s);
        // An empty folder means the default one, never the root folder.
        m_core->setDownloadFolder(QString());
        QVERIFY(m_core->getDownloadFolder() != u"/"_s);
        QCOMPARE(m_core->getDownloadFolder(), QDir::cleanPath(Paths::getDownloadDirPath()) + u'/');

        // The path is cut at its last slash into name and folder, and the file need not exist. A
        // text without a slash has nothing to cut, so below "ring.wav" comes back as both name and
        // folder.
        m_core->setRingtone(u"/tmp/x-missing/ring.wav"_s);
        QCOMPARE(m_core->getRingtoneName(), u"ring.wav"_s);
        QCOMPARE(m_core->getRingtoneFolder(), u"/tmp/x-missing"_s);
        m_core->setRingtone(u"ring.wav"_s);
        QCOMPARE(m_core->getRingtoneName(), u"ring.wav"_s);
        QCOMPARE(m_core->getRingtoneFolder(), u"ring.wav"_s);

        QSignalSpy ringers(m_core.data(), &SettingsCore::ringerDevicesChanged);
        QSignalSpy saved(m_core.data(), &SettingsCore::isSavedChanged);
        const QVariantList list{QVariantMap{{u"id"_s, u"a"_s}, {u"display_name"_s, u"A"_s}}};
        m_core->setRingerDevices(list);
        // The same list again on purpose: unlike the edited properties, the device list is
        // announced on each write without comparing it to the old one.
        m_core->setRingerDevices(list);
        QCOMPARE(ringers.count(), 2);
        QCOMPARE(ringers.at(0).at(0).toList(), list);
        QCOMPARE(saved.count(), 0);
    }

    // A UI edit reaches the model and the file through save(); the mirror is saved again.
    void saveWritesModelAndFile() {
        // All three values differ from the current ones. The forward address carries the time in
        // milliseconds, so an entry left in the file by an earlier save cannot pass for this one.
        const bool hideFps = !m_core->getHideFps();
        const QString forward = u"sip:forward-%1@example.org"_s.arg(QDateTime::currentMSecsSinceEpoch());
        const int days = m_core->getCallHistoryRetentionDays() == 1 ? 7 : 1;
        m_core->setHideFps(hideFps);
        m_core->setCallForwardToAddress(forward);
        m_core->setCallHistoryRetentionDays(days);
        QVERIFY(!m_core->isSaved());

        // The spies are set up after the edits, so they count only what the save itself causes.
        QSignalSpy autoStart(m_core.data(), &SettingsCore::autoStartChanged);
        QSignalSpy saved(m_core.data(), &SettingsCore::isSavedChanged);
        QSignalSpy written(m_core.data(), &SettingsCore::saved);
        QVERIFY(written.isValid());
        m_core->save();
        // save() only asks; the mirror turns saved when the answer comes back from the SDK thread.
        // The counts below are read straight after, so those signals must have arrived by then.
        QTRY_VERIFY(m_core->isSaved());
        // The autostart entry follows a stored save, never the request.
        QCOMPARE(autoStart.count(), 1);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(written.count(), 1);

        QCOMPARE(modelValue([](SettingsModel &m) { return m.getHideFps(); }).toBool(), hideFps);
        QCOMPARE(modelValue([](SettingsModel &m) { return m.getCallForwardToAddress(); }).toString(), forward);
        QCOMPARE(modelValue([](SettingsModel &m) { return m.getCallHistoryRetentionDays(); }).toInt(), days);
        // Every edit is on disk once the mirror reports it saved, not only the privacy values
        // (which sync on their own): nothing is lost if the program stops now.
        auto file = tavrel::Factory::get()->createConfig(configPath().toStdString());
        // Switches are stored as 1 or 0. The default of -1 makes a missing key fail in either
        // case.
        QCOMPARE(file->getInt("ui", "hide_fps", -1), hideFps ? 1 : 0);
        QCOMPARE(QString::fromStdString(file->getString("ui", "call_forward_to_address", "")), forward);
        QCOMPARE(m_window->property("popups").toList().size(), 0);
    }

    void saveFailureKeepsUnsavedAndTellsTheUser() {
        std::shared_ptr<tavrel::Config> config;
        inSdk([&] {
            config = m_coreModel->getCore()->getConfig();
            // From here the core can change its configuration in memory but not bring it to disk,
            // which is how an unwritable profile looks to a save.
            tavrel::TestControl::forceSyncFailure(config, true);
        });
        const bool privacy = !m_core->getPrivacyMode();
        m_core->setPrivacyMode(privacy);
        // A failed save is no save: nothing may answer it with "Saved", nor write the autostart entry.
        QSignalSpy written(m_core.data(), &SettingsCore::saved);
        QSignalSpy autoStart(m_core.data(), &SettingsCore::autoStartChanged);
        m_core->save();
        // The popup marks the end of the failed save. Only after it do the zero counts mean
        // anything, as before it no answer could have arrived.
        QTRY_COMPARE(m_window->property("popups").toList().size(), 1);
        QCOMPARE(written.count(), 0);
        QCOMPARE(autoStart.count(), 0);
        const QVariantList popup = m_window->property("popups").toList().at(0).toList();
        QCOMPARE(popup.at(0).toString(), u"Settings could not be saved"_s);
        QCOMPARE(popup.at(1).toString(), u"Check that the profile is writable and try saving again."_s);
        QCOMPARE(popup.at(2).toBool(), false);
        QVERIFY(!m_core->isSaved());
        QCOMPARE(m_core->getPrivacyMode(), privacy); // the user's choice stays

        // The next save tries again.
        inSdk([&] { tavrel::TestControl::forceSyncFailure(config, false); });
        m_core->save();
        QTRY_VERIFY(m_core->isSaved());
        QCOMPARE(modelValue([](SettingsModel &m) { return m.getPrivacyMode(); }).toBool(), privacy);
        QCOMPARE(m_window->property("popups").toList().size(), 1);
    }

    // A crash-report consent that the configuration refuses to store is no saved edit: the save
    // is reported failed, and the mirror shows the consent in effect again.
    void refusedCrashConsentIsNotSaved() {
        std::shared_ptr<tavrel::Config> config;
        inSdk([&] { config = m_coreModel->getCore()->getConfig(); });
        const bool stored = modelValue([](SettingsModel &m) { return m.getCrashReporterEnabled(); }).toBool();
        m_core->setCrashReporterEnabled(!stored);
        // The mirror is edited first and the configuration locked afterwards, so the refusal meets
        // the save and not the edit.
        inSdk([&] { tavrel::TestControl::forceReadonly(config, true); });
        m_core->save();
        QTRY_COMPARE(m_window->property("popups").toList().size(), 1);
        QCOMPARE(m_window->property("popups").toList().at(0).toList().at(0).toString(), u"Settings could not be saved"_s);
        QVERIFY(!m_core->isSaved());
        // Waited for separately, because the mirror's return to the stored consent may arrive
        // after the popup. The mirror stays unsaved all the same, so the user can see that the
        // save did not go through.
        QTRY_COMPARE(m_core->getCrashReporterEnabled(), stored);
        QCOMPARE(modelValue([](SettingsModel &m) { return m.getCrashReporterEnabled(); }).toBool(), stored);
    }

    // A privacy value edited while the save job waits keeps the mirror unsaved, without popup.
    void privacyEditDuringSaveStaysUnsaved() {
        // The value is flipped twice. The save takes the first flip with it, and the second brings
        // the original value back, so the answer speaks of a value the mirror no longer shows.
        m_core->setPrivacyMode(!m_core->getPrivacyMode());
        {
            // Until open() the SDK thread does not get to the save job, so the second edit surely
            // falls between the request and its answer.
            SdkGate gate;
            m_core->save();
            m_core->setPrivacyMode(!m_core->getPrivacyMode());
            gate.open();
        }
        drain();
        QTRY_COMPARE(m_core->isSaved(), false);
        // The mirror is unsaved before the wait as well, so one look would prove little. The
        // further round gives a late answer the chance to turn it saved by mistake.
        drain();
        QVERIFY(!m_core->isSaved());
        QCOMPARE(m_window->property("popups").toList().size(), 0);
    }

    // The last sync of a save fails: the edits are not on disk, so the save is not reported done.
    void saveFailsWhenTheFileCannotBeWritten() {
        std::shared_ptr<tavrel::Config> config;
        inSdk([&] { config = m_coreModel->getCore()->getConfig(); });
        // An edit that is not a privacy value, and so has no sync of its own: it depends on the
        // last one of the save alone.
        m_core->setHideFps(!m_core->getHideFps());
        inSdk([&] { tavrel::TestControl::forceSyncFailure(config, true); });
        m_core->save();
        QTRY_COMPARE(m_window->property("popups").toList().size(), 1);
        QCOMPARE(m_window->property("popups").toList().at(0).toList().at(0).toString(), u"Settings could not be saved"_s);
        QVERIFY(!m_core->isSaved());
        inSdk([&] { tavrel::TestControl::forceSyncFailure(config, false); });
        m_core->save();
        QTRY_VERIFY(m_core->isSaved());
    }

    // Immediate audio requests act on the model at once; the model's confirmation leaves the
    // mirror saved. Devices lower the request-applied flag; gain confirmations never read it.
    void audioImmediateRequests_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("flagAfter");
        // The id and the display name are the same text here. The comparisons below look at the
        // id, as the rest of the map may be filled in by the model.
        const QVariantMap headset{{u"id"_s, u"Sim: Headset"_s}, {u"display_name"_s, u"Sim: Headset"_s}};
        QTest::newRow("capture device") << u"captureDevice"_s << QVariant(headset) << false;
        QTest::newRow("playback device") << u"playbackDevice"_s << QVariant(headset) << false;
        // Both gains are exact in binary, so they come back from float and QVariant unchanged.
        QTest::newRow("capture gain") << u"captureGain"_s << QVariant(0.5f) << true;
        QTest::newRow("playback gain") << u"playbackGain"_s << QVariant(0.25f) << true;
    }
    void audioImmediateRequests() {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(bool, flagAfter);
        const QMetaProperty meta = m_core->metaObject()->property(m_core->metaObject()->indexOfProperty(qPrintable(property)));
        QVERIFY(meta.isValid());
        QSignalSpy notify(m_core.data(), meta.notifySignal());
        QSignalSpy saved(m_core.data(), &SettingsCore::isSavedChanged);
        // Noted before the request, as the end of the test sets these devices again.
        const QVariantMap capture = m_core->getCaptureDevice();
        const QVariantMap playback = m_core->getPlaybackDevice();
        // If the device asked for were already in use, the wait below would end at once without
        // any confirmation.
        if (!property.endsWith(u"Gain"_s))
            QVERIFY(meta.read(m_core.data()).toMap().value(u"id"_s) != value.toMap().value(u"id"_s));

        // The request signals are emitted directly, as a screen would do it. Writing them through
        // the edited setters would only mark the mirror unsaved and leave the model alone.
        if (property == u"captureDevice"_s)
            emit m_core->lSetCaptureDevice(value.toMap());
        else if (property == u"playbackDevice"_s)
            emit m_core->lSetPlaybackDevice(value.toMap());
        else if (property == u"captureGain"_s)
            emit m_core->lSetCaptureGain(value.toFloat());
        else
            emit m_core->lSetPlaybackGain(value.toFloat());

        if (property.endsWith(u"Gain"_s)) {
            QTRY_COMPARE(meta.read(m_core.data()).toFloat(), value.toFloat());
            QCOMPARE(notify.count(), 1);
            QCOMPARE(notify.at(0).at(0).toFloat(), value.toFloat());
        } else {
            // Confirmed by the SDK's own device event, relayed by the core owner.
            QTRY_COMPARE(meta.read(m_core.data()).toMap().value(u"id"_s), value.toMap().value(u"id"_s));
            const QString modelId = modelValue([&](SettingsModel &m) {
                return property == u"captureDevice"_s ? m.getCaptureDevice() : m.getPlaybackDevice();
            }).toMap().value(u"id"_s).toString();
            QCOMPARE(modelId, value.toMap().value(u"id"_s).toString());
        }
        // A confirmation taken for an outside change would mark the mirror as unsaved, perhaps one
        // hop late. All hops are therefore run before the saved state and the flag are read.
        drain();
        QCOMPARE(saved.count(), 0);
        QVERIFY(m_core->isSaved());
        QCOMPARE(m_core->isRequestApplied(), flagAfter);

        // Back to the devices the other tests expect.
        inSdk([&] {
            // Set in the model, as outside changes. The waits below matter for the next row:
            // without them the return to the old device could arrive in the middle of it.
            model()->setCaptureDevice(capture);
            model()->setPlaybackDevice(playback);
        });
        QTRY_COMPARE(m_core->getCaptureDevice().value(u"id"_s), capture.value(u"id"_s));
        QTRY_COMPARE(m_core->getPlaybackDevice().value(u"id"_s), playback.value(u"id"_s));
    }

    // Row 20: a capture device the model cannot set. The mirror shows the device in effect,
    // stays saved, and the user sees the model's text.
    void captureDeviceFailureShowsTheDeviceInEffect() {
        const QVariantMap current = m_core->getCaptureDevice();
        QSignalSpy device(m_core.data(), &SettingsCore::captureDeviceChanged);
        QSignalSpy saved(m_core.data(), &SettingsCore::isSavedChanged);
        // An id that no simulated device has. The model refuses it and keeps the device it was
        // using.
        emit m_core->lSetCaptureDevice(QVariantMap{{u"id"_s, u"Sim: Nowhere"_s}, {u"display_name"_s, u"?"_s}});
        // Only the popup is waited for. The device signal is counted right after, so it must reach
        // the GUI thread no later than the message.
        QTRY_COMPARE(m_window->property("popups").toList().size(), 1);
        const QVariantList popup = m_window->property("popups").toList().at(0).toList();
        QCOMPARE(popup.at(0).toString(), u"Error"_s);
        QCOMPARE(popup.at(1).toString(),
                 u"Cannot set Capture device. The ID cannot be matched with an existant device : Sim: Nowhere"_s);
        QCOMPARE(popup.at(2).toBool(), false);
        // Announced although the id did not change.
        QCOMPARE(device.count(), 1);
        QCOMPARE(device.at(0).at(0).toMap().value(u"id"_s), current.value(u"id"_s));
        QCOMPARE(m_core->getCaptureDevice().value(u"id"_s), current.value(u"id"_s));
        QCOMPARE(saved.count(), 0);
        QVERIFY(m_core->isSaved());
        QVERIFY(!m_core->isRequestApplied());
    }

    // The two log switches and the logs folder come from the model and go back by save.
    void logSwitchesSaveAndReadBack() {
        QCOMPARE(m_core->getLogsFolder(), modelValue([](SettingsModel &m) { return m.getLogsFolder(); }).toString());
        QVERIFY(!m_core->getLogsFolder().isEmpty());
        const bool logs = m_core->getLogsEnabled();
        const bool full = m_core->getFullLogsEnabled();
        QCOMPARE(logs, modelValue([](SettingsModel &m) { return m.getLogsEnabled(); }).toBool());
        QCOMPARE(full, modelValue([](SettingsModel &m) { return m.getFullLogsEnabled(); }).toBool());
        // The mirror holds both inverted switches until save() hands them to the model.
        m_core->setLogsEnabled(!logs);
        m_core->setFullLogsEnabled(!full);
        m_core->save();
        QTRY_VERIFY(m_core->isSaved());
        QCOMPARE(modelValue([](SettingsModel &m) { return m.getLogsEnabled(); }).toBool(), !logs);
        QCOMPARE(modelValue([](SettingsModel &m) { return m.getFullLogsEnabled(); }).toBool(), !full);
        auto file = tavrel::Factory::get()->createConfig(configPath().toStdString());
        // logs is the value before the edit: if logging was on, the file now has to say 0, and
        // otherwise 1.
        QCOMPARE(file->getInt("ui", "logs_enabled", -1), logs ? 0 : 1);
        // The writer keeps working for the tests that follow.
        inSdk([&] {
            // Set to fixed values, not to those found at the start, so later tests have a working
            // log whatever the state was before.
            model()->setLogsEnabled(true);
            model()->setFullLogsEnabled(false);
        });
    }

    void exportLogsToDesktop_data() {
        QTest::addColumn<bool>("desktopExists");
        QTest::newRow("desktop") << true;
        QTest::newRow("no desktop folder") << false;
    }
    void exportLogsToDesktop() {
        QFETCH(bool, desktopExists);
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // Whatever Qt names as the desktop folder is removed with all its content. The test
        // therefore has to run with a home folder of its own.
        QVERIFY(QDir(desktop).removeRecursively());
        if (desktopExists)
            QVERIFY(QDir().mkpath(desktop));
        // Makes sure there is something to export. The check on logFiles() below shows it, so in
        // the row without a desktop folder only the missing folder can make the export fail.
        inSdk([&] {
            model()->setLogsEnabled(true);
            tavrel::TestControl::injectLog("test", tavrel::LogLevel::Message, "a line for the archive");
        });
        QVERIFY(!modelValue([](SettingsModel &) {
                     return CoreModel::getInstance()->getLogger()->logFiles();
                 }).toStringList().isEmpty());

        QSignalSpy finished(m_core.data(), &SettingsCore::logsExportFinished);
        QVERIFY(finished.isValid());
        // The stamp in the file name has whole seconds, so the lower bound is taken a second early
        // and cut to the second. For a start at 10:00:05.700 the bound is 10:00:04.000, and a
        // stamp of 10:00:05 lies within it.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        m_core->exportLogsToDesktop();
        QTRY_COMPARE(finished.count(), 1);
        const QDateTime after = QDateTime::currentDateTime();
        const bool ok = finished.at(0).at(0).toBool();
        const QString path = finished.at(0).at(1).toString();
        // The name is split into folder and stamp: eight digits for the date, a dash and six for
        // the time. The path is reported in this form even if no archive could be written.
        const QRegularExpressionMatch match =
            QRegularExpression(u"^(.*)/RururarEzov-logs-(\\d{8}-\\d{6})\\.zip$"_s).match(path);
        QVERIFY2(match.hasMatch(), qPrintable(path));
        QCOMPARE(match.captured(1), desktop);
        const QDateTime stamp = QDateTime::fromString(match.captured(2), u"yyyyMMdd-HHmmss"_s);
        QVERIFY(stamp.isValid());
        QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
        QCOMPARE(ok, desktopExists);
        // The reported result has to agree with the disk: an archive for success, no leftover file
        // for failure.
        QCOMPARE(QFile::exists(path), desktopExists);
        QFile::remove(path);
    }

    // A log upload's outcome reaches the screens; an upload under way does not.
    void logUploadOutcome_data() {
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("status");
        // The numbers are cast to the SDK's upload state. In these rows 0 stands for under way, 1
        // for delivered and 2 for not delivered.
        QTest::newRow("delivered") << QList<int>{1} << u"https://logs.example.org/abc"_s << true;
        QTest::newRow("not delivered") << QList<int>{2} << u"quota exceeded"_s << false;
        QTest::newRow("under way, then delivered") << QList<int>{0, 1} << u"https://logs.example.org/def"_s << true;
    }
    void logUploadOutcome() {
        QFETCH(QList<int>, states);
        QFETCH(QString, info);
        QFETCH(bool, status);
        QSignalSpy uploaded(m_core.data(), &SettingsCore::logsUploadTerminated);
        QVERIFY(uploaded.isValid());
        inSdk([&] {
            for (int state : states)
                tavrel::TestControl::injectLogCollectionUploadState(
                    m_coreModel->getCore(), tavrel::LogCollectionUploadState(state), info.toStdString());
        });
        // The first wait ends with the first signal; a second one may still be on its way. After
        // drain() the count must still be one, which in the last row shows that state 0 was passed
        // over in silence.
        QTRY_COMPARE(uploaded.count(), 1);
        drain();
        QCOMPARE(uploaded.count(), 1);
        QCOMPARE(uploaded.at(0).at(0).toBool(), status);
        QCOMPARE(uploaded.at(0).at(1).toString(), info);
    }

    // Nothing is uploaded: the answer is "not delivered" with the model's own text.
    void sendLogsReportsNotDelivered() {
        QSignalSpy uploaded(m_core.data(), &SettingsCore::logsUploadTerminated);
        m_core->sendLogs();
        QTRY_COMPARE(uploaded.count(), 1);
        // Makes room for a second answer to the same request, which the repeated count would then
        // reveal.
        drain();
        QCOMPARE(uploaded.count(), 1);
        QCOMPARE(uploaded.at(0).at(0).toBool(), false);
        QCOMPARE(uploaded.at(0).at(1).toString(), u"Encrypted log export is unavailable. View the redacted logs locally."_s);
    }

    void cleanLogsDeletesTheRedactedLogs() {
        // Letters only: the writer masks digit runs as possible numbers.
        const QString marker = u"line-before-cleaning"_s;
        inSdk([&] {
            model()->setLogsEnabled(true);
            tavrel::TestControl::injectLog("test", tavrel::LogLevel::Message, marker.toStdString());
        });
        // Asks the logger on the SDK thread for its text each time, so both looks show the current
        // state and no copy kept from before the cleaning.
        const auto logText = [this] {
            return modelValue([](SettingsModel &) { return CoreModel::getInstance()->getLogger()->getLogText(); })
                .toString();
        };
        QVERIFY(logText().contains(marker));
        m_core->cleanLogs();
        // The cleaning is a posted job without an answer to wait for, so the queue is run through
        // before the text is read again.
        drain();
        QVERIFY(!logText().contains(marker));
    }

    // The test build has no crash-report service: the upload is refused, the message says so,
    // and the GUI thread learns it from the signal, never by waiting.
    void sendDiagnosticsRefusedWithoutReporting() {
        QSignalSpy answered(m_core.data(), &SettingsCore::diagnosticsUploadTerminated);
        QVERIFY(answered.isValid());
        // With the SDK thread held back, a sendDiagnostics() that waited for it would never
        // return. Coming back with no answer yet shows that the request is only posted.
        SdkGate gate;
        m_core->sendDiagnostics();
        QCOMPARE(answered.count(), 0);
        gate.open();
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(answered.at(0).at(0).toBool(), false);
        QCOMPARE(answered.at(0).at(1).toString(),
                 u"Diagnostics were not sent: this build has no crash-report service. Copy the logs to your desktop "
                 u"and email them to support."_s);
    }

    // A new default account decides the account devices (domain and account creator) and,
    // through the model, the effective meetings switch.
    void defaultAccountRule_data() {
        // The account devices need both conditions: the account lies in the default domain and an
        // account creator is set. One of the two is not enough. The meetings switch follows the
        // conference factory alone, whatever the domain.
        QTest::addColumn<bool>("defaultDomain");
        QTest::addColumn<bool>("creator");
        QTest::addColumn<bool>("conferenceFactory");
        QTest::addColumn<bool>("showAccountDevices");
        QTest::newRow("default domain, creator") << true << true << true << true;
        QTest::newRow("default domain, no creator") << true << false << false << false;
        QTest::newRow("other domain, creator") << false << true << true << false;
        QTest::newRow("other domain, no factory") << false << false << false << false;
    }
    void defaultAccountRule() {
        QFETCH(bool, defaultDomain);
        QFETCH(bool, creator);
        QFETCH(bool, conferenceFactory);
        QFETCH(bool, showAccountDevices);
        const QString domain = defaultDomain
                                   ? modelValue([](SettingsModel &m) { return m.getDefaultDomain(); }).toString()
                                   : u"other.example.org"_s;
        QVERIFY(!domain.isEmpty());
        inSdk([&] {
            auto config = m_coreModel->getCore()->getConfig();
            config->setString("account_creator", "url", creator ? "https://create.example.org" : "");
            // Meetings are allowed in the model itself, so that only the account's missing
            // conference factory can turn them off.
            model()->setDisableMeetingsFeature(false);
        });
        // The signal from the line above must have arrived by now. Coming later, it would
        // overwrite the opposite values set next.
        drain();
        // Start from the opposite values, so that only the handlers can bring the expected ones.
        m_core->setShowAccountDevices(!showAccountDevices);
        m_core->setDisableMeetingsFeature(conferenceFactory);

        std::shared_ptr<tavrel::Account> account;
        inSdk([&] {
            auto core = m_coreModel->getCore();
            auto params = core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse("sip:agent@" + domain.toStdString()));
            // An account without this address is what the rows with no factory are about; the
            // address uses the same domain as the identity.
            if (conferenceFactory)
                params->setAudioVideoConferenceFactoryAddress(
                    tavrel::Address::parse("sip:videoconference-factory@" + domain.toStdString()));
            account = core->createAccount(params);
            QCOMPARE(core->addAccount(account), 0);
            // Sets off the default-account change that the handlers listen to. Adding the account
            // alone is not the event under test.
            core->setDefaultAccount(account);
        });
        QTRY_COMPARE(m_core->getShowAccountDevices(), showAccountDevices);
        QTRY_COMPARE(m_core->getDisableMeetingsFeature(), !conferenceFactory);
        QVERIFY(m_core->isSaved());

        // Account, creator address and meetings switch are put back, as the core is shared with
        // the next row and the tests after it.
        inSdk([&] {
            m_coreModel->getCore()->removeAccount(account);
            m_coreModel->getCore()->getConfig()->setString("account_creator", "url", "");
            model()->setDisableMeetingsFeature(true);
        });
        drain();
    }

    // A default account whose parameters are missing has no domain and no conference factory:
    // the change handlers, a new mirror and a reload all turn meetings off and hide the account
    // devices instead of reading through the missing parameters.
    void defaultAccountWithoutParameters() {
        const QString domain = modelValue([](SettingsModel &m) { return m.getDefaultDomain(); }).toString();
        std::shared_ptr<tavrel::Account> account;
        inSdk([&] {
            auto core = m_coreModel->getCore();
            core->getConfig()->setString("account_creator", "url", "https://create.example.org");
            auto params = core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse("sip:agent@" + domain.toStdString()));
            params->setAudioVideoConferenceFactoryAddress(
                tavrel::Address::parse("sip:videoconference-factory@" + domain.toStdString()));
            // The account is only needed for its parameters, so it makes no attempt to register.
            params->enableRegister(false);
            account = core->createAccount(params);
            QCOMPARE(core->addAccount(account), 0);
            core->setDefaultAccount(account);
            model()->setDisableMeetingsFeature(false);
        });
        // The complete account first has to bring meetings on and devices shown. Only then does
        // the later change to the opposite prove that the missing parameters were handled.
        QTRY_VERIFY(!m_core->getDisableMeetingsFeature());
        QTRY_VERIFY(m_core->getShowAccountDevices());

        QSharedPointer<SettingsCore> fresh;
        // All of this is one job on the SDK thread: the parameters are removed, the handler, a new
        // mirror and a reload each meet the gap, and the parameters are put back before anything
        // else can run there.
        inSdk([&] {
            const auto params = account->getParams();
            tavrel::TestControl::forceParams(account, nullptr);
            // Emitted by hand, because the default account is still the same one and the core has
            // no change to report.
            emit m_coreModel->defaultAccountChanged(m_coreModel->getCore(), account);
            fresh = SettingsCore::create();
            m_core->reloadSettings();
            tavrel::TestControl::forceParams(account, params);
        });
        QVERIFY(fresh);
        QTRY_VERIFY(m_core->getDisableMeetingsFeature());
        QTRY_VERIFY(!m_core->getShowAccountDevices());
        QVERIFY(fresh->getDisableMeetingsFeature());
        QVERIFY(!fresh->getShowAccountDevices());

        fresh.reset();
        inSdk([&] {
            m_coreModel->getCore()->removeAccount(account);
            m_coreModel->getCore()->getConfig()->setString("account_creator", "url", "");
            model()->setDisableMeetingsFeature(true);
        });
        drain();
    }

    // Request properties: the write only asks; the model's confirmation updates the mirror,
    // which stays saved.
    void requestPropertyRoundTrip_data() {
        // Unlike the edited properties, writing one of these sends a request to the model at once,
        // with no save in between.
        QTest::addColumn<QString>("property");
        for (const char *name :
             {"disableChatFeature", "hideNotificationCounter", "disableBroadcastFeature", "disableCallForward",
              "hideSettings", "hideAccountSettings", "disableCallRecordings", "assistantHideCreateAccount",
              "assistantDisableQrCode", "assistantHideThirdPartyAccount", "hideSipAddresses", "darkModeAllowed",
              "maxAccount", "assistantGoDirectlyToThirdPartySipAccountLogin", "assistantThirdPartySipAccountDomain",
              "assistantThirdPartySipAccountTransport", "exitOnClose", "syncLdapContacts", "configLocale",
              "themeAboutPictureUrl", "themeMainColor"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void requestPropertyRoundTrip() {
        QFETCH(QString, property);
        const QMetaProperty meta = m_core->metaObject()->property(m_core->metaObject()->indexOfProperty(qPrintable(property)));
        QVERIFY(meta.isValid());
        QSignalSpy notify(m_core.data(), meta.notifySignal());
        QSignalSpy saved(m_core.data(), &SettingsCore::isSavedChanged);
        const QVariant before = meta.read(m_core.data());
        const QVariant wanted = otherValue(before);

        // Holds back the confirmation. Without it the old value read right after the write would
        // not show who changes the mirror, the setter or the model.
        SdkGate gate;
        QVERIFY(meta.write(m_core.data(), wanted));
        QCOMPARE(meta.read(m_core.data()), before); // unchanged until the model confirms
        gate.open();
        QTRY_COMPARE(meta.read(m_core.data()), wanted);
        drain();
        // One change, one signal: the setter must not announce the value in addition to the
        // confirmation. The drain before it brings in a late second signal.
        QCOMPARE(notify.count(), 1);
        QCOMPARE(saved.count(), 0);
        QVERIFY(m_core->isSaved());

        // The model holds it: a fresh mirror reads it back.
        QSharedPointer<SettingsCore> other;
        // The first mirror could show the wanted value on its own account; a new one has nothing
        // but the model to read.
        inSdk([&] { other = SettingsCore::create(); });
        QCOMPARE(other->property(qPrintable(property)), wanted);
    }

    // Model to mirror, over the wired rows: the value arrives; edited properties become
    // unsaved, followed ones do not.
    void modelChangeReachesMirror_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("marks");
        QTest::newRow("2 autoFailover") << u"autoFailover"_s << true;
        QTest::newRow("5 echoCancellationEnabled") << u"echoCancellationEnabled"_s << true;
        QTest::newRow("7 noiseSuppressionEnabled") << u"noiseSuppressionEnabled"_s << true;
        QTest::newRow("9 callForwardToAddress") << u"callForwardToAddress"_s << true;
        QTest::newRow("10 hideFps") << u"hideFps"_s << true;
        QTest::newRow("11 autoStart") << u"autoStart"_s << true;
        QTest::newRow("13 displayNotificationContent") << u"displayNotificationContent"_s << true;
        QTest::newRow("15 automaticallyRecordCallsEnabled") << u"automaticallyRecordCallsEnabled"_s << true;
        QTest::newRow("16 autoAnswerEnabled") << u"autoAnswerEnabled"_s << true;
        QTest::newRow("17 confirmClickToCall") << u"confirmClickToCall"_s << true;
        QTest::newRow("18 keepCallViewInBackground") << u"keepCallViewInBackground"_s << true;
        QTest::newRow("25 lastDialedNumber") << u"lastDialedNumber"_s << false;
        QTest::newRow("33 conferenceLayout") << u"conferenceLayout"_s << true;
        QTest::newRow("36 createEndToEnd") << u"createEndToEndEncryptedMeetingsAndGroupCalls"_s << true;
        QTest::newRow("38 logsEnabled") << u"logsEnabled"_s << true;
        QTest::newRow("39 crashReporterEnabled") << u"crashReporterEnabled"_s << true;
        QTest::newRow("40 fullLogsEnabled") << u"fullLogsEnabled"_s << true;
        QTest::newRow("41 dnd") << u"dnd"_s << false;
        // A model change to this property leaves the mirror saved, although a UI write of it marks
        // the mirror unsaved, as editedSetterMarksUnsaved() shows. callToneIndicationsEnabled
        // behaves in the same way.
        QTest::newRow("43 showPastMeetings") << u"showPastMeetings"_s << false;
        QTest::newRow("44 shortcutCount") << u"shortcutCount"_s << false;
        QTest::newRow("46 callToneIndicationsEnabled") << u"callToneIndicationsEnabled"_s << false;
    }
    void modelChangeReachesMirror() {
        QFETCH(QString, property);
        QFETCH(bool, marks);
        const QMetaProperty meta = m_core->metaObject()->property(m_core->metaObject()->indexOfProperty(qPrintable(property)));
        QVERIFY(meta.isValid());
        QSignalSpy notify(m_core.data(), meta.notifySignal());
        const QVariant before = meta.read(m_core.data());
        QVariant sent;
        QVariant expected;
        // The model takes the layout as a number while the mirror shows a map, so the value sent
        // and the value expected differ in form. With layout 1 in effect the row sends 0, and with
        // any other it sends 1.
        if (property == u"conferenceLayout"_s) {
            const int id = before.toMap().value(u"id"_s).toInt() == 1 ? 0 : 1;
            sent = id;
            expected = TavrelEnums::toVariant(TavrelEnums::ConferenceLayout(id));
        } else {
            sent = otherValue(before);
            expected = property == u"dnd"_s ? sent : sent;
        }
        const ModelWrite write = modelWrites().value(property);
        QVERIFY(write);
        inSdk([&] { write(*model(), sent); });
        QTRY_COMPARE(meta.read(m_core.data()), expected);
        // At least one signal, since a single model write may be announced more than once.
        QVERIFY(notify.count() >= 1);
        QCOMPARE(m_core->isSaved(), !marks);
        // The value in effect is kept apart from the edited one. A change coming from the model
        // has to move both.
        if (property == u"autoAnswerEnabled"_s)
            QCOMPARE(m_core->getAutoAnswerActive(), sent.toBool());
        if (property == u"keepCallViewInBackground"_s)
            QCOMPARE(m_core->getAppliedKeepCallViewInBackground(), sent.toBool());
        // The model's echo of the mirror's own value changes nothing.
        notify.clear();
        // Set by hand, so that a mark caused by the second, equal write would show. The layout and
        // the autostart entry are left out of this part.
        m_core->setIsSaved(true);
        if (marks && property != u"conferenceLayout"_s && property != u"autoStart"_s) {
            inSdk([&] { write(*model(), sent); });
            drain();
            QCOMPARE(m_core->isSaved(), true);
        }
    }

    // Only the flag-aware settings take a model confirmation of their own request as saved.
    void requestAppliedFlagOnlyForFlaggedSettings() {
        QSignalSpy layout(m_core.data(), &SettingsCore::conferenceLayoutChanged);
        const int id = idOf(m_core->getConferenceLayout()) == 1 ? 0 : 1;
        // The request raises the flag before it goes to the model. The confirmation finds it
        // raised, leaves the mirror saved and lowers it again, so that it covers one answer only.
        emit m_core->lSetConferenceLayout(TavrelEnums::toVariant(TavrelEnums::ConferenceLayout(id)));
        QTRY_COMPARE(idOf(m_core->getConferenceLayout()), id);
        QCOMPARE(layout.count(), 1);
        QVERIFY(m_core->isSaved());
        QVERIFY(!m_core->isRequestApplied());

        // A map without a usable id applies the grid layout.
        if (id != 0) {
            emit m_core->lSetConferenceLayout(QVariantMap{{u"display_name"_s, u"?"_s}});
            QTRY_COMPARE(idOf(m_core->getConferenceLayout()), 0);
            QVERIFY(m_core->isSaved());
        }

        // Not an immediate request: the same change made in the model marks the mirror.
        const int back = idOf(m_core->getConferenceLayout()) == 1 ? 0 : 1;
        inSdk([&] { model()->setDefaultConferenceLayout(tavrel::Conference::Layout(back)); });
        QTRY_COMPARE(idOf(m_core->getConferenceLayout()), back);
        QVERIFY(!m_core->isSaved());

        // Do not disturb and the dialled number are confirmed without touching the saved state.
        m_core->setIsSaved(true);
        QSignalSpy dnd(m_core.data(), &SettingsCore::dndChanged);
        const bool wanted = !m_core->dndEnabled();
        m_core->setProperty("dnd", wanted);
        // The old value still stands, as a confirmation needs the event loop and none has run
        // since the write.
        QCOMPARE(m_core->dndEnabled(), !wanted);
        QTRY_COMPARE(m_core->dndEnabled(), wanted);
        QCOMPARE(dnd.count(), 1);
        // The call tones are the reverse of do not disturb: switching it on turns them off, and
        // the confirmation updates both in the mirror.
        QCOMPARE(m_core->getCallToneIndicationsEnabled(), !wanted);
        QSignalSpy dialed(m_core.data(), &SettingsCore::lastDialedNumberChanged);
        emit m_core->lSetLastDialedNumber(u"+3312345"_s);
        QTRY_COMPARE(m_core->getLastDialedNumber(), u"+3312345"_s);
        QVERIFY(m_core->isSaved());
        QVERIFY(!m_core->isRequestApplied());
    }

    // Undo brings every edited value back from the model; the request values are re-sent.
    void undoRestoresTheModelValues() {
        // Do not disturb and the theme colour are noted too, though the test never edits them:
        // undo sends them to the model again and must not alter them.
        const bool hideFps = m_core->getHideFps();
        const QString forward = m_core->getCallForwardToAddress();
        const bool confirm = m_core->getConfirmClickToCall();
        const bool privacy = m_core->getPrivacyMode();
        const int days = m_core->getCallHistoryRetentionDays();
        const bool echo = m_core->getEchoCancellationEnabled();
        const QVariantMap layout = m_core->getConferenceLayout();
        const QString folder = m_core->getDownloadFolder();
        const bool dnd = m_core->dndEnabled();
        const QString color = m_core->getThemeMainColor();

        m_core->setHideFps(!hideFps);
        m_core->setCallForwardToAddress(u"sip:undo@example.org"_s);
        m_core->setConfirmClickToCall(!confirm);
        m_core->setPrivacyMode(!privacy);
        m_core->setCallHistoryRetentionDays(days == 30 ? 0 : 30);
        m_core->setEchoCancellationEnabled(!echo);
        m_core->setConferenceLayout(TavrelEnums::toVariant(TavrelEnums::ConferenceLayout(idOf(layout) == 1 ? 0 : 1)));
        m_core->setDownloadFolder(u"/tmp/undo-folder"_s);

        // Created after the edits, so the one signal counted below is the undo's own.
        QSignalSpy hideFpsSpy(m_core.data(), &SettingsCore::hideFpsChanged);
        QSignalSpy written(m_core.data(), &SettingsCore::saved);
        m_core->undo();
        // This wait covers the whole undo: the values compared next are not waited for, so they
        // have to arrive no later than hideFps.
        QTRY_COMPARE(m_core->getHideFps(), hideFps);
        QCOMPARE(hideFpsSpy.count(), 1);
        QCOMPARE(m_core->getCallForwardToAddress(), forward);
        QCOMPARE(m_core->getConfirmClickToCall(), confirm);
        QCOMPARE(m_core->getPrivacyMode(), privacy);
        QCOMPARE(m_core->getCallHistoryRetentionDays(), days);
        QCOMPARE(m_core->getEchoCancellationEnabled(), echo);
        QCOMPARE(idOf(m_core->getConferenceLayout()), idOf(layout));
        QCOMPARE(m_core->getDownloadFolder(), folder);
        // The request values take a longer way, to the model and back, so their hops are completed
        // before they are compared.
        drain();
        QCOMPARE(m_core->dndEnabled(), dnd);
        QCOMPARE(m_core->getThemeMainColor(), color);
        // Undo leaves the saved state to the screen; a screen marking it saved saves nothing.
        QVERIFY(!m_core->isSaved());
        m_core->setIsSaved(true);
        QCOMPARE(written.count(), 0);
    }

    void reloadAfterOutsideChange() {
        std::shared_ptr<tavrel::Config> config;
        inSdk([&] { config = m_coreModel->getCore()->getConfig(); });
        const bool hideFps = !m_core->getHideFps();
        const QString forward = u"sip:outside@example.org"_s;
        // Written behind the model's back: no change signal reaches the mirror.
        inSdk([&] {
            config->setInt("ui", "hide_fps", hideFps ? 1 : 0);
            config->setString("ui", "call_forward_to_address", forward.toStdString());
        });
        drain();
        // The mirror has to be out of date at this point. Had it followed the change already, the
        // reload below would prove nothing.
        QCOMPARE(m_core->getHideFps(), !hideFps);

        QSignalSpy forwardSpy(m_core.data(), &SettingsCore::callForwardToAddressChanged);
        // Called on the SDK thread, where the model can be read; the values then travel to the GUI
        // thread, hence the wait.
        inSdk([&] { m_core->reloadSettings(); });
        QTRY_COMPARE(m_core->getHideFps(), hideFps);
        QCOMPARE(m_core->getCallForwardToAddress(), forward);
        QCOMPARE(forwardSpy.count(), 1);
    }

    void qtSettingsKeys() {
        // Opens the store by the organisation and application names set in initTestCase(). The
        // three keys are removed first, so the mirror has to answer with its defaults: first
        // launch, tab 1 and the confirmation shown.
        QSettings store;
        store.remove(u"firstLaunch"_s);
        store.remove(u"lastActiveTabIndex"_s);
        store.remove(u"displayDeviceCheckConfirmation"_s);
        store.sync();
        QVERIFY(store.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));

        QCOMPARE(m_core->getFirstLaunch(), true);
        QCOMPARE(m_core->getLastActiveTabIndex(), 1);
        QCOMPARE(m_core->getDisplayDeviceCheckConfirmation(), true);

        QSignalSpy tab(m_core.data(), &SettingsCore::lastActiveTabIndexChanged);
        // Tab 1 is the default already in effect, so the write is dropped: no signal, and no key
        // in the store. Tab 3 is a real change and is written.
        m_core->setLastActiveTabIndex(1);
        QCOMPARE(tab.count(), 0);
        QVERIFY(!QSettings().contains(u"lastActiveTabIndex"_s));
        m_core->setLastActiveTabIndex(3);
        QCOMPARE(tab.count(), 1);

        QSignalSpy first(m_core.data(), &SettingsCore::firstLaunchChanged);
        m_core->setFirstLaunch(false);
        QCOMPARE(first.count(), 1);
        QSignalSpy confirmation(m_core.data(), &SettingsCore::showVerifyDeviceConfirmationChanged);
        m_core->setDisplayDeviceCheckConfirmation(false);
        QCOMPARE(confirmation.count(), 1);
        QCOMPARE(confirmation.at(0).at(0).toBool(), false);

        // Another handle, as in the next process, reads what was written.
        QSettings reread;
        QCOMPARE(reread.value(u"lastActiveTabIndex"_s).toInt(), 3);
        QCOMPARE(reread.value(u"firstLaunch"_s).toInt(), 0);
        QSharedPointer<SettingsCore> other;
        // These values do not pass through the model, so a new mirror shows that they are read
        // from the store.
        inSdk([&] { other = SettingsCore::create(); });
        QCOMPARE(other->getFirstLaunch(), false);
        QCOMPARE(other->getDisplayDeviceCheckConfirmation(), false);
    }

    // Once the mirror is gone, a model change reaches nothing and logs nothing.
    void destroyedMirrorDropsUpdates() {
        // Turns null when the object is really destroyed. The wait below allows for a deletion
        // that goes through the event loop.
        QPointer<SettingsCore> watch = m_core.data();
        m_core.reset();
        QTRY_VERIFY(!watch);
        LogCapture logs;
        // The value is inverted, so the model has a real change to announce. An update still aimed
        // at the destroyed mirror would surface in the drain() or in the captured log.
        inSdk([&] { model()->setHideFps(!model()->getHideFps()); });
        drain();
        QCOMPARE(logs.lines(), QStringList());
    }

private:
    // A map without an id gives 0, which is also the id of the grid layout, so a result of 0 does
    // not prove that an id was present.
    static int idOf(const QVariantMap &map) { return map.value(u"id"_s).toInt(); }
};

int main(int argc, char *argv[]) {
    // Started through the support helper and not a QTEST macro, since the tests need the App
    // instance that initTestCase() initialises.
    return runWithApp<TestSettingsCore>(argc, argv);
}

#include "tst_SettingsCore.moc"
