/*
 * Drives a voicemail Store through real directories in a temporary folder and checks both its
 * answers and the names left on disk. Before each test and data row, init() builds a store over an
 * unused root, with FileHooks supplying the read, write and readiness calls, so a flag flipped in
 * the hooks changes a live store at once. The tests then damage manifests, plant stray files, hold
 * pins or add links, and call recover() or recoverAll() to see what is deleted. The binary has a
 * second role: with RURU_STORE_KILL_AT set, main() runs one import that kills its own process
 * partway, and killAtEachWritePoint() starts it that way and inspects the result.
 */
#include "WavFixture.h"

#include "model/voicemail/Store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace WavFixture;
using Voicemail::Store;

namespace {
const QString kAccount = QString(64, u'b');
// Both scopes share the account and organization and differ in the campaign alone, so a store that
// ignored the campaign would mix them up.
const Voicemail::Scope kScope{kAccount, u"org"_s, u"camp"_s};
const Voicemail::Scope kOtherScope{kAccount, u"org"_s, u"camp2"_s};

// Lists the campaigns of both scopes, so one policy serves kScope and kOtherScope. Tests that need
// a refusal change a single field of the returned copy.
Voicemail::Policy managingPolicy() {
    Voicemail::Policy policy;
    policy.enabled = true;
    policy.organizationId = u"org"_s;
    policy.campaignIds = {u"camp"_s, u"camp2"_s};
    policy.management = u"agents"_s;
    policy.role = u"agent"_s;
    policy.roleForAccount = true;
    return policy;
}

// One channel at 8000 samples a second with two bytes each makes 16000 bytes a second: 2 seconds
// are 32000 bytes and are listed as 2000 ms.
QByteArray secondsOfSilence(int seconds) {
    return wav(1, 8000, silence(16000 * seconds));
}

// Hooks over plain files that stage each write the way the encrypted layer does; the store's own
// checks are what the tests look at, not the encryption.
struct FileHooks {
    bool ready = true;
    // Appends one byte to whatever is written while the write still reports success, so reading
    // the file back is the only way to notice.
    bool corruptWrites = false;
    // The write and ready hooks capture this, so the FileHooks must outlive the store and stay at
    // the same address. In return, later changes to ready and corruptWrites reach a store already
    // built.
    Voicemail::StorageIo io() {
        return {[](const QString &path) {
                    QFile file(path);
                    // A file that cannot be opened reads as empty bytes, the same as an empty
                    // file.
                    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                },
                [this](const QString &path, const QByteArray &bytes) {
                    QFile staging(path + u".privacy-new"_s);
                    if (!staging.open(QIODevice::WriteOnly))
                        return false;
                    staging.write(corruptWrites ? bytes + "!" : bytes);
                    staging.close();
                    // QFile::rename() refuses to overwrite an existing file, so the old one has to
                    // go first.
                    QFile::remove(path);
                    return QFile::rename(staging.fileName(), path);
                },
                [this] { return ready; }};
    }
};

// The child of the kill test: imports into slot 2 and is killed at write point RURU_STORE_KILL_AT
// (odd: the staging copy is written, the file not yet replaced; even: replaced, not yet read back).
int runKilledImport() {
    const int killAt = qEnvironmentVariableIntValue("RURU_STORE_KILL_AT");
    int point = 0;
    // Called twice per write, so the first file written passes points 1 and 2 and the second
    // passes 3 and 4. A killAt above the last point lets the import finish.
    auto stepPassed = [&] {
        // SIGKILL cannot be caught, so no destructor or cleanup runs and the disk stays exactly as
        // it was at this point.
        if (++point == killAt)
            ::raise(SIGKILL);
    };
    Voicemail::StorageIo io{[](const QString &path) {
                                QFile file(path);
                                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                            },
                            [&](const QString &path, const QByteArray &bytes) {
                                QFile staging(path + u".privacy-new"_s);
                                if (!staging.open(QIODevice::WriteOnly))
                                    return false;
                                staging.write(bytes);
                                // Closing flushes the buffered bytes; without it a kill at the
                                // next point could leave an incomplete staging file.
                                staging.close();
                                // The POSIX rename that follows replaces an existing target in one
                                // step, so there is no moment without a file between the two
                                // points.
                                stepPassed();
                                ::rename(QFile::encodeName(staging.fileName()).constData(),
                                         QFile::encodeName(path).constData());
                                stepPassed();
                                return true;
                            },
                            [] { return true; }};
    // The root comes from the parent process, so this store works on the directory where the
    // parent has already filled slot 1.
    Store store(qEnvironmentVariable("RURU_STORE_ROOT"), io);
    Voicemail::Policy policy;
    policy.enabled = true;
    policy.organizationId = u"org"_s;
    policy.campaignIds = {u"camp"_s};
    policy.management = u"agents"_s;
    policy.role = u"agent"_s;
    policy.roleForAccount = true;
    // 32000 bytes of silence make a two-second message. The exit code tells a refused import (1)
    // from a finished one (0); a kill gives neither.
    return store.import(kScope, policy, WavFixture::wav(1, 8000, WavFixture::silence(32000)), 2) ? 0 : 1;
}

QStringList namesIn(const QString &dir) {
    // Hidden and system entries are included so that no leftover escapes the comparison, not even
    // a dangling link.
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // QDir sorts without regard to case by default; sorting again gives the order that sort()
    // gives the expected lists.
    names.sort();
    return names;
}
// Keeps the order of the list, because the order is part of what the callers check.
QList<int> slotsOf(const QList<Voicemail::Recording> &entries) {
    QList<int> numbers;
    for (const auto &r : entries)
        numbers.append(r.slot);
    return numbers;
}
void writeRaw(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // A failed QVERIFY here returns from this helper only; the failure is recorded, but the
    // calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

// Qt Test runs each private slot as a test, once per row where a matching _data slot exists.
// Members are destroyed in reverse order, so the store goes before the hooks it calls, and the
// temporary folder goes last.
class TestVoicemailStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;
    QString m_root;
    FileHooks m_hooks;
    std::unique_ptr<Store> m_store;
    // The store keeps each scope in a directory named by its key directly under the root; the
    // tests use this path to plant and inspect files.
    QString scopeDir(const Voicemail::Scope &scope = kScope) const { return m_root + u'/' + scope.key(); }

private slots:
    void init() {
        // Only a path is chosen here; the directory is not created, so tests can check that
        // reading or a refused import leaves it absent.
        m_root = m_tmp.path() + u"/voicemail-"_s + QString::number(QRandomGenerator::global()->generate());
        // Assigning in place resets the flags a previous test changed and keeps the address that
        // the hooks captured.
        m_hooks = FileHooks();
        // The redundant "/./" makes the store clean its root path;
        // emptyScopeReadsNothingAndCreatesNothing() compares root() with the plain form.
        m_store = std::make_unique<Store>(m_root + u"/./"_s, m_hooks.io());
    }

    void emptyScopeReadsNothingAndCreatesNothing() {
        QVERIFY(m_store->list(kScope).isEmpty());
        QVERIFY(m_store->selected(kScope).isEmpty());
        QVERIFY(m_store->error().isEmpty());
        QVERIFY(!QFileInfo::exists(m_root));
        QCOMPARE(m_store->root(), m_root);
    }

    void importSelectsFirstAndKeepsSlotOrder() {
        // Starts with slot 3 so that the later imports land on both sides of it, which tells slot
        // order from import order.
        QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(2), 3));
        auto entries = m_store->list(kScope);
        QCOMPARE(slotsOf(entries), QList<int>{3});
        QCOMPARE(entries[0].durationMs, 2000);
        QVERIFY(Store::isRecordingId(entries[0].id));
        QCOMPARE(m_store->selected(kScope), entries[0].id);

        QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(1), 1));
        QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(1), 5));
        entries = m_store->list(kScope);
        // The extra parentheses keep the commas of the initializer from splitting the macro's
        // arguments.
        QCOMPARE(slotsOf(entries), (QList<int>{1, 3, 5}));
        QCOMPARE(m_store->selected(kScope), entries[1].id); // the first import stays selected
        // The other scope of the same account is kept apart.
        QVERIFY(m_store->list(kOtherScope).isEmpty());
    }

    void replacingTheSelectedSlotSelectsTheNewRecording() {
        QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(1), 1));
        QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(1), 2));
        // The list is in slot order, so index 1 is slot 2.
        const QString oldId = m_store->list(kScope)[1].id;
        QVERIFY(m_store->select(kScope, managingPolicy(), oldId));
        // Pinned before the replacement, so the pin refers to a recording that the manifest is
        // about to stop naming.
        Store::Pin oldPin = m_store->pin(kScope, managingPolicy(), oldId);
        QVERIFY(oldPin);

        QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(3), 2));
        const auto entries = m_store->list(kScope);
        QCOMPARE(slotsOf(entries), (QList<int>{1, 2}));
        QCOMPARE(m_store->selected(kScope), entries[1].id);
        QCOMPARE(entries[1].durationMs, 3000);
        const QString oldFile = scopeDir() + u'/' + oldId + u".wav"_s;
        // The new recording has its own id and file, so the pin's path still leads to the old
        // audio.
        QCOMPARE(*oldPin, oldFile);
        QVERIFY(QFileInfo::exists(oldFile)); // only recovery deletes

        QVERIFY(m_store->recover(kScope));
        QVERIFY(QFileInfo::exists(oldFile)); // a drop still holds it
        // Copies share one hold on the file: releasing the first leaves it in place, and recovery
        // may delete it only once the last is gone.
        Store::Pin copy = oldPin;
        oldPin.reset();
        QVERIFY(m_store->recover(kScope));
        QVERIFY(QFileInfo::exists(oldFile));
        copy.reset();
        QVERIFY(m_store->recover(kScope));
        QVERIFY(!QFileInfo::exists(oldFile));
        QCOMPARE(namesIn(scopeDir()).size(), 3); // manifest and the two recordings
    }

    void refusedImportWritesNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("manage");
        // Slots run from 1 to 5, so 0 and 6 are the nearest values outside on either side.
        QTest::newRow("slot 0") << secondsOfSilence(1) << 0 << true;
        QTest::newRow("slot 6") << secondsOfSilence(1) << 6 << true;
        QTest::newRow("61 seconds") << secondsOfSilence(61) << 1 << true;
        QTest::newRow("not a drop message") << wav(2, 44100, silence(400)) << 1 << true;
        QTest::newRow("no right to manage") << secondsOfSilence(1) << 1 << false;
    }
    void refusedImportWritesNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, slot);
        QFETCH(bool, manage);
        Voicemail::Policy policy = managingPolicy();
        if (!manage)
            policy.management = u"managers"_s;
        QVERIFY(!m_store->import(kScope, policy, bytes, slot));
        // Every refused row gives this same text, whether the slot, the audio or the policy was
        // the cause.
        QCOMPARE(m_store->error(), u"Voicemail storage or audio is unavailable. Check secure storage and try again."_s);
        // Refusal has to come before any directory is made, since even the root must not exist.
        QVERIFY(!QFileInfo::exists(m_root));
        // The next successful operation clears the error.
        QVERIFY(m_store->list(kScope).isEmpty());
        QVERIFY(m_store->error().isEmpty());
    }

    void removeAndSelect() {
        for (int slot : {1, 2, 3})
            QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(1), slot));
        // This snapshot is used to the end of the test: its indexes 0, 1 and 2 stay slots 1, 2 and
        // 3 whatever is removed later.
        auto entries = m_store->list(kScope);
        QVERIFY(m_store->select(kScope, managingPolicy(), entries[1].id));
        QVERIFY(m_store->remove(kScope, managingPolicy(), entries[1].id));
        // Removing the selected slot 2 moves the selection to slot 1, although slot 3 also
        // remains.
        QCOMPARE(m_store->selected(kScope), entries[0].id);

        const QByteArray manifestBefore = QFile(scopeDir() + u"/manifest.json"_s).exists()
                                              ? m_hooks.io().read(scopeDir() + u"/manifest.json"_s)
                                              : QByteArray();
        const QString unknown = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(!m_store->select(kScope, managingPolicy(), unknown));
        QVERIFY(!m_store->remove(kScope, managingPolicy(), unknown));
        // Ids are matched exactly, so the upper-case form of an existing id counts as unknown.
        QVERIFY(!m_store->select(kScope, managingPolicy(), entries[2].id.toUpper()));
        // Comparing bytes shows that the three refused calls left the manifest as it was.
        QCOMPARE(m_hooks.io().read(scopeDir() + u"/manifest.json"_s), manifestBefore);

        QVERIFY(m_store->remove(kScope, managingPolicy(), entries[0].id));
        QVERIFY(m_store->remove(kScope, managingPolicy(), entries[2].id));
        QVERIFY(m_store->list(kScope).isEmpty());
        QVERIFY(m_store->selected(kScope).isEmpty());
        QVERIFY(m_store->recover(kScope));
        // The manifest outlives its last entry; recovery clears the recordings it no longer names.
        QCOMPARE(namesIn(scopeDir()), QStringList{u"manifest.json"_s});
    }

    void sixthSlotIsImpossibleButFiveFit() {
        for (int slot = 1; slot <= 5; ++slot)
            QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(1), slot));
        QCOMPARE(m_store->list(kScope).size(), 5);
        QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(2), 4)); // replacing still works
        // Index 3 is slot 4, now showing the two-second replacement instead of the one-second
        // original.
        QCOMPARE(m_store->list(kScope)[3].durationMs, 2000);
    }

    // A write that does not read back is not trusted, and the manifest never names the file.
    void writeThatDoesNotReadBackFails() {
        QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(1), 1));
        const auto before = m_store->list(kScope);
        m_hooks.corruptWrites = true;
        // The recording is written before the manifest, so this import fails at its first write
        // and the good manifest stays on disk.
        QVERIFY(!m_store->import(kScope, managingPolicy(), secondsOfSilence(2), 2));
        // This recording is already selected, yet selecting it must still write the manifest: the
        // added byte reaches the disk here, and the empty list below depends on it.
        QVERIFY(!m_store->select(kScope, managingPolicy(), before[0].id));
        m_hooks.corruptWrites = false;
        // The corrupted manifest is now refused: damaged files fail every operation.
        QVERIFY(m_store->list(kScope).isEmpty());
        QVERIFY(!m_store->error().isEmpty());
    }

    void storageNotReadyFailsEverything() {
        // Something has to be stored first, so that the empty list below comes from the storage
        // not being ready and not from an empty scope.
        QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(1), 1));
        m_hooks.ready = false;
        QVERIFY(m_store->list(kScope).isEmpty());
        QVERIFY(!m_store->error().isEmpty());
        QVERIFY(!m_store->stagingPath(kScope));
        QVERIFY(!m_store->recoverAll());
        QVERIFY(!m_store->import(kScope, managingPolicy(), secondsOfSilence(1), 2));
    }

    void damagedManifestFailsTheScope_data() {
        QTest::addColumn<QByteArray>("manifest");
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QByteArray key = kScope.key().toLatin1();
        const QByteArray entry = "{\"duration_ms\":1000,\"id\":\"" + id.toLatin1() + "\",\"slot\":1}";
        // Builds the manifest text by hand so that single fields can be wrong; version is inserted
        // without quotes, as a number.
        auto manifest = [&](const QByteArray &version, const QByteArray &scope, const QByteArray &selected,
                            const QByteArray &entries) {
            return "{\"entries\":[" + entries + "],\"scope\":\"" + scope + "\",\"selected\":\"" + selected +
                   "\",\"version\":" + version + "}";
        };
        QTest::newRow("good") << manifest("1", key, id.toLatin1(), entry);
        QTest::newRow("version 2") << manifest("2", key, "", entry);
        QTest::newRow("other scope") << manifest("1", kOtherScope.key().toLatin1(), "", entry);
        // replace() edits in place, so each row changes a copy and leaves entry intact for the
        // others.
        QTest::newRow("slot 2.5") << manifest("1", key, "", QByteArray(entry).replace("\"slot\":1", "\"slot\":2.5"));
        QTest::newRow("slot as text") << manifest("1", key, "", QByteArray(entry).replace("\"slot\":1", "\"slot\":\"1\""));
        // toUpper() also changes the field names, so they are put back; only the letters of the id
        // stay upper-case.
        QTest::newRow("upper-case id") << manifest("1", key, "", entry.toUpper().replace("DURATION_MS", "duration_ms")
                                                                      .replace("\"ID\"", "\"id\"")
                                                                      .replace("SLOT", "slot"));
        // The second entry gets a fresh id, leaving slot 1 as the only thing the two have in
        // common.
        QTest::newRow("duplicate slot") << manifest("1", key, "", entry + "," + QByteArray(entry).replace(id.toLatin1(), QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1()));
        QTest::newRow("selected unknown") << manifest("1", key, "x", entry);
        QTest::newRow("not json") << QByteArray("{\"entries\":");
    }
    void damagedManifestFailsTheScope() {
        QFETCH(QByteArray, manifest);
        QVERIFY(QDir().mkpath(scopeDir()));
        writeRaw(scopeDir() + u"/manifest.json"_s, manifest);
        // Named like a recording of the store but absent from the manifest, so recovery should
        // delete it when, and only when, the manifest can be read.
        const QString orphan = scopeDir() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".wav"_s;
        writeRaw(orphan, secondsOfSilence(1));
        const bool good = QByteArray(QTest::currentDataTag()) == "good";
        // The good manifest names a recording whose file was never written, and it is still
        // listed: list() goes by the manifest, while pin() looks at the file.
        QCOMPARE(m_store->list(kScope).size(), good ? 1 : 0);
        QCOMPARE(m_store->error().isEmpty(), good);
        QCOMPARE(m_store->recover(kScope), good);
        QCOMPARE(m_store->recoverAll(), good);
        QCOMPARE(QFileInfo::exists(orphan), !good); // a damaged manifest deletes nothing
    }

    void pinChecksTheFile() {
        QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(2), 1));
        const QString id = m_store->selected(kScope);
        const Store::Pin first = m_store->pin(kScope, managingPolicy(), id);
        const Store::Pin second = m_store->pin(kScope, managingPolicy(), id);
        QVERIFY(first && second);
        // Both calls return the same shared object, so all holders of a recording are counted
        // together.
        QCOMPARE(first.get(), second.get());
        QVERIFY(QFileInfo(*first).isAbsolute());
        // The manifest says 2000 ms and the file now holds one second. The pins still held do not
        // spare a new pin() from checking the file.
        writeRaw(*first, secondsOfSilence(1)); // replaced by a file of another length
        QVERIFY(!m_store->pin(kScope, managingPolicy(), id));
        QFile::remove(*first);
        QVERIFY(!m_store->pin(kScope, managingPolicy(), id));
        Voicemail::Policy outsider = managingPolicy();
        outsider.campaignIds = {u"camp2"_s};
        QVERIFY(!m_store->pin(kScope, outsider, id));
    }

    // Recovery deletes staging leftovers and orphans only; a running recording's staging file
    // survives while its handle lives.
    void recoveryCleansOnlyWhatIsTheStores() {
        QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(1), 1));
        const QString dir = scopeDir();
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The first three files are leftovers with the store's own naming and must go. The next
        // two and the directory do not follow it and must stay, even the one that ends in .wav.
        writeRaw(dir + u"/manifest.json.privacy-new"_s, "x");
        writeRaw(dir + u'/' + uuid + u".recording.wav"_s, "x");
        writeRaw(dir + u'/' + uuid + u".wav.privacy-new"_s, "x");
        writeRaw(dir + u"/notes.txt"_s, "x");
        writeRaw(dir + u"/short.wav"_s, "x");
        QVERIFY(QDir().mkpath(dir + u"/sub"_s));
        Store::Pin staging = m_store->stagingPath(kScope);
        QVERIFY(staging);
        QVERIFY(staging->startsWith(dir + u'/') && staging->endsWith(u".recording.wav"_s));
        // stagingPath() only reserves a name; whoever records creates the file, as the next line
        // does.
        QVERIFY(!QFileInfo::exists(*staging));
        writeRaw(*staging, "recording in progress");

        QVERIFY(m_store->recover(kScope));
        const QString kept = m_store->selected(kScope) + u".wav"_s;
        QStringList expected{u"manifest.json"_s, u"notes.txt"_s, u"short.wav"_s, u"sub"_s, kept,
                             QFileInfo(*staging).fileName()};
        expected.sort();
        QCOMPARE(namesIn(dir), expected);

        // Dropping the last handle turns the recording in progress into an ordinary leftover for
        // the next recovery.
        staging.reset();
        QVERIFY(m_store->recover(kScope));
        // One name with this ending is left in the list, the staging file just released, so it is
        // the one taken out.
        expected.removeOne(QFileInfo(expected.filter(u".recording.wav"_s).value(0)).fileName());
        QCOMPARE(namesIn(dir), expected);
    }

    void recoverAllCleansOnlyScopeDirectories() {
        for (const auto &scope : {kScope, kOtherScope})
            QVERIFY(m_store->import(scope, managingPolicy(), secondsOfSilence(1), 1));
        QVERIFY(QDir().mkpath(m_root + u"/outcomes"_s));
        // The file name would fit a recording, so only the directory, which is not a scope's,
        // protects it.
        const QString foreign = m_root + u"/outcomes/"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".wav"_s;
        writeRaw(foreign, "x");
        writeRaw(m_root + u"/preview.wav"_s, "x");
        QStringList orphans;
        for (const auto &scope : {kScope, kOtherScope}) {
            orphans << scopeDir(scope) + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".wav"_s;
            writeRaw(orphans.last(), "x");
        }
        QVERIFY(m_store->recoverAll());
        for (const QString &orphan : orphans)
            QVERIFY(!QFileInfo::exists(orphan));
        QVERIFY(QFileInfo::exists(foreign));
        QVERIFY(QFileInfo::exists(m_root + u"/preview.wav"_s));
        // A root that does not exist has nothing to recover and counts as success.
        QVERIFY(std::make_unique<Store>(m_root + u"/missing"_s, m_hooks.io())->recoverAll());
    }

    // A kill at any write point of an import leaves the selected message readable and, after
    // recovery, no staging file or orphan behind.
    void killAtEachWritePoint_data() {
        QTest::addColumn<int>("point");
        // An import writes the message and then the manifest, with two points each, which gives
        // rows 1 to 4; 99 is never reached.
        QTest::newRow("message staged") << 1;
        QTest::newRow("message replaced") << 2;
        QTest::newRow("manifest staged") << 3;
        QTest::newRow("manifest replaced") << 4;
        QTest::newRow("no kill") << 99;
    }
    void killAtEachWritePoint() {
        QFETCH(int, point);
        // Slot 1 is filled and selected by this process first, so the child's import has an
        // existing manifest and selection to preserve.
        QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(1), 1));
        const QString before = m_store->selected(kScope);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"RURU_STORE_KILL_AT"_s, QString::number(point));
        env.insert(u"RURU_STORE_ROOT"_s, m_root);
        child.setProcessEnvironment(env);
        // Starts this same binary again without arguments; the environment variables alone turn it
        // into the importing child.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(120000));
        // A process ended by a signal reports CrashExit, which every row but 99 must show.
        QCOMPARE(child.exitStatus() == QProcess::CrashExit, point != 99);

        QVERIFY(m_store->recoverAll());
        const auto entries = m_store->list(kScope);
        QVERIFY(m_store->error().isEmpty());
        const QString selected = m_store->selected(kScope);
        QCOMPARE(selected, before); // slot 2 never replaces the selection of slot 1
        // Pinning also proves that the file behind the selection is still there with the right
        // length.
        QVERIFY(m_store->pin(kScope, managingPolicy(), selected));
        // The new recording counts once the manifest that names it is in place, at point 4. At
        // point 3 that manifest is only staged, so recovery drops it and the message file, leaving
        // one entry.
        QCOMPARE(entries.size(), point >= 4 ? 2 : 1);
        QStringList expected{u"manifest.json"_s};
        for (const auto &r : entries)
            expected << r.id + u".wav"_s;
        expected.sort();
        QCOMPARE(namesIn(scopeDir()), expected);
    }

    // A link anywhere on a store path could redirect reads, writes or deletions elsewhere.
    void symbolicLinksAreRefused_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("file in scope") << u"file"_s;
        QTest::newRow("manifest") << u"manifest"_s;
        QTest::newRow("scope directory") << u"scope"_s;
        QTest::newRow("above root") << u"above"_s;
    }
    void symbolicLinksAreRefused() {
        QFETCH(QString, where);
        QVERIFY(m_store->import(kScope, managingPolicy(), secondsOfSilence(1), 1));
        const QString dir = scopeDir();
        const QString outside = m_tmp.path() + u"/outside-"_s + QString::number(QRandomGenerator::global()->generate());
        QVERIFY(QDir().mkpath(outside));
        writeRaw(outside + u"/target.wav"_s, "keep me");
        std::unique_ptr<Store> store;
        if (where == u"file"_s) {
            // The link has a valid recording name that the manifest does not list, so recovery
            // meets it where it would otherwise find an orphan.
            QVERIFY(QFile::link(outside + u"/target.wav"_s, dir + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".wav"_s));
        } else if (where == u"manifest"_s) {
            // The copy keeps the manifest's content valid, so the refusal can only come from the
            // link.
            QFile::copy(dir + u"/manifest.json"_s, outside + u"/manifest.json"_s);
            QFile::remove(dir + u"/manifest.json"_s);
            QVERIFY(QFile::link(outside + u"/manifest.json"_s, dir + u"/manifest.json"_s));
        } else if (where == u"scope"_s) {
            // The real directory has to go before a link can take its name.
            QVERIFY(QDir(dir).removeRecursively());
            QVERIFY(QFile::link(outside, dir));
        } else {
            // The link leads to the intact root, so the files behind it are good and only the path
            // to them is refused.
            QVERIFY(QFile::link(m_root, outside + u"/linked-root"_s));
            store = std::make_unique<Store>(outside + u"/linked-root"_s, m_hooks.io());
        }
        Store &s = store ? *store : *m_store;
        // A stray link beside the recordings is looked for by recovery, so list() and import() are
        // checked only in the rows where the link lies on the path to the manifest or is the
        // manifest.
        if (where != u"file"_s) {
            QVERIFY(s.list(kScope).isEmpty());
            QVERIFY(!s.error().isEmpty());
            QVERIFY(!s.import(kScope, managingPolicy(), secondsOfSilence(1), 2));
        }
        // Recovery reports failure in every row instead of passing over the link, and the file
        // outside must survive it.
        QVERIFY(!s.recover(kScope));
        QVERIFY(!s.recoverAll());
        QVERIFY(QFileInfo::exists(outside + u"/target.wav"_s));
    }
};

int main(int argc, char *argv[]) {
    // Checked before anything else, so the child performs its one import and never starts the
    // tests, which would launch further children.
    if (qEnvironmentVariableIsSet("RURU_STORE_KILL_AT"))
        return runKilledImport();
    // QProcess and applicationFilePath() need an application object, so it must exist before the
    // tests run.
    QCoreApplication app(argc, argv);
    TestVoicemailStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_VoicemailStore.moc"
