// The UI facade's helpers for files, avatars and images.
#include "tst_Utils.h"

// A free name comes back as given; a taken one gets a number in brackets, and the optional flag
// reports whether a name was found. The taken names are real files, which the file helper puts
// into the test folder.
void TestUtils::safeFilePath() {
    QCOMPARE(Utils::getSafeFilePath(u"relative/never.txt"_s), u"relative/never.txt"_s);
    bool success = false;
    QVERIFY(!file(u"safe/a.txt"_s).isEmpty());
    QVERIFY(!file(u"safe/a (1).txt"_s).isEmpty());
    QVERIFY(!file(u"safe/a (2).txt"_s).isEmpty());
    // With a.txt, a (1).txt and a (2).txt in place, 3 is the lowest free number.
    QCOMPARE(Utils::getSafeFilePath(m_dir.filePath(u"safe/a.txt"_s), &success), m_dir.filePath(u"safe/a (3).txt"_s));
    QVERIFY(success);
    file(u"safe/report.tar.gz"_s);
    // The number goes in before the first dot of the name, so a compound suffix such as .tar.gz
    // stays whole.
    QCOMPARE(Utils::getSafeFilePath(m_dir.filePath(u"safe/report.tar.gz"_s)), m_dir.filePath(u"safe/report (1).tar.gz"_s));
    file(u"safe/notes"_s);
    // Without a suffix the dot is still written after the number, hence the expected name ends in
    // a dot.
    QCOMPARE(Utils::getSafeFilePath(m_dir.filePath(u"safe/notes"_s)), m_dir.filePath(u"safe/notes (1)."_s));
    // Every number taken.
    file(u"full/b.txt"_s);
    // Together with b.txt itself this fills the plain name and the numbers 1 to 99, so the search
    // has to give up.
    for (int n = 1; n <= 99; ++n)
        file(u"full/b (%1).txt"_s.arg(n));
    // The flag still holds true from the earlier call, so the check after this one proves that a
    // failed search writes false and does not just leave the variable alone.
    QCOMPARE(Utils::getSafeFilePath(m_dir.filePath(u"full/b.txt"_s), &success), QString());
    QVERIFY(!success);
}

void TestUtils::savedFilename() {
    static const QRegularExpression stamp(u"^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}_"_s);
    // The characters between the letters, the hyphen and the plus sign included, are dropped and
    // not replaced, which leaves abcdefghijk. The user name loses its underscore too, so the
    // underscores left in the result are those of the time stamp and the separators.
    const QString name = Utils::generateSavedFilename(u"john_doe"_s, u"a<b>:c\"d/e\\f?g*h+i|j-k"_s);
    QVERIFY2(stamp.match(name).hasMatch(), qPrintable(name));
    QVERIFY(name.endsWith(u"_johndoe_abcdefghijk"_s));
    QVERIFY(Utils::generateSavedFilename(u"john-doe"_s, QString()).endsWith(u"_johndoe_"_s));
    // With both parts empty the two separators remain: the one that closes the time stamp and the
    // one between user and file name.
    QVERIFY(Utils::generateSavedFilename(QString(), QString()).endsWith(u"__"_s));
}

