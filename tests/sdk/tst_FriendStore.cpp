// The core's contacts across a restart: written with every change, encrypted once the toolbox
// encrypts, read back by the next core, and a file that cannot be read never written over.
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sdk/FileLayer.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"

#include "tests/support/TestSupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kKey(32, '\x2c');
const QByteArray kOtherKey(32, '\x3d');
// Texts that must never show in an encrypted file.
const std::string kName = "Marker Contact Zebulon";
const std::string kNumber = "+44 20 7946 0815";

void useFriendKey(const QByteArray &key) {
    vexkit::VfsEncryption::openCallbackSet([key](vexkit::VfsEncryption &file) {
        if (file.encryptionSuiteGet() == vexkit::SuitePlain)
            return;
        file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
        file.secretMaterialSet(reinterpret_cast<const uint8_t *>(key.constData()), size_t(key.size()));
    });
}

// The plain file layer, counting the writes.
class CountingFileLayer : public tavrel::FileLayer {
public:
    bool write(const std::string &path, const std::string &content) override {
        ++count;
        return tavrel::FileLayer::write(path, content);
    }
    int count = 0;
};

// One line per contact of every list:
// "list[@uri]|name|fn|starred|numbers(label)|addresses[|given,family,organisation,job,photo][#href=etag]".
QStringList describe(const std::shared_ptr<tavrel::Core> &core) {
    QStringList out;
    for (const auto &list : core->getFriendsLists()) {
        for (const auto &contact : list->getFriends()) {
            QStringList numbers, addresses;
            for (const auto &number : contact->getPhoneNumbersWithLabel())
                numbers << QString::fromStdString(number->getPhoneNumber() + "(" + number->getLabel() + ")");
            for (const auto &address : contact->getAddresses())
                addresses << QString::fromStdString(address->asStringUriOnly());
            const auto vcard = contact->getVcard();
            const std::string listName =
                list->getDisplayName() + (list->getUri().empty() ? std::string() : "@" + list->getUri());
            const QString card = vcard && !vcard->getGivenName().empty()
                                     ? QString::fromStdString("|" + vcard->getGivenName() + "," + vcard->getFamilyName() +
                                                              "," + vcard->getOrganization() + "," +
                                                              vcard->getJobTitle() + "," + contact->getPhoto())
                                     : QString();
            out << QString::fromStdString(listName + "|" + contact->getName() + "|" +
                                          (vcard ? vcard->getFullName() : "-") + "|" +
                                          (contact->getStarred() ? "*" : "")) +
                       u'|' + numbers.join(u',') + u'|' + addresses.join(u',') + card +
                       (contact->getRemoteHref().empty()
                            ? QString()
                            : QString::fromStdString("#" + contact->getRemoteHref() + "=" + contact->getRemoteEtag()));
        }
    }
    return out;
}
} // namespace

class TestFriendStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath(u"friends.db"_s); }
    std::shared_ptr<tavrel::Core> makeCore() {
        auto config = tavrel::Factory::get()->createConfig("");
        config->setString("storage", "friends_db_uri", path().toStdString());
        return tavrel::Factory::get()->createCoreWithConfig(config, nullptr);
    }
    // Fills an "app_friends" list with a starred contact built inside an edit transaction, and
    // a plain contact in the address book.
    void fill(const std::shared_ptr<tavrel::Core> &core) {
        auto list = core->createFriendList();
        list->setDisplayName("app_friends");
        list->setUri("https://dav.example.com/book/");
        core->addFriendList(list);
        auto contact = core->createFriend();
        contact->edit();
        contact->createVcard(kName);
        contact->getVcard()->setGivenName("Zebulon");
        contact->getVcard()->setFamilyName("Marker");
        contact->getVcard()->setOrganization("Quuxcorp");
        contact->getVcard()->setJobTitle("Fluteplayer");
        contact->setPhoto("image://avatar/zebphoto.png");
        contact->setName(kName);
        contact->addPhoneNumberWithLabel(tavrel::Factory::get()->createFriendPhoneNumber(kNumber, "work"));
        contact->setAddress(core->interpretUrl("sip:zeb@example.com", false));
        contact->setStarred(true);
        // Where the address book's server keeps the card: a later synchronisation reads only
        // the cards whose tag changed, and updates this contact in place.
        contact->setRemoteCard("/book/zeb.vcf", "W/etag-1");
        contact->done();
        QCOMPARE(list->addFriend(contact), 0);
        auto plain = core->createFriend();
        plain->setName("Plain");
        plain->addPhoneNumber("1234");
        QCOMPARE(core->getDefaultFriendList()->addFriend(plain), 0);
    }
    const QStringList kFilled{u"|Plain|-||1234()|"_s,
                              u"app_friends@https://dav.example.com/book/|Marker Contact Zebulon|Marker Contact Zebulon|*|"
                              "+44 20 7946 0815(work)|sip:zeb@example.com|Zebulon,Marker,Quuxcorp,Fluteplayer,"
                              "image://avatar/zebphoto.png#/book/zeb.vcf=W/etag-1"_s};

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() {
        tavrel::FileLayer::setInstance(nullptr);
        vxkt_vfs_set_default(nullptr);
        vexkit::VfsEncryption::openCallbackSet({});
    }

    void survivesRestart_data() {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("encrypted profile") << true;
        QTest::newRow("plain profile") << false;
    }
    // Every contact, its star, labels, vCard name and address come back in a new core, and
    // later changes (a star cleared outside a transaction, a removal) are kept too. Encrypted,
    // the file shows none of the contact's texts.
    void survivesRestart() {
        QFETCH(bool, encrypted);
        if (encrypted) {
            useFriendKey(kKey);
            vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
        }
        {
            auto core = makeCore();
            QCOMPARE(describe(core), QStringList());
            fill(core);
            QVERIFY(core->friendsSaveOk());
        }
        const QByteArray raw = readFileBytes(path());
        QVERIFY(!raw.isEmpty());
        QCOMPARE(raw.contains("Zebulon"), !encrypted);
        QCOMPARE(raw.contains("7946"), !encrypted);
        QCOMPARE(raw.contains("Quuxcorp"), !encrypted);
        QCOMPARE(raw.contains("Fluteplayer"), !encrypted);
        QCOMPARE(raw.contains("zebphoto"), !encrypted);
        QCOMPARE(raw.startsWith("vxEncryptedFs"), encrypted);
        {
            auto core = makeCore();
            QCOMPARE(describe(core), kFilled);
            // A change outside any transaction is written at once.
            core->getFriendListByName("app_friends")->getFriends().front()->setStarred(false);
        }
        const QString unstarred =
            u"app_friends@https://dav.example.com/book/|Marker Contact Zebulon|Marker Contact Zebulon||"
            "+44 20 7946 0815(work)|sip:zeb@example.com|Zebulon,Marker,Quuxcorp,Fluteplayer,image://avatar/zebphoto.png"
            "#/book/zeb.vcf=W/etag-1"_s;
        {
            auto core = makeCore();
            QCOMPARE(describe(core), (QStringList{kFilled.first(), unstarred}));
            core->getDefaultFriendList()->removeFriend(core->getDefaultFriendList()->getFriends().front());
        }
        QCOMPARE(describe(makeCore()), QStringList{unstarred});
    }

    // Changes are written on the next turn of the loop, all of a turn at once; inside a
    // transaction nothing is written until done: a core made meanwhile reads the state before.
    void writtenOncePerTurn() {
        auto writes = std::make_shared<CountingFileLayer>();
        tavrel::FileLayer::setInstance(writes);
        auto core = makeCore();
        fill(core);
        for (int i = 0; i < 50; ++i)
            core->getDefaultFriendList()->addFriend(core->createFriend());
        QCOMPARE(writes->count, 0);
        core->iterate();
        QCOMPARE(writes->count, 1);
        QCOMPARE(describe(makeCore()).size(), kFilled.size() + 50);
        auto contact = core->getDefaultFriendList()->getFriends().front();
        contact->edit();
        contact->setStarred(true);
        contact->setName("Renamed");
        core->iterate();
        QCOMPARE(writes->count, 1);
        contact->done();
        core->iterate();
        QCOMPARE(writes->count, 2);
        QCOMPARE(describe(makeCore()).first(), u"|Renamed|-|*|1234()|"_s);
        core->getDefaultFriendList()->getFriends().back()->setName("Last");
        core->stop(); // a change not yet written goes at the latest when the core stops
        QCOMPARE(writes->count, 3);
        tavrel::FileLayer::setInstance(nullptr);
    }

    void refusedFileKept_data() {
        QTest::addColumn<QByteArray>("readKey");
        QTest::addColumn<bool>("garbage");
        QTest::newRow("another key") << kOtherKey << false;
        QTest::newRow("not a database") << kKey << true;
    }
    // A file another key wrote, or that holds no database, is left byte for byte as it was,
    // even when contacts change afterwards; they are then kept in memory only.
    void refusedFileKept() {
        QFETCH(QByteArray, readKey);
        QFETCH(bool, garbage);
        useFriendKey(kKey);
        vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
        if (garbage)
            QVERIFY(tavrel::FileLayer::instance()->write(path().toStdString(), "no database here"));
        else
            fill(makeCore());
        const QByteArray before = readFileBytes(path());
        useFriendKey(readKey);
        auto core = makeCore();
        QCOMPARE(describe(core), QStringList());
        fill(core);
        QCOMPARE(describe(core), kFilled); // kept in memory
        QCOMPARE(readFileBytes(path()), before);
    }
};

QTEST_GUILESS_MAIN(TestFriendStore)
#include "tst_FriendStore.moc"
