// Stars given in one run of the core owner are there in the next: the contacts live in the
// encrypted profile, owner-only, and the favourite's number never shows in the file.
#include "model/core/CoreModel.h"
#include "model/dnd/FavoriteSnapshot.h"
#include "model/dnd/HistoryFavorite.h"
#include "model/tool/ToolModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"
#include "tool/paths/Paths.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

// Runs the core owner twice on one profile: the first run stars a number through the history
// favourite, the second looks for that star. Between the runs, with the owner stopped, the
// contacts file is examined on disk. The fixture supplies the profile, the owner's thread and
// inSdk(), which hands each lambda's result back to the test.
class TestFavoritesAcrossRestart : public QObject, private CoreModelFixture {
    Q_OBJECT

private slots:
    void init() { QVERIFY(makeProfile(u"rurufavorites"_s, "[ui]\nrc_version=10\n")); }
    void cleanup() {
        QVERIFY(stopOwnThread());
        m_core.reset();
    }

    void starKeptAcrossRestart() {
        QVERIFY(startInOwnThread());
        QStringList announced;
        const auto written = inSdk([&] {
            auto model = m_ownModel.lock();
            // A direct connection runs the slot inside the emit, so the announcement is recorded
            // without waiting for an event loop.
            connect(model.get(), &CoreModel::friendCreated, model.get(),
                    [&](const std::shared_ptr<tavrel::Friend> &) { announced << u"created"_s; }, Qt::DirectConnection);
            // With no country the key stays national, 07700900123, which is also what the second
            // run asks for.
            const Dnd::HistoryFavorite favorite(u"sip:07700900123@pbx.example.com"_s, QString());
            const auto result = favorite.write(m_core, [] { return ToolModel::getAppFriendList(); }, true,
                                               Dnd::announceOn(model));
            return result.status == FavoriteStar::StarStatus::CreatedContact && result.starredAfter &&
                   favorite.read(m_core, nullptr);
        });
        QVERIFY(written);
        QCOMPARE(announced, QStringList{u"created"_s});
        QVERIFY(stopOwnThread());
        // Gives up the test's own reference to the first core before the file is read and a second
        // run starts.
        m_core.reset();

        const QString file = Paths::getFriendsListFilePath();
        const QByteArray raw = readFileBytes(file);
        QVERIFY(raw.startsWith("vxEncryptedFs"));
        QVERIFY(!raw.contains("07700900123"));
        // Masks out the owner's bits, so only read or write access for group and others fails the
        // check.
        QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());

        QVERIFY(startInOwnThread());
        const auto kept = inSdk([&] {
            // Cached keys could answer for the contacts; dropping them makes the read below depend
            // on what was loaded.
            Dnd::invalidateFavoriteSnapshot();
            const auto list = m_core->getFriendListByName("app_friends");
            const bool starred = list && list->getFriends().size() == 1 && list->getFriends().front()->getStarred();
            return starred && Dnd::HistoryFavorite(u"07700900123"_s, QString()).read(m_core, nullptr);
        });
        QVERIFY(kept);
    }
};

QTEST_GUILESS_MAIN(TestFavoritesAcrossRestart)
#include "tst_FavoritesAcrossRestart.moc"