// An import copies the picture into the avatars folder under a fresh random name and returns an
// image provider address, not a path. The test checks the address, the copy's permissions and the
// number of files in the folder.
void TestUtils::avatar() {
    const QString avatars = Paths::getAvatarsDirPath();
    const auto count = [&] { return QDir(avatars).entryList(QDir::Files).size(); };
    // The folder may already hold files, so the later checks compare against this count instead of
    // a fixed number.
    const int before = count();
    // The upper-case suffix is deliberate: the pattern below expects the copy to end in lower-case
    // .png.
    const QString picture = file(u"pictures/me.PNG"_s, png());
    const QString uri = Utils::createAvatar(QUrl::fromLocalFile(picture));
    static const QRegularExpression form(
        u"^image://avatar/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.png$"_s);
    QVERIFY2(form.match(uri).hasMatch(), qPrintable(uri));
    // Cutting off the provider prefix, 15 characters, leaves the bare file name, which is then
    // looked up in the avatars folder.
    const QString copy = QDir(avatars).filePath(uri.mid(int(std::strlen("image://avatar/"))));
    QVERIFY(QFile::exists(copy));
    QCOMPARE(QFile::permissions(copy) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // A second import is a second copy.
    QVERIFY(Utils::createAvatar(QUrl::fromLocalFile(picture)) != uri);
    QCOMPARE(count(), before + 2);
    // Not a picture, missing, or not a local file: nothing copied.
    QCOMPARE(Utils::createAvatar(QUrl::fromLocalFile(file(u"pictures/fake.png"_s, "not a picture"))), QString());
    QCOMPARE(Utils::createAvatar(QUrl::fromLocalFile(m_dir.filePath(u"pictures/none.png"_s))), QString());
    QCOMPARE(Utils::createAvatar(QUrl(u"https://example.org/a.png"_s)), QString());
    // The count has not moved since the two good imports, so a refused one leaves no partial copy
    // behind.
    QCOMPARE(count(), before + 2);
}

// The checksum is SHA-256 as lower-case hex. An empty file has a digest of its own, so an empty
// result can only mean that the path could not be read, as for a missing file or a folder.
void TestUtils::checksum() {
    QCOMPARE(Utils::getFileChecksum(file(u"empty.bin"_s)),
             u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_s);
    // FIPS 180-2 test vector "abc".
    QCOMPARE(Utils::getFileChecksum(file(u"abc.bin"_s, "abc")),
             u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s);
    QCOMPARE(Utils::getFileChecksum(m_dir.filePath(u"missing.bin"_s)), QString());
    QCOMPARE(Utils::getFileChecksum(m_dir.path()), QString());
}

void TestUtils::vcard() {
    const QString first = Utils::createVCardFile(u"JohnDoe"_s, u"BEGIN:VCARD\nFN:John Doe with a long name\nEND:VCARD\n"_s);
    QVERIFY(!first.isEmpty());
    // The same name gives the same path, and this text is shorter than the first. If the file were
    // not truncated on writing, the tail of the longer card would show up in the comparison below.
    const QString second = Utils::createVCardFile(u"JohnDoe"_s, u"BEGIN:VCARD\nFN:Jö\nEND:VCARD\n"_s);
    QCOMPARE(second, first);
    QFile card(first);
    QVERIFY(card.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(card.readAll()), u"BEGIN:VCARD\nFN:Jö\nEND:VCARD\n"_s);
    // The one contact file in the clear: readable by its owner only.
    QCOMPARE(QFileInfo(first).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
}

// Names come from other people: the stem names one file inside the cards folder, never a
// hidden file, a parent folder or a name the file system refuses.
void TestUtils::vcardNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("empty") << QString() << u".vcf"_s;
    // Removing the separators leaves "....evilname", and then the leading dots go. In the reverse
    // order the second pair of dots would survive as "..evilname".
    QTest::newRow("separators") << u"../..\\evil/name"_s << u"evilname.vcf"_s;
    QTest::newRow("parent only") << u".."_s << u".vcf"_s;
    QTest::newRow("newline") << u"Ann\nBell"_s << u"AnnBell.vcf"_s;
    // Tab, bell and the invisible left-to-right mark are dropped without a blank in their place.
    QTest::newRow("controls") << u"A\tB"_s + QChar(7) + u"C"_s + QChar(0x200e) + u"D"_s << u"ABCD.vcf"_s;
    QTest::newRow("inner dots kept") << u"J.R..Smith"_s << u"J.R..Smith.vcf"_s;
    QTest::newRow("unicode") << u"Jürgen Ölmann"_s << u"Jürgen Ölmann.vcf"_s;
    QTest::newRow("300 characters") << QString(300, u'a') << QString(200, u'a') + u".vcf"_s;
    // Read with the row above, this shows that the limit is 200 bytes of UTF-8, not 200
    // characters: 200 one-byte letters fit, but only 100 two-byte ones, and no letter is cut in
    // half.
    QTest::newRow("long two-byte") << QString(150, u'é') << QString(100, u'é') + u".vcf"_s;
}

void TestUtils::vcardNames() {
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    // A card with a harmless name reveals the cards folder, so the next card can be checked to
    // land in the same one.
    const QString folder = QFileInfo(Utils::createVCardFile(u"Folder"_s, u"x"_s)).absolutePath();
    const QString path = Utils::createVCardFile(name, u"BEGIN:VCARD\nEND:VCARD\n"_s);
    QVERIFY2(!path.isEmpty(), "the card could not be written");
    QCOMPARE(QFileInfo(path).absolutePath(), folder);
    QCOMPARE(QFileInfo(path).fileName(), fileName);
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFileDevice::Permissions());
}

void TestUtils::image() {
    QCOMPARE(Utils::getImage(file(u"img/plain.png"_s, png(4, 3))).size(), QSize(4, 3));
    // A picture whose suffix lies about its content is read by its content.
    QCOMPARE(Utils::getImage(file(u"img/lying.jpg"_s, png(5, 2))).size(), QSize(5, 2));
    QVERIFY(Utils::getImage(file(u"img/text.png"_s, "hello")).isNull());
    QVERIFY(Utils::getImage(m_dir.filePath(u"img/missing.png"_s)).isNull());
}

