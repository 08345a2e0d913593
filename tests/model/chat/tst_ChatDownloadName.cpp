// Received file names stay plain names in the download folder, and deletion stays inside it.
#include "model/chat/ChatDownloadName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test gets a fresh temporary root with "dl" as the download folder in it. Files meant to lie
// outside the folder go into the root, so they disappear with it.
class TestChatDownloadName : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Assigning a new directory removes the previous one with its files. Rows therefore start
        // empty, which the link in deletionStaysInside needs, as QFile::link does not overwrite.
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QVERIFY(QDir(m_root->path()).mkpath(u"dl"_s));
        // The slash at the end is part of the value: the tests append names to it directly.
        m_folder = m_root->path() + u"/dl/"_s;
    }

    // An unacceptable name is replaced as a whole, not repaired: "a/b" becomes the fallback and
    // not "b".
    void names_data() {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QString>("stored");
        const QString fallback = QString::fromLatin1(ChatDownloadName::kFallbackName);
        QTest::newRow("plain") << u"photo.jpg"_s << u"photo.jpg"_s;
        QTest::newRow("climbing out") << u"../../.config/autostart/x.desktop"_s << fallback;
        QTest::newRow("a folder in it") << u"a/b"_s << fallback;
        QTest::newRow("backslash") << u"a\\b"_s << fallback;
        QTest::newRow("dot dot") << u".."_s << fallback;
        QTest::newRow("dot") << u"."_s << fallback;
        QTest::newRow("empty") << QString() << fallback;
        QTest::newRow("newline") << u"evil\nname.txt"_s << fallback;
        // U+202E reverses how the text after it is displayed, so the name a user sees would differ
        // from the real one.
        QTest::newRow("bidirectional override") << u"gpj\u202E.exe"_s << fallback;
        QTest::newRow("absolute") << u"/etc/passwd"_s << fallback;
    }
    void names() {
        QFETCH(QString, announced);
        QFETCH(QString, stored);
        QCOMPARE(ChatDownloadName::safeName(announced), stored);
        const QString path = ChatDownloadName::pathInFolder(m_folder, announced);
        // The folder is still empty here, so no number is added to the name.
        QCOMPARE(path, m_folder + stored);
        QVERIFY(ChatDownloadName::isInFolder(path, m_folder));
    }

    // 300 characters: cut to what a file system takes, the suffix kept.
    void longName() {
        const QString name = QString(300, u'a') + u".pdf"_s;
        const QString safe = ChatDownloadName::safeName(name);
        QVERIFY(safe.toUtf8().size() <= 255);
        QVERIFY(safe.endsWith(u".pdf"_s));
        // This letter takes two bytes in UTF-8, so the name has 600. Cutting it to 255 characters
        // would still leave 510 bytes; the limit counts bytes.
        const QString wide = QString(300, QChar(0x00E9));
        QVERIFY(ChatDownloadName::safeName(wide).toUtf8().size() <= 255);
        // It can be made in the folder.
        QFile file(ChatDownloadName::pathInFolder(m_folder, name));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    }

    // Taken names get " (n)" up to 99, then the download is refused.
    void collisions() {
        auto touch = [this](const QString &name) {
            QFile file(m_folder + name);
            return file.open(QIODevice::WriteOnly);
        };
        QVERIFY(touch(u"a.tar.gz"_s));
        // The number goes before the whole ".tar.gz", not just before the last suffix.
        QCOMPARE(ChatDownloadName::pathInFolder(m_folder, u"a.tar.gz"_s), m_folder + u"a (1).tar.gz"_s);
        // Together with the plain name this takes 100 names, the last being "a (99).tar.gz".
        for (int n = 1; n <= 99; ++n)
            QVERIFY(touch(u"a (%1).tar.gz"_s.arg(n)));
        // An empty path is how the refusal is reported, so callers have to check for it before
        // opening a file.
        QVERIFY(ChatDownloadName::pathInFolder(m_folder, u"a.tar.gz"_s).isEmpty());
    }

    // Deletion judges the real place of the file, never a text prefix.
    void deletionStaysInside_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::newRow("a file of the folder") << u"in.txt"_s << true;
        QTest::newRow("climbing out by ..") << u"../x"_s << false;
        QTest::newRow("a sibling sharing the prefix") << u"../dl-other/x"_s << false;
        QTest::newRow("a link to a file outside") << u"link"_s << false;
        // Only files directly in the folder count as inside; one level deeper is already refused.
        QTest::newRow("a file in a subfolder") << u"sub/y"_s << false;
    }
    void deletionStaysInside() {
        QFETCH(QString, path);
        QFETCH(bool, inside);
        QVERIFY(QDir(m_root->path()).mkpath(u"dl-other"_s));
        QVERIFY(QDir(m_folder).mkpath(u"sub"_s));
        // Every target exists in every row, so a false result comes from where the file is and not
        // from its absence.
        for (const QString &name : {m_folder + u"in.txt"_s, m_root->path() + u"/x"_s, m_root->path() + u"/dl-other/x"_s,
                                    m_folder + u"sub/y"_s}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The link itself lies in the folder and only its target is outside, so the check has to
        // follow it to give false.
        QVERIFY(QFile::link(m_root->path() + u"/x"_s, m_folder + u"link"_s));
        QCOMPARE(ChatDownloadName::isInFolder(m_folder + path, m_folder), inside);
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder;
};

QTEST_GUILESS_MAIN(TestChatDownloadName)
#include "tst_ChatDownloadName.moc"
