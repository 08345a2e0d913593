// The recordings page in the real main window, over the application object with its real
// settings object, SDK thread and simulated network, on a profile whose recordings folder has a
// blank and a "%" in its path: driven by object names, mouse and keys; checked on disk (the
// recordings folder, the exported copies), by the questions of the window, and by renders.
#include "SettingsPagesDriver.h"
#include "VideoRecordingFile.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QSet>

using namespace Qt::StringLiterals;

class TestRecordingsPage : public QObject, private SettingsPagesDriver {
    Q_OBJECT

    // The headings drawn that do not name the month of the row right under them, and the rows
    // opening a month with no heading over them: "row: heading/month".
    QStringList wrongHeadings(QQuickItem *list) {
        QStringList out;
        const auto rowAt = [&](int index) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
            return row && row->isVisible() ? row : nullptr;
        };
        // The month the model gives the row, as a heading writes it.
        const auto monthOf = [&](int index) {
            QQmlExpression month(qmlContext(list), list,
                                 u"UtilsCpp.capitalizeWords(model.data(model.index(%1, 0), Qt.UserRole + 2))"_s.arg(index));
            return month.evaluate().toString();
        };
        QList<QQuickItem *> headings;
        for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems())
            if (child->objectName() == u"recordMonthHeading"_s && child->isVisible())
                headings << child;
        const int count = list->property("count").toInt();
        for (int index = 0; index < count; ++index) {
            QQuickItem *row = rowAt(index);
            if (!row)
                continue;
            QQuickItem *over = nullptr;
            for (QQuickItem *heading : std::as_const(headings))
                if (qAbs(heading->y() + heading->height() - row->y()) < 0.5)
                    over = heading;
            const QString month = monthOf(index);
            const bool opensMonth = index == 0 || monthOf(index - 1) != month;
            if (over && over->property("text").toString() != month)
                out << u"%1: %2/%3"_s.arg(index).arg(over->property("text").toString(), month);
            else if (!over && opensMonth)
                out << u"%1: none/%2"_s.arg(index).arg(month);
        }
        return out;
    }