void TestUtils::iconAsPng() {
    const QString svg = file(u"icons/dot.svg"_s,
                             "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                             "<rect width='10' height='10' fill='#ff0000'/></svg>");
    // The drawing is 10 by 10, so a 16 by 16 result shows that it is rendered to the size asked
    // for.
    const QString path = Utils::getIconAsPng(svg, QSize(16, 16));
    QVERIFY(!path.isEmpty());
    QVERIFY(QFileInfo(path).fileName() == u"rururarezov_dot.png"_s);
    const QImage written(path);
    QCOMPARE(written.size(), QSize(16, 16));
    QCOMPARE(QColor(written.pixel(8, 8)), QColor(Qt::red));
    // Owner-only, in a folder of the user's own.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    QCOMPARE(QFile::permissions(QFileInfo(path).absolutePath()) & (QFile::ReadOther | QFile::ExeOther),
             QFile::Permissions());
    // The first size asked wins.
    QCOMPARE(Utils::getIconAsPng(svg, QSize(64, 64)), path);
    QCOMPARE(QImage(path).size(), QSize(16, 16));
    // Not an SVG: nothing written.
    const QString bad = file(u"icons/bad.svg"_s, "<svg broken");
    QCOMPARE(Utils::getIconAsPng(bad, QSize(16, 16)), QString());
    // A later call would take a leftover file for a finished icon, so a failed rendering must not
    // leave one.
    QVERIFY(!QFile::exists(QFileInfo(path).absolutePath() + u"/rururarezov_bad.png"_s));
    // The internal image provider's path reads the same file from the resources.
    const QString internal = Utils::getIconAsPng(u"image://internal/phone.svg"_s, QSize(8, 8));
    QCOMPARE(QFileInfo(internal).fileName(), u"rururarezov_phone.png"_s);
    QCOMPARE(QImage(internal).size(), QSize(8, 8));
}

void TestUtils::fileKinds_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("kinds"); // i image, a animated, v video, p pdf, t text, h thumbnail
    QTest::newRow("empty path") << QString() << QByteArray() << false << QString();
    // With no file to read, the name alone decides the kind.
    QTest::newRow("picture name, no file") << u"kinds/ghost.png"_s << QByteArray() << false << u"ih"_s;
    QTest::newRow("picture") << u"kinds/still.png"_s << png() << true << u"ih"_s;
    QTest::newRow("three-frame GIF") << u"kinds/moving.gif"_s << gif(3) << true << u"ah"_s;
    // The frame count decides: a GIF with one frame is a still image, with three it is animated
    // and no longer counts as an image.
    QTest::newRow("one-frame GIF") << u"kinds/one.gif"_s << gif(1) << true << u"ih"_s;
    // Named as a picture, so not text; unreadable, so not a picture either.
    QTest::newRow("picture name, other content") << u"kinds/fake.png"_s << QByteArray("plain words\n") << true << QString();
    QTest::newRow("video name") << u"kinds/clip.mp4"_s << QByteArray() << false << u"vh"_s;
    QTest::newRow("pdf") << u"kinds/doc.pdf"_s << QByteArray("%PDF-1.4\n%%EOF\n") << true << u"p"_s;
    QTest::newRow("plain text") << u"kinds/notes.txt"_s << QByteArray("hello\n") << true << u"t"_s;
    QTest::newRow("html") << u"kinds/page.html"_s << QByteArray("<html><body>x</body></html>") << true << u"t"_s;
    QTest::newRow("OpenDocument text name") << u"kinds/letter.odt"_s << QByteArray() << false << u"t"_s;
}

void TestUtils::fileKinds() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    QFETCH(QString, kinds);
    // Three cases: the empty path, a file written with the row's content, or a path where nothing
    // is created.
    const QString path = name.isEmpty() ? QString() : create ? file(name, content) : m_dir.filePath(name);
    // Each predicate is compared with the presence of its letter, so a row also states what the
    // file is not.
    QCOMPARE(Utils::isImage(path), kinds.contains(u'i'));
    QCOMPARE(Utils::isAnimatedImage(path), kinds.contains(u'a'));
    QCOMPARE(Utils::isVideo(path), kinds.contains(u'v'));
    QCOMPARE(Utils::isPdf(path), kinds.contains(u'p'));
    QCOMPARE(Utils::isText(path), kinds.contains(u't'));
    QCOMPARE(Utils::canHaveThumbnail(path), kinds.contains(u'h'));
    QCOMPARE(Utils::fileExists(path), create);
}

void TestUtils::filename_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QUrl(u"https://x.org/a/b.txt"_s) << u"b.txt"_s;
    // Percent escapes are decoded once: %20 becomes a blank and %25 a plain percent sign.
    QTest::newRow("escapes decoded") << QUrl(u"https://x.org/a/my%20file%25.txt"_s) << u"my file%.txt"_s;
    QTest::newRow("trailing slash") << QUrl(u"https://x.org/a/"_s) << QString();
    QTest::newRow("local") << QUrl::fromLocalFile(u"/tmp/x y.png"_s) << u"x y.png"_s;
}

void TestUtils::filename() {
    QFETCH(QUrl, url);
    QFETCH(QString, name);
    QCOMPARE(Utils::getFilename(url), name);
}

void TestUtils::captureFolder() {
    const QString folder = Utils::getCaptureDirpaths();
    // The folder is removed first, so the next call has to create it again and return the same
    // path.
    QVERIFY(QDir(folder).removeRecursively());
    QCOMPARE(Utils::getCaptureDirpaths(), folder);
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(folder.contains(u"rururarezov/captures"_s));
}
