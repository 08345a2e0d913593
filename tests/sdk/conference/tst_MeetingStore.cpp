// The meetings of the profile: kept on the encrypted file and read back by the next core, one
// per address, removed on request; no subject or address readable in any file of the profile.
#include "sdk/conference/MeetingStore.h"

#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {
// The same 32 bytes for each file opened, so what one store or core wrote can be decrypted by the
// next.
const QByteArray kKey(32, '\x5a');

// The user part makes the meeting's address, and with it its identity in the store. Subjects
// passed in start with "marker-", as do the description and the people's addresses, so one search
// of the raw files covers them all.
std::shared_ptr<ConferenceInfo> meeting(const std::string &user, const std::string &subject, time_t start) {
    auto info = Factory::get()->createConferenceInfo();
    info->setUri(Address::parse("sip:" + user + "@conf.example.org"));
    info->setSubject(subject);
    info->setDescription("marker-description of " + subject);
    info->setDateTime(start);
    info->setDuration(45);
    auto organizer = Address::parse("sip:marker-organizer@example.org");
    organizer->setDisplayName("Ann Lee");
    info->setOrganizer(organizer);
    auto bob = Factory::get()->createParticipantInfo(Address::parse("sip:marker-bob@example.org"));
    auto carl = Factory::get()->createParticipantInfo(Address::parse("sips:marker-carl@example.org"));
    // Bob keeps the default role; carl gets another one, so that a role lost in storage would
    // show.
    carl->setRole(Participant::Role::Listener);
    info->setParticipantInfos({bob, carl});
    return info;
}

// Keeps the order of the list, so the callers check the sorting along with the content.
QStringList subjects(const std::list<std::shared_ptr<ConferenceInfo>> &meetings) {
    QStringList out;
    for (const auto &info : meetings)
        out << QString::fromStdString(info->getSubject());
    return out;
}
} // namespace

// Each test works in a directory of its own with encrypted files as the default, set up by init()
// and undone by cleanup(). Persistence is shown by opening the same path again and reading there.
class TestMeetingStore : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::string path() const { return m_dir->filePath(u"meetings.db"_s).toStdString(); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The callback supplies suite and key when a file is opened. A file that reports the plain
        // suite is left as it is.
        vexkit::VfsEncryption::openCallbackSet([](vexkit::VfsEncryption &file) {
            if (file.encryptionSuiteGet() == vexkit::SuitePlain)
                return;
            file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
            file.secretMaterialSet(reinterpret_cast<const uint8_t *>(kKey.constData()), size_t(kKey.size()));
        });
        // From here on the store and the core get encrypted files without being told so.
        vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
    }
    void cleanup() {
        // Both settings outlive the test object's directory, so they are taken back after each
        // test, also after a failed one.
        vxkt_vfs_set_default(nullptr);
        vexkit::VfsEncryption::openCallbackSet({});
    }

    void keepsMeetingsByAddress() {
        const auto store = MeetingStore::open(path());
        QVERIFY(store);
        // Saved with the later meeting first, so the order expected below has to come from the
        // start times and not from the order of saving.
        QVERIFY(store->save(*meeting("b", "marker-Later", 2000000000)));
        QVERIFY(store->save(*meeting("a", "marker-Earlier", 1900000000)));
        // The same meeting again (updated): replaced, not added.
        auto updated = meeting("b", "marker-Later, moved", 2000003600);
        updated->setState(ConferenceInfo::State::Updated);
        QVERIFY(store->save(*updated));
        // Without an address a meeting cannot be joined: not kept.
        auto noAddress = meeting("c", "marker-Nowhere", 1950000000);
        // The address is the key, so save() has to answer false and leave the list unchanged.
        noAddress->setUri(nullptr);
        QVERIFY(!store->save(*noAddress));
        QCOMPARE(subjects(store->list()), (QStringList{u"marker-Earlier"_s, u"marker-Later, moved"_s}));

        // A second store on the same file, with the first still open: what it finds has been
        // written to the file, not merely kept in the first store's memory.
        const auto again = MeetingStore::open(path());
        QVERIFY(again);
        // A newly parsed address, so the lookup must go by value and not by object.
        const auto found = again->find(*Address::parse("sip:b@conf.example.org"));
        QVERIFY(found);
        QCOMPARE(found->getSubject(), std::string("marker-Later, moved"));
        QCOMPARE(found->getDescription(), std::string("marker-description of marker-Later, moved"));
        QCOMPARE(qint64(found->getDateTime()), qint64(2000003600));
        QCOMPARE(found->getDuration(), 45);
        QCOMPARE(found->getState(), ConferenceInfo::State::Updated);
        QCOMPARE(found->getOrganizer()->asStringUriOnly(), std::string("sip:marker-organizer@example.org"));
        QCOMPARE(found->getOrganizer()->getDisplayName(), std::string("Ann Lee"));
        const auto participants = found->getParticipantInfos();
        QCOMPARE(participants.size(), std::size_t(2));
        QCOMPARE(participants.back()->getAddress()->asStringUriOnly(), std::string("sips:marker-carl@example.org"));
        QCOMPARE(participants.back()->getRole(), Participant::Role::Listener);

        QVERIFY(again->remove(*found));
        // Opened a third time to show that the removal reached the file too.
        QCOMPARE(subjects(MeetingStore::open(path())->list()), QStringList{u"marker-Earlier"_s});
    }

    // A meeting a core stored comes back in the next core of the same profile, and no file of
    // the profile shows it.
    void comesBackAfterARestart() {
        // Builds a new config for each core; the database path is all they have in common.
        auto config = [this] {
            auto c = Factory::get()->createConfig("");
            c->setString("storage", "conference_info_db_uri", path());
            return c;
        };
        {
            // The inner block ends this core's life before the next one is created, so the meeting
            // can only come back from the file.
            auto core = Factory::get()->createCoreWithConfig(config(), nullptr);
            TestControl::useManualClock(core);
            core->start();
            QVERIFY(TestControl::storeMeetingInProfile(core, *meeting("r", "marker-Restart", 1990000000)));
            core->stop();
        }
        auto core = Factory::get()->createCoreWithConfig(config(), nullptr);
        TestControl::useManualClock(core);
        core->start();
        const auto found = core->findConferenceInformationFromUri(Address::parse("sip:r@conf.example.org"));
        QVERIFY(found);
        QCOMPARE(found->getSubject(), std::string("marker-Restart"));
        QCOMPARE(subjects(core->getConferenceInformationList()), QStringList{u"marker-Restart"_s});
        core->deleteConferenceInformation(found);
        QVERIFY(!core->findConferenceInformationFromUri(Address::parse("sip:r@conf.example.org")));
        core->stop();

        // Hidden files and subdirectories are included, so that side files next to the database
        // are searched too.
        QDirIterator files(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            // QFile reads the bytes as they lie on disk, without going through the encrypting file
            // layer.
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray raw = file.readAll();
            QVERIFY2(!raw.contains("marker-"), qPrintable(file.fileName()));
        }
    }
};

QTEST_GUILESS_MAIN(TestMeetingStore)
#include "tst_MeetingStore.moc"