private slots:
    void initTestCase() { startMainWindow(u"rururecordingspage"_s); }
    void cleanupTestCase() { stopMainWindow(); }
    void cleanup() {
        if (m_layout)
            leavePage();
        m_window->resize(1600, 900);
    }

    // The recordings page over the profile's folder (its path has a blank and a "%"): empty
    // state, then listed rows newest first, selection loads the player, export to a path with
    // a blank and "%", delete declined then confirmed.
    void recordings() {
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openRecordPage"));
        QTRY_COMPARE(currentPage(), u"recordPage"_s);
        QTRY_VERIFY(item(u"recordEmptyState"_s));
        QCOMPARE(item(u"recordEmptyText"_s)->property("text").toString(), u"No record"_s);
        QVERIFY(!item(u"recordSearchBar"_s));
        render(u"records-empty"_s);

        const QString older = QDir(m_savedCalls).filePath(u"2024-03-04_10-20-30_bob_.wav"_s);
        const QString newer = QDir(m_savedCalls).filePath(u"%1_carol_.wav"_s.arg(
            QDateTime::currentDateTime().addSecs(-60).toString(u"yyyy-MM-dd_hh-mm-ss"_s)));
        QVERIFY(writeWav(older, 2000));
        QVERIFY(writeWav(newer, 1500));
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = item(u"recordListView"_s)), 15000);
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QTRY_VERIFY(!list->property("loading").toBool());
        QTRY_VERIFY(item(u"recordRow0"_s) && item(u"recordRow1"_s));
        const auto fileOfRow = [&](int row) {
            QObject *core = item(u"recordRow"_s + QString::number(row))->property("recordingCore").value<QObject *>();
            return core ? core->property("fileName").toString() : QString();
        };
        QCOMPARE(fileOfRow(0), QFileInfo(newer).fileName());
        QCOMPARE(fileOfRow(1), QFileInfo(older).fileName());
        QVERIFY(!itemIn(item(u"recordRow0"_s), u"recordName"_s)->property("text").toString().isEmpty());
        QVERIFY(item(u"recordSearchBar"_s));
        render(u"records-listed"_s);

        // The filter ignores case and matches the file name literally; "*" shows all.
        QQuickItem *search = item(u"recordSearchBar"_s);
        for (const auto &[text, rows] : {std::pair{u"BOB"_s, 1}, std::pair{u"b.b"_s, 0}, std::pair{u"*"_s, 2},
                                         std::pair{QString(), 2}}) {
            search->setProperty("text", text);
            QTRY_COMPARE(list->property("count").toInt(), rows);
        }
        // Up and Down wrap around; nothing selected, Up takes the last row.
        list->forceActiveFocus();
        QTRY_VERIFY(list->hasActiveFocus());
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTest::keyClick(m_window, Qt::Key_Up);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 1);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 0);
        QTest::keyClick(m_window, Qt::Key_Up);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 1);
        QTRY_VERIFY(item(u"recordPlayerPanel"_s));
        // A rescan drops the selection and closes the player.
        QVERIFY(QMetaObject::invokeMethod(list, "reload"));
        QTRY_VERIFY(!list->property("selectedRecording").value<QObject *>());
        QTRY_VERIFY(!item(u"recordPlayerPanel"_s));
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QTRY_VERIFY(item(u"recordRow1"_s));

        clickItem(item(u"recordRow1"_s)->findChild<QQuickItem *>(u"recordRowArea"_s));
        QTRY_VERIFY(item(u"recordPlayerPanel"_s));
        QCOMPARE(item(u"recordPlayerName"_s)->property("text").toString(),
                 itemIn(item(u"recordRow1"_s), u"recordName"_s)->property("text").toString());
        QTRY_COMPARE(item(u"recordTimeLabel"_s)->property("text").toString(), u"00:02"_s);
        render(u"records-selected"_s);

        // Playback: play, pause, a seek while paused moves the bar without playing, the end
        // of the file returns to the start with the duration shown.
        QQuickItem *page = item(u"recordPage"_s);
        QObject *player = page->property("soundPlayer").value<QObject *>();
        QVERIFY(player);
        QObject *playerCore = player->property("core").value<QObject *>();
        QVERIFY(playerCore);
        QTRY_VERIFY(page->property("playerDuration").toInt() > 0);
        click(u"recordPlayPause"_s);
        QTRY_VERIFY(page->property("isPlaying").toBool());
        QTRY_VERIFY(itemIn(item(u"recordRow1"_s), u"recordPlayButton"_s)->property("imageSource").toString().contains(u"pause"_s));
        render(u"records-playing"_s);
        click(u"recordPlayPause"_s);
        QTRY_VERIFY(!page->property("isPlaying").toBool());
        const int duration = page->property("playerDuration").toInt();
        QQuickItem *bar = item(u"recordProgressBar"_s);
        QVERIFY(QMetaObject::invokeMethod(page, "seekTo", Q_ARG(double, bar->width() / 2), Q_ARG(double, bar->width())));
        QCOMPARE(page->property("playerPosition").toInt(), qRound(duration / 2.0));
        QTRY_COMPARE(playerCore->property("position").toInt(), qRound(duration / 2.0));
        QVERIFY(!page->property("isPlaying").toBool());
        QVERIFY(item(u"recordProgressFill"_s)->width() > 0);
        click(u"recordPlayPause"_s);
        QTRY_VERIFY(page->property("isPlaying").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!page->property("isPlaying").toBool(), 30000);
        QTRY_COMPARE(page->property("playerPosition").toInt(), 0);
        QCOMPARE(item(u"recordTimeLabel"_s)->property("text").toString(), u"00:02"_s);

        // Export: the recording's file name under a folder with a blank and a "%".
        const QString exportDir = m_root.filePath(u"export 100%"_s);
        QVERIFY(QDir().mkpath(exportDir));
        QObject *core = page->property("selectedCore").value<QObject *>();
        QVERIFY(core);
        bool exported = false;
        QVERIFY(QMetaObject::invokeMethod(core, "exportTo", Q_RETURN_ARG(bool, exported),
                                          Q_ARG(QString, exportDir)));
        QVERIFY(exported);
        QVERIFY(QFile::exists(QDir(exportDir).filePath(u"2024-03-04_10-20-30_bob_.wav"_s)));

        // Delete: declined keeps the file, confirmed removes file and row and closes the player.
        click(u"recordDeleteButton"_s);
        answer(false);
        QVERIFY(QFile::exists(older));
        QVERIFY(item(u"recordPlayerPanel"_s));
        click(u"recordDeleteButton"_s);
        answer(true);
        QTRY_VERIFY(!QFile::exists(older));
        QTRY_VERIFY(!item(u"recordPlayerPanel"_s));
        QTRY_COMPARE(list->property("count").toInt(), 1);
    }

    // A video call's recording (Matroska with a picture and a sound track, written here with
    // FFmpeg's libraries, not the recorder): probed as video, its row carries the camera mark
    // while a sound recording keeps the phone; selected, the video item takes the place of the
    // sound picture above the same controls, and its sound plays.
    void recordingsVideo() {
        const QString video = QDir(m_savedCalls).filePath(u"%1_dave_.mkv"_s.arg(
            QDateTime::currentDateTime().toString(u"yyyy-MM-dd_hh-mm-ss"_s)));
        // Six seconds: long enough to see the picture move after the first frame showed, on a
        // loaded machine.
        QVERIFY2(VideoRecordingFile::write(video, 6000), "FFmpeg's libraries wrote no VP8 recording");
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openRecordPage"));
        QTRY_COMPARE(currentPage(), u"recordPage"_s);
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = item(u"recordListView"_s)), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 2, 15000);
        QTRY_VERIFY(!list->property("loading").toBool());
        const auto coreOfRow = [&](int row) -> QObject * {
            QQuickItem *rowItem = item(u"recordRow"_s + QString::number(row));
            return rowItem ? rowItem->property("recordingCore").value<QObject *>() : nullptr;
        };
        QTRY_VERIFY(coreOfRow(0) && coreOfRow(1));
        const int videoRow = coreOfRow(0)->property("fileName").toString() == QFileInfo(video).fileName() ? 0 : 1;
        QCOMPARE(coreOfRow(videoRow)->property("fileName").toString(), QFileInfo(video).fileName());
        QTRY_VERIFY(coreOfRow(videoRow)->property("isVideo").toBool());
        QVERIFY(!coreOfRow(1 - videoRow)->property("isVideo").toBool());
        const auto kindIcon = [&](int row) {
            return itemIn(item(u"recordRow"_s + QString::number(row)), u"recordKindIcon"_s)->property("imageSource").toString();
        };
        QVERIFY2(kindIcon(videoRow).contains(u"video-camera"_s), qPrintable(kindIcon(videoRow)));
        QVERIFY2(kindIcon(1 - videoRow).contains(u"phone"_s), qPrintable(kindIcon(1 - videoRow)));

        // A scan the test did not ask for (the folder's watcher, the retry of a file not yet
        // readable) drops a selection made while it runs, with the rows: the row is clicked
        // again once the list has settled.
        QQuickItem *page = item(u"recordPage"_s);
        const auto selected = [&] { return page->property("selectedCore").value<QObject *>(); };
        const auto loading = [&] { return list->property("loading").toBool(); };
        int clicks = 0;
        while (!(selected() && selected() == coreOfRow(videoRow)) && clicks < 5) {
            QTRY_VERIFY(!loading());
            clickItem(item(u"recordRow"_s + QString::number(videoRow))->findChild<QQuickItem *>(u"recordRowArea"_s));
            ++clicks;
            // Its outcome is the loop's condition, read again above.
            (void)QTest::qWaitFor([&] { return !loading() && (!selected() || selected() == coreOfRow(videoRow)); }, 15000);
        }
        QVERIFY2(selected() && selected() == coreOfRow(videoRow), qPrintable(u"%1 clicks"_s.arg(clicks)));
        QTRY_VERIFY(item(u"recordPlayerPanel"_s));
        QCOMPARE(item(u"recordPlayerName"_s)->property("text").toString(),
                 itemIn(item(u"recordRow"_s + QString::number(videoRow)), u"recordName"_s)->property("text").toString());
        QTRY_VERIFY(item(u"recordVideo"_s));
        QQuickItem *area = item(u"recordMediaArea"_s);
        QQuickItem *musicIcon = area->findChild<QQuickItem *>(u"recordMusicIcon"_s);
        QVERIFY(musicIcon);
        QVERIFY(!musicIcon->isVisible());
        QQuickItem *videoItem = item(u"recordVideo"_s);
        QQuickItem *transport = item(u"recordTransport"_s);
        // The video fills the media area down to the controls, which stay on top of the panel.
        QVERIFY(videoItem->width() > 0 && videoItem->height() > 0);
        QCOMPARE(videoItem->mapToItem(area, QPointF(0, 0)), QPointF(0, 0));
        QCOMPARE(videoItem->width(), area->width());
        QVERIFY(videoItem->mapToItem(area, QPointF(0, videoItem->height())).y() <= transport->y() + 0.5);
        QVERIFY(transport->isVisible() && item(u"recordPlayPause"_s)->isVisible());
        QTRY_COMPARE(item(u"recordTimeLabel"_s)->property("text").toString(), u"00:06"_s);
        QTRY_VERIFY(page->property("playerDuration").toInt() > 0);
        render(u"records-video"_s);

        // Playing, the video item shows the file's moving gradient: bright, many colours, and a
        // later picture differs from an earlier one.
        click(u"recordPlayPause"_s);
        QTRY_VERIFY(page->property("isPlaying").toBool());
        QTRY_VERIFY(item(u"recordVideo"_s));
        const auto videoShot = [&]() {
            QQuickItem *shown = item(u"recordVideo"_s);
            if (!shown)
                return QImage();
            const QImage window = m_window->grabWindow();
            const qreal ratio = window.devicePixelRatio();
            const QRectF scene = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
            return window.copy(QRectF(scene.topLeft() * ratio, scene.size() * ratio).toRect());
        };
        const auto showsGradient = [](const QImage &shot) {
            if (shot.width() < 8 || shot.height() < 8)
                return false;
            int samples = 0, lit = 0;
            QSet<QRgb> colours;
            for (int y = 2; y < shot.height() - 2; y += 4)
                for (int x = 2; x < shot.width() - 2; x += 4) {
                    const QColor colour = shot.pixelColor(x, y);
                    ++samples;
                    lit += colour.red() + colour.green() + colour.blue() > 120;
                    colours.insert(colour.rgb());
                }
            return lit * 2 > samples && colours.size() > 30;
        };
        QImage early;
        QTRY_VERIFY_WITH_TIMEOUT(showsGradient(early = videoShot()), 5000);
        // The 4:3 picture keeps its proportions in the wider area: black bands left and right.
        // (The item was made anew when playing started.)
        QQuickItem *playingVideo = item(u"recordVideo"_s);
        QVERIFY(playingVideo);
        if (playingVideo->width() > playingVideo->height() * 4 / 3 + 8) {
            const int middle = early.height() / 2;
            QCOMPARE(early.pixelColor(1, middle), QColor(Qt::black));
            QCOMPARE(early.pixelColor(early.width() - 2, middle), QColor(Qt::black));
            QVERIFY(early.pixelColor(early.width() / 2, middle) != QColor(Qt::black));
        }
        render(u"records-video-playing"_s);
        QTRY_VERIFY_WITH_TIMEOUT(videoShot() != early || !page->property("isPlaying").toBool(), 5000);
        QVERIFY2(page->property("isPlaying").toBool(), "the picture did not move while the recording played");
        QTRY_VERIFY_WITH_TIMEOUT(!page->property("isPlaying").toBool(), 30000);
        QTRY_COMPARE(page->property("playerPosition").toInt(), 0);
    }

    // Each month heading names the month of the row under it, and every row that opens a month
    // has one, through searches that leave one month and then all of them again: the list
    // reuses its heading items.
    void monthHeadings() {
        const QStringList older{QDir(m_savedCalls).filePath(u"2025-07-14_09-00-00_erin_.wav"_s),
                                QDir(m_savedCalls).filePath(u"2024-03-05_11-00-00_bob_.wav"_s)};
        for (const QString &path : older)
            QVERIFY(writeWav(path, 1000));
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openRecordPage"));
        QTRY_COMPARE(currentPage(), u"recordPage"_s);
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = item(u"recordListView"_s)), 15000);
        // The two of today from the cases before, and the two older ones.
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 4, 15000);
        QTRY_VERIFY(!list->property("loading").toBool());
        QStringList wrong;
        QTRY_VERIFY2((wrong = wrongHeadings(list)).isEmpty(), qPrintable(wrong.join(u"; "_s)));

        QQuickItem *search = item(u"recordSearchBar"_s);
        for (const auto &[text, rows] : {std::pair{u"bob"_s, 1}, std::pair{QString(), 4}, std::pair{u"erin"_s, 1},
                                         std::pair{u"bob"_s, 1}, std::pair{u"erin"_s, 1}, std::pair{u"_"_s, 4}}) {
            search->setProperty("text", text);
            QTRY_COMPARE(list->property("count").toInt(), rows);
            QTRY_VERIFY2((wrong = wrongHeadings(list)).isEmpty(), qPrintable(text + u": "_s + wrong.join(u"; "_s)));
        }
        render(u"records-months"_s);
        search->setProperty("text", QString());
        for (const QString &path : older)
            QVERIFY(QFile::remove(path));
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 2, 15000);
    }

    // The file URLs of the dialogs: a blank and a "%" survive both ways.
    void dialogUrls() {
        const QString path = u"/tmp/ring tones/100% loud.wav"_s;
        const QUrl url = Utils::fromLocalFile(path);
        QCOMPARE(url.toString(QUrl::FullyEncoded), u"file:///tmp/ring%20tones/100%25%20loud.wav"_s);
        QCOMPARE(Utils::toLocalFile(QVariant(url)), path);
        QCOMPARE(Utils::toLocalFile(QVariant(url.toString(QUrl::FullyEncoded))), path);
        QCOMPARE(Utils::toLocalFile(QVariant(path)), path);
        QCOMPARE(Utils::toLocalFile(QVariant(u"https://example.org/x.wav"_s)), QString());
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestRecordingsPage>(argc, argv);
}
#include "tst_RecordingsPage.moc"
