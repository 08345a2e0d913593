// The settings pages in the real main window, over the application object with its real
// settings object, SDK thread and simulated network, on a profile in the run's throw-away XDG
// folders: driven by object names, mouse and keys; checked on disk (the configuration, the
// autostart entry), by the toasts and questions of the window, and by renders.
#include "SettingsPagesDriver.h"
#include "model/core/CoreModel.h"

#include <QLocale>
#include <QQmlContext>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStyleHints>

using namespace Qt::StringLiterals;

class TestSettingsPages : public QObject, private SettingsPagesDriver {
    Q_OBJECT

private slots:
    void initTestCase() { startMainWindow(u"rurusettingspages"_s); }
    void cleanupTestCase() { stopMainWindow(); }
    void cleanup() {
        if (m_layout)
            leavePage();
        m_window->resize(1600, 900);
    }

    // A new settings page: the heading, the four families in order with Calls selected and
    // shown; Down moves the focus without loading, Return loads; no wrap at the ends; the
    // selected family again gives a fresh layout; reopening starts on Calls.
    void familiesAndKeys() {
        openSettings();
        QCOMPARE(item(u"settingsMenuTitle"_s)->property("text").toString(), u"Settings"_s);
        const QStringList titles{u"Calls"_s, u"General"_s, u"Voicemail greeting"_s, u"Updates"_s};
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(item(u"settingsFamily"_s + QString::number(i))->property("titleText").toString(), titles.at(i));
        QVERIFY(item(u"settingsFamily0"_s)->property("isSelected").toBool());
        QVERIFY(item(u"settingsSaveButton"_s));

        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QQuickItem *calls = item(u"settingsFamily0"_s);
        calls->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(calls->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Up);
        QVERIFY(calls->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY(item(u"settingsFamily1"_s)->hasActiveFocus());
        QVERIFY(item(u"callSettingsLayout"_s));
        QVERIFY(!item(u"settingsFamily1"_s)->property("isSelected").toBool());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(item(u"generalSettingsLayout"_s));
        QVERIFY(item(u"settingsFamily1"_s)->property("isSelected").toBool());
        QVERIFY(!item(u"callSettingsLayout"_s));
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY(item(u"settingsFamily3"_s)->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Down);
        QVERIFY(item(u"settingsFamily3"_s)->hasActiveFocus());

        QPointer<QQuickItem> general = item(u"generalSettingsLayout"_s);
        openFamily(1, u"generalSettingsLayout"_s);
        QTRY_VERIFY(!general);
        openFamily(3, u"aboutSettingsLayout"_s);
        QVERIFY(!item(u"settingsSaveButton"_s));
        openFamily(2, u"voicemailGreetingSettingsLayout"_s);
        QVERIFY(!item(u"settingsSaveButton"_s));
        leavePage();
        openSettings();
        QVERIFY(item(u"settingsFamily0"_s)->property("isSelected").toBool());
    }

    // Each family, wide and narrow: below 981 scaled pixels the sections stack, crossing it
    // while resizing switches back.
    void familyRenders_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("layout");
        QTest::newRow("calls") << 0 << u"callSettingsLayout"_s;
        QTest::newRow("general") << 1 << u"generalSettingsLayout"_s;
        QTest::newRow("greeting") << 2 << u"voicemailGreetingSettingsLayout"_s;
        QTest::newRow("updates") << 3 << u"aboutSettingsLayout"_s;
    }
    void familyRenders() {
        QFETCH(int, family);
        QFETCH(QString, layout);
        openSettings();
        openFamily(family, layout);
        QQuickItem *page = item(layout);
        const qreal threshold = page->property("minimumWidthForSwitchintToRowLayout").toReal();
        m_window->resize(1900, 900);
        QTRY_VERIFY(page->width() >= threshold);
        QTRY_VERIFY(!page->property("useVerticalLayout").toBool());
        render(QString::fromLatin1(QTest::currentDataTag()) + u"-wide"_s);
        m_window->resize(1100, 900);
        QTRY_VERIFY(page->width() < threshold);
        QTRY_VERIFY(page->property("useVerticalLayout").toBool());
        render(QString::fromLatin1(QTest::currentDataTag()) + u"-narrow"_s);
    }

    // The mouse wheel scrolls a family taller than the window, over its texts, over every kind
    // of control it holds (device lists, sliders, the microphone meter, the ringtone row, a
    // switch) and over the blank beside them: the target brought into view, the wheel turned
    // the way the page can still go.
    void wheelScrolls_data() {
        QTest::addColumn<QString>("over");
        QTest::newRow("a title") << u"sectionTitle"_s;
        QTest::newRow("the ringer's list") << u"ringerDeviceComboBox"_s;
        QTest::newRow("a device list") << u"outputAudioDeviceComboBox"_s;
        QTest::newRow("a slider") << u"speakerVolumeSlider"_s;
        QTest::newRow("the microphone meter") << u"microphoneLevelMeter"_s;
        QTest::newRow("the blank beside the controls") << u"sectionTitleBlock"_s;
        QTest::newRow("the ringtone row") << u"ringtoneRow"_s;
        QTest::newRow("a switch") << u"hideMyNumberSetting"_s;
    }
    void wheelScrolls() {
        QFETCH(QString, over);
        openSettings();
        openFamily(0, u"callSettingsLayout"_s);
        m_window->resize(1100, 700);
        QQuickItem *view = item(u"settingsLayoutScrollView"_s);
        QVERIFY(view);
        auto *flick = view->property("contentItem").value<QQuickItem *>();
        QVERIFY(flick);
        QTRY_VERIFY(flick->property("contentHeight").toReal() > flick->height() + 50);
        const qreal end = flick->property("contentHeight").toReal() - flick->height();
        QQuickItem *target = item(over);
        QVERIFY(target && target->isVisible());
        // The block beside the controls is blank below its title.
        const qreal y = over == u"sectionTitleBlock"_s ? target->height() - 10 : qMin<qreal>(target->height() / 2, 10);
        flick->setProperty("contentY", 0.0);
        const qreal targetY = target->mapToItem(flick->property("contentItem").value<QQuickItem *>(), QPointF(0, y)).y();
        const qreal start = qBound<qreal>(0, targetY - flick->height() / 2, end);
        flick->setProperty("contentY", start);
        const bool down = start < end - 1;
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, y));
        const qreal viewTop = view->mapToScene(QPointF(0, 0)).y();
        const qreal viewBottom = view->mapToScene(QPointF(0, view->height())).y();
        QVERIFY2(at.y() > viewTop && at.y() < viewBottom, "the target shows before scrolling");
        for (int i = 0; i < 3; ++i) {
            QWheelEvent wheel(at, m_window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(m_window, &wheel);
        }
        if (down)
            QTRY_VERIFY2(flick->property("contentY").toReal() > start + 1, qPrintable(over));
        else
            QTRY_VERIFY2(flick->property("contentY").toReal() < start - 1, qPrintable(over));
        m_window->resize(1900, 900);
    }

    // Ten wheel notches move the page ten steps of the platform's wheel lines (24 pixels a
    // line), however close together they come: notches delivered at once (one time on each, as a
    // burst of X wheel events is) and notches 30 ms apart alike, over a title, over a device list
    // and a volume slider that are not focused (neither takes the turn nor changes its setting),
    // over the scroll bar (beside the view's content, not in it), down from the top and up from
    // the end. One line a notch here, so that ten fit the page.
    void wheelStepsEvenly_data() {
        QTest::addColumn<QString>("over");
        QTest::addColumn<int>("spacingMs");
        QTest::addColumn<bool>("down");
        QTest::newRow("a title, notches together") << u"sectionTitle"_s << 0 << true;
        QTest::newRow("a title, 30 ms apart") << u"sectionTitle"_s << 30 << true;
        QTest::newRow("a device list, notches together") << u"outputAudioDeviceComboBox"_s << 0 << true;
        QTest::newRow("a slider, 30 ms apart") << u"speakerVolumeSlider"_s << 30 << true;
        QTest::newRow("the scroll bar") << u"settingsLayoutScrollBar"_s << 0 << true;
        QTest::newRow("a switch, upwards, notches together") << u"hideMyNumberSetting"_s << 0 << false;
    }
    void wheelStepsEvenly() {
        QFETCH(QString, over);
        QFETCH(int, spacingMs);
        QFETCH(bool, down);
        QStyleHints *hints = QGuiApplication::styleHints();
        const int lines = hints->wheelScrollLines();
        auto restore = qScopeGuard([&] {
            hints->setWheelScrollLines(lines);
            m_window->resize(1900, 900);
        });
        hints->setWheelScrollLines(1);
        const qreal step = 24;
        const int notches = 10;
        openSettings();
        openFamily(0, u"callSettingsLayout"_s);
        m_window->resize(1100, 500);
        QQuickItem *view = item(u"settingsLayoutScrollView"_s);
        QVERIFY(view);
        auto *flick = view->property("contentItem").value<QQuickItem *>();
        QVERIFY(flick);
        // Room past the ten steps, so that a page thrown further does not stop at its end.
        const qreal room = (notches + 2) * step;
        QTRY_VERIFY(flick->property("contentHeight").toReal() - flick->height() > room);
        const qreal end = flick->property("contentHeight").toReal() - flick->height();
        QQuickItem *target = item(over);
        QVERIFY(target && target->isVisible());
        auto *content = flick->property("contentItem").value<QQuickItem *>();
        const qreal targetY = target->mapToItem(content, QPointF(0, qMin<qreal>(target->height() / 2, 10))).y();
        // The target in view, with that room the way the wheel turns.
        const qreal start = down ? qBound<qreal>(0, targetY - 20, end - room)
                                 : qBound<qreal>(room, targetY - flick->height() + 20, end);
        flick->setProperty("contentY", start);
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, qMin<qreal>(target->height() / 2, 10)));
        QVERIFY2(view->contains(view->mapFromScene(at)), "the target shows before the wheel turns");
        const QVariant gain = settings()->property("playbackGain");
        const QVariant device = settings()->property("playbackDevice");
        const bool saved = settings()->isSaved();

        // Times of their own, after any event the window had before.
        static ulong clock = 1000000;
        clock += 100000;
        for (int i = 0; i < notches; ++i) {
            QWheelEvent wheel(at, m_window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.setTimestamp(clock + ulong(i * spacingMs));
            QGuiApplication::sendEvent(m_window, &wheel);
            if (spacingMs > 0)
                QTest::qWait(spacingMs);
        }
        QTRY_VERIFY(!flick->property("moving").toBool());
        const qreal moved = flick->property("contentY").toReal() - start;
        QVERIFY2(qAbs(moved - (down ? 1 : -1) * notches * step) < 1,
                 qPrintable(u"moved %1 px for %2 notches of %3 px"_s.arg(moved).arg(notches).arg(step)));
        QCOMPARE(settings()->property("playbackGain"), gain);
        QCOMPARE(settings()->property("playbackDevice"), device);
        QCOMPARE(settings()->isSaved(), saved);
        if (QTest::currentDataTag() == QByteArrayLiteral("a device list, notches together"))
            render(u"calls-scrolled-by-wheel"_s);
    }

    // Page Down and Page Up scroll a family taller than the window by the keyboard, from the
    // families' list and from a control of the page alike, down to its last section and back.
    void pageKeysScroll_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("the families' list") << u"settingsFamily0"_s;
        QTest::newRow("a switch of the page") << u"hideMyNumberSetting"_s;
    }
    void pageKeysScroll() {
        QFETCH(QString, focus);
        openSettings();
        openFamily(0, u"callSettingsLayout"_s);
        m_window->resize(1100, 600);
        QQuickItem *view = item(u"settingsLayoutScrollView"_s);
        QVERIFY(view);
        auto *flick = view->property("contentItem").value<QQuickItem *>();
        QVERIFY(flick);
        QTRY_VERIFY(flick->property("contentHeight").toReal() > flick->height() + 50);
        flick->setProperty("contentY", 0);
        QQuickItem *focused = item(focus);
        QVERIFY(focused);
        focused->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(m_window->activeFocusItem() == focused || focused->isAncestorOf(m_window->activeFocusItem()));
        flick->setProperty("contentY", 0);
        QQuickItem *last = item(u"settingsSection1"_s);
        QVERIFY(last);
        const auto lastBottomShown = [&] {
            return last->mapToItem(view, QPointF(0, last->height())).y() <= view->height() + 1;
        };
        QVERIFY(!lastBottomShown());
        for (int i = 0; i < 10 && !lastBottomShown(); ++i) {
            const qreal before = flick->property("contentY").toReal();
            QTest::keyClick(m_window, Qt::Key_PageDown);
            QTRY_VERIFY2(flick->property("contentY").toReal() > before, qPrintable(focus));
        }
        QVERIFY(lastBottomShown());
        render(u"calls-scrolled-by-keys"_s);
        for (int i = 0; i < 10 && flick->property("contentY").toReal() > 0; ++i)
            QTest::keyClick(m_window, Qt::Key_PageUp);
        QCOMPARE(flick->property("contentY").toReal(), 0.0);
        m_window->resize(1900, 900);
    }

    // With no device marked for ringing, the ringtone's device list shows what the settings
    // hold rather than an empty box.
    void ringerDeviceShown() {
        openSettings();
        openFamily(0, u"callSettingsLayout"_s);
        QQuickItem *combo = item(u"ringerDeviceComboBox"_s);
        QVERIFY(combo);
        const QString expected = settings()->getRingerDevice().value(u"display_name"_s).toString();
        QVERIFY(!expected.isEmpty());
        QQuickItem *shown = itemIn(combo, u"shownText"_s);
        QVERIFY(shown);
        QTRY_COMPARE(shown->property("text").toString(), expected);
    }

    // The greeting family hands the privacy mode to its pane and the pane to the greeting core,
    // which masks the line's number: at once when the page opens, and as the mode changes.
    void greetingFollowsPrivacyMode() {
        const bool privacy = settings()->getPrivacyMode();
        openSettings();
        openFamily(2, u"voicemailGreetingSettingsLayout"_s);
        QQuickItem *pane = item(u"voicemailGreetingPane"_s);
        QVERIFY(pane);
        QObject *core = pane->property("core").value<QObject *>();
        QVERIFY(core);
        for (const bool on : {privacy, !privacy, privacy}) {
            settings()->setPrivacyMode(on);
            QTRY_COMPARE(pane->property("privacyMask").toBool(), on);
            QTRY_COMPARE(core->property("privacyMode").toBool(), on);
        }
    }

    // An edit on a page marks the settings unsaved; Save writes the key; "Do not save" on
    // leaving reverts the value and leaves the file as it was.
    void saveWritesKeys_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("key");
        QTest::newRow("hide my number") << 0 << u"callSettingsLayout"_s << u"hideMyNumberSetting"_s << u"hide_my_number"_s;
        QTest::newRow("privacy mode") << 1 << u"generalSettingsLayout"_s << u"privacyModeSetting"_s << u"privacy_mode"_s;
        QTest::newRow("debug traces") << 1 << u"generalSettingsLayout"_s << u"logsEnabledSetting"_s << u"logs_enabled"_s;
    }
    void saveWritesKeys() {
        QFETCH(int, family);
        QFETCH(QString, layout);
        QFETCH(QString, row);
        QFETCH(QString, key);
        openSettings();
        openFamily(family, layout);
        QQuickItem *switchItem = itemIn(item(row), u"settingSwitch"_s);
        const bool before = switchItem->property("checked").toBool();
        const QString storedBefore = storedUiValue(key);

        // Not saved: the question on leaving, answered "Do not save".
        toggle(row);
        QTRY_VERIFY(!settings()->isSaved());
        click(u"settingsPageBackButton"_s);
        answer(false);
        QTRY_VERIFY(!m_layout->property("contextualMenuOpenedComponent").value<QObject *>());
        waitSdkIdle();
        QTRY_COMPARE(settings()->property(row == u"hideMyNumberSetting"_s ? "hideMyNumberDefault"
                                          : row == u"privacyModeSetting"_s ? "privacyMode" : "logsEnabled")
                         .toBool(),
                     before);
        QCOMPARE(storedUiValue(key), storedBefore);

        // Saved: the key holds the new value.
        openSettings();
        openFamily(family, layout);
        toggle(row);
        QTRY_VERIFY(!settings()->isSaved());
        saveAndWait();
        QCOMPARE(storedUiValue(key), before ? u"0"_s : u"1"_s);
        // Back as it was, saved.
        toggle(row);
        saveAndWait();
        QCOMPARE(storedUiValue(key), before ? u"1"_s : u"0"_s);
    }

    // Leaving the page right after Save, while the save is still on its way to the
    // configuration (the SDK thread held busy meanwhile), asks nothing and loses nothing; an
    // edit made after the Save is asked about again.
    void leavingRightAfterSave() {
        openSettings();
        openFamily(0, u"callSettingsLayout"_s);
        const QString row = u"hideMyNumberSetting"_s;
        const bool before = itemIn(item(row), u"settingSwitch"_s)->property("checked").toBool();
        for (const bool editAfterSave : {false, true}) {
            if (editAfterSave) {
                openSettings();
                openFamily(0, u"callSettingsLayout"_s);
            }
            toggle(row);
            QTRY_VERIFY(!settings()->isSaved());
            QSemaphore held;
            QMetaObject::invokeMethod(CoreModel::getInstance().get(), [&held] { held.acquire(); });
            click(u"settingsSaveButton"_s);
            QVERIFY(settings()->property("saving").toBool());
            if (editAfterSave)
                toggle(row);
            click(u"settingsPageBackButton"_s);
            if (editAfterSave) {
                QVERIFY(!settings()->property("saving").toBool());
                QVERIFY(openQuestion());
                held.release();
                answer(true);
            } else {
                QVERIFY2(!openQuestion(), "asked about unsaved changes after Save");
                held.release();
            }
            QTRY_VERIFY(!m_layout->property("contextualMenuOpenedComponent").value<QObject *>());
            QTRY_VERIFY(settings()->isSaved());
            waitSdkIdle();
            // Both times the last value typed: the edit made after Save was saved on the question.
            QCOMPARE(storedUiValue(u"hide_my_number"_s), before ? u"0"_s : u"1"_s);
        }
        openSettings();
        openFamily(0, u"callSettingsLayout"_s);
        toggle(row);
        saveAndWait();
    }

    // A ring file the engine cannot play refuses the whole save: a message under the ringtone
    // row, a failure toast, the configuration byte for byte as it was; a WAV file then saves.
    void invalidRingtone() {
        openSettings();
        const QString bogus = m_root.filePath(u"not a ring %1.wav"_s);
        QFile text(bogus);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("plain text, not sound");
        text.close();
        QFile rc(tavrelrcPath());
        QVERIFY(rc.open(QIODevice::ReadOnly));
        const QByteArray before = rc.readAll();
        rc.close();
        const bool hide = settings()->getHideMyNumberDefault();
        toggle(u"hideMyNumberSetting"_s);
        settings()->setRingtone(bogus);
        QTRY_COMPARE(item(u"ringtoneName"_s)->property("text").toString(), u"not a ring %1.wav"_s);
        closeToasts();
        click(u"settingsSaveButton"_s);
        QTRY_COMPARE(toasts().size(), 1);
        QCOMPARE(toast(0).value(u"title"_s).toString(), u"Settings could not be saved"_s);
        QVERIFY(toast(0).value(u"description"_s).toString().startsWith(u"Ringtone: not a ring %1.wav"_s));
        QVERIFY(!toast(0).value(u"isSuccess"_s).toBool());
        QTRY_VERIFY(item(u"ringtoneProblem"_s));
        QVERIFY(!settings()->isSaved());
        waitSdkIdle();
        QVERIFY(rc.open(QIODevice::ReadOnly));
        QCOMPARE(rc.readAll(), before);
        rc.close();
        render(u"calls-invalid-ringtone"_s);

        const QString ring = m_root.filePath(u"ring tone 100%.wav"_s);
        QVERIFY(writeWav(ring, 300));
        settings()->setRingtone(ring);
        QTRY_VERIFY(!item(u"ringtoneProblem"_s));
        settings()->setHideMyNumberDefault(hide);
        saveAndWait();
        QCOMPARE(storedUiValue(u"hide_my_number"_s), hide ? u"1"_s : u"0"_s);
    }

    // A key the administrator locked: its switch shows the locked value, disabled, with the lock
    // mark; neither the page nor a save changes it, and the file keeps only the lock entry.
    void lockedSetting() {
        QVERIFY(settings()->getLockedSettings().contains(u"fullLogsEnabled"_s));
        QVERIFY(!settings()->getLockedSettings().contains(u"privacyMode"_s));
        openSettings();
        openFamily(1, u"generalSettingsLayout"_s);
        QQuickItem *row = item(u"fullLogsEnabledSetting"_s);
        QQuickItem *toggleItem = itemIn(row, u"settingSwitch"_s);
        QVERIFY(!toggleItem->property("checked").toBool());
        QVERIFY(!toggleItem->isEnabled());
        QVERIFY(itemIn(row, u"lockedSettingNote"_s));
        QVERIFY(!itemIn(item(u"privacyModeSetting"_s), u"lockedSettingNote"_s));
        clickItem(toggleItem);
        settings()->setFullLogsEnabled(true);
        QVERIFY(!settings()->getFullLogsEnabled());
        settings()->setHideMyNumberDefault(!settings()->getHideMyNumberDefault());
        saveAndWait();
        QCOMPARE(storedUiValue(u"full_logs_enabled"_s), QString());
        QCOMPARE(storedUiValue(u"full_logs_enabled/readonly"_s), u"0"_s);
        settings()->setHideMyNumberDefault(!settings()->getHideMyNumberDefault());
        saveAndWait();
        closeToasts();
        render(u"general-locked"_s);
    }

    // The autostart entry appears only after Save, and goes after a saved switch-off.
    void autoStartEntry() {
        // The folder of the run, as the application read it when it started.
        const QString entry = m_configHome +
                              u"/autostart/rururarezov.desktop"_s;
        QFile::remove(entry);
        openSettings();
        openFamily(1, u"generalSettingsLayout"_s);
        QVERIFY(!settings()->getAutoStart());
        toggle(u"autoStartSetting"_s);
        QTRY_VERIFY(settings()->getAutoStart());
        QVERIFY(!QFile::exists(entry));
        saveAndWait();
        QTRY_VERIFY(QFile::exists(entry));
        QCOMPARE(storedUiValue(u"auto_start"_s), u"1"_s);
        toggle(u"autoStartSetting"_s);
        saveAndWait();
        QTRY_VERIFY(!QFile::exists(entry));
    }

    // Edits made elsewhere before the page opens are still asked about on leaving; a page
    // opened over stored values leaves without a question.
    void openingKeepsForeignEdits() {
        const bool privacy = settings()->getPrivacyMode();
        settings()->setPrivacyMode(!privacy);
        QVERIFY(!settings()->isSaved());
        openSettings();
        waitSdkIdle();
        QTest::qWait(100);
        QVERIFY(!settings()->isSaved());
        click(u"settingsPageBackButton"_s);
        QTRY_VERIFY(openQuestion());
        answer(false);
        QTRY_COMPARE(settings()->getPrivacyMode(), privacy);
        settings()->setIsSaved(false);
        openSettings();
        QTRY_VERIFY(settings()->isSaved());
        click(u"settingsPageBackButton"_s);
        QTRY_VERIFY(!m_layout->property("contextualMenuOpenedComponent").value<QObject *>());
    }

    // The retention choice: "After 7 days" marks unsaved and is stored on Save; a stored value
    // shows its entry.
    void retentionChoice() {
        openSettings();
        openFamily(1, u"generalSettingsLayout"_s);
        QQuickItem *box = item(u"retentionComboBox"_s);
        QVERIFY(box);
        QTRY_COMPARE(box->property("currentIndex").toInt(), 0);
        box->setProperty("currentIndex", 2);
        QTRY_COMPARE(settings()->getCallHistoryRetentionDays(), 7);
        QVERIFY(!settings()->isSaved());
        render(u"general-retention-unsaved"_s);
        saveAndWait();
        QCOMPARE(storedUiValue(u"call_history_retention_days"_s), u"7"_s);
        box->setProperty("currentIndex", 0);
        QTRY_COMPARE(settings()->getCallHistoryRetentionDays(), 0);
        saveAndWait();
        QCOMPARE(storedUiValue(u"call_history_retention_days"_s), u"0"_s);
    }

    // A configuration that cannot be written refuses the whole save: the failure toast, the
    // settings still unsaved, the file byte for byte as it was and the values in force as they
    // were; no autostart entry, no effect. Once writable again, the same edits save.
    void unwritableConfiguration_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only configuration") << true;
        QTest::newRow("write fails") << false;
    }
    void unwritableConfiguration() {
        QFETCH(bool, readOnly);
        const QString entry = m_configHome + u"/autostart/rururarezov.desktop"_s;
        QFile::remove(entry);
        openSettings();
        openFamily(1, u"generalSettingsLayout"_s);
        const bool privacy = settings()->getPrivacyMode();
        const QString storedLogs = storedUiValue(u"logs_enabled"_s);
        QVERIFY(inSdk([&] { return m_core->getConfig()->sync() == 0; }));
        const QByteArray before = profileBytes();
        const std::string inMemory = inSdk([&] { return m_core->getConfig()->dump(); });
        const auto config = liveConfig();
        inSdk([&] {
            if (readOnly)
                tavrel::TestControl::forceReadonly(config, true);
            else
                tavrel::TestControl::forceSyncFailure(config, true);
        });
        toggle(u"privacyModeSetting"_s);
        toggle(u"logsEnabledSetting"_s);
        toggle(u"autoStartSetting"_s);
        item(u"retentionComboBox"_s)->setProperty("currentIndex", 3);
        QTRY_COMPARE(settings()->getCallHistoryRetentionDays(), 30);
        closeToasts();
        click(u"settingsSaveButton"_s);
        QTRY_COMPARE(toasts().size(), 1);
        QCOMPARE(toast(0).value(u"title"_s).toString(), u"Settings could not be saved"_s);
        QVERIFY(!toast(0).value(u"isSuccess"_s).toBool());
        waitSdkIdle();
        QVERIFY(!settings()->isSaved());
        QCOMPARE(profileBytes(), before);
        QCOMPARE(inSdk([&] { return m_core->getConfig()->dump(); }), inMemory);
        QVERIFY(!QFile::exists(entry));
        // The user's edits stay on the page, to be saved again.
        QCOMPARE(settings()->getPrivacyMode(), !privacy);
        render(readOnly ? u"general-save-failed"_s : u"general-save-failed-write"_s);

        inSdk([&] {
            tavrel::TestControl::forceReadonly(config, false);
            tavrel::TestControl::forceSyncFailure(config, false);
        });
        closeToasts();
        saveAndWait();
        QCOMPARE(storedUiValue(u"privacy_mode"_s), privacy ? u"0"_s : u"1"_s);
        QCOMPARE(storedUiValue(u"call_history_retention_days"_s), u"30"_s);
        QVERIFY(storedUiValue(u"logs_enabled"_s) != storedLogs);
        QTRY_VERIFY(QFile::exists(entry));
        // Back as it was.
        toggle(u"privacyModeSetting"_s);
        toggle(u"logsEnabledSetting"_s);
        toggle(u"autoStartSetting"_s);
        item(u"retentionComboBox"_s)->setProperty("currentIndex", 0);
        saveAndWait();
        QTRY_VERIFY(!QFile::exists(entry));
    }

    // The retention on the page decides what history stays: "Do not save" deletes nothing, a
    // failed save deletes nothing, a stored "After 7 days" deletes the older calls at once.
    void retentionSweepFollowsSave() {
        const time_t now = time(nullptr);
        const std::string recent = inSdk([&] {
            return tavrel::TestControl::addCallLog(m_core, tavrel::Call::Dir::Incoming, "sip:2001@example.org",
                                                   tavrel::Call::Status::Success, now - 3 * 86400, 30);
        });
        const std::string old = inSdk([&] {
            return tavrel::TestControl::addCallLog(m_core, tavrel::Call::Dir::Outgoing, "sip:2002@example.org",
                                                   tavrel::Call::Status::Success, now - 10 * 86400, 30);
        });
        const std::string older = inSdk([&] {
            return tavrel::TestControl::addCallLog(m_core, tavrel::Call::Dir::Incoming, "sip:2003@example.org",
                                                   tavrel::Call::Status::Missed, now - 40 * 86400);
        });
        const QStringList seeded{QString::fromStdString(recent), QString::fromStdString(old),
                                 QString::fromStdString(older)};
        const auto holds = [&](const QStringList &ids) {
            const QStringList history = historyIds();
            for (const QString &id : ids)
                if (!history.contains(id))
                    return false;
            return true;
        };
        QVERIFY(holds(seeded));

        // Not saved.
        openSettings();
        openFamily(1, u"generalSettingsLayout"_s);
        item(u"retentionComboBox"_s)->setProperty("currentIndex", 2);
        QTRY_COMPARE(settings()->getCallHistoryRetentionDays(), 7);
        click(u"settingsPageBackButton"_s);
        answer(false);
        waitSdkIdle();
        QVERIFY(holds(seeded));
        QCOMPARE(storedUiValue(u"call_history_retention_days"_s), u"0"_s);

        // Saved, but the write fails.
        openSettings();
        openFamily(1, u"generalSettingsLayout"_s);
        const auto config = liveConfig();
        inSdk([&] { tavrel::TestControl::forceSyncFailure(config, true); });
        item(u"retentionComboBox"_s)->setProperty("currentIndex", 2);
        QTRY_COMPARE(settings()->getCallHistoryRetentionDays(), 7);
        closeToasts();
        click(u"settingsSaveButton"_s);
        QTRY_COMPARE(toasts().size(), 1);
        waitSdkIdle();
        QVERIFY(holds(seeded));

        // Saved.
        inSdk([&] { tavrel::TestControl::forceSyncFailure(config, false); });
        closeToasts();
        saveAndWait();
        QTRY_VERIFY(!historyIds().contains(QString::fromStdString(old)));
        QVERIFY(!historyIds().contains(QString::fromStdString(older)));
        QVERIFY(historyIds().contains(QString::fromStdString(recent)));
        item(u"retentionComboBox"_s)->setProperty("currentIndex", 0);
        saveAndWait();
    }

    // The sign-out latch on a second line, whose removal leaves the main window up: while the
    // registrar leaves the un-REGISTER unanswered the latch lets go after its time (shortened
    // here) with the page still open, and a second press latches again without a second
    // removal; once the request fails with the network the removal completes.
    void ySignOutLatchTimesOut() {
        std::shared_ptr<tavrel::Account> second;
        inSdk([&] {
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse("sip:1002@example.org"));
            params->setServerAddress(tavrel::Address::parse("sip:example.org;transport=tls"));
            params->enableRegister(true);
            second = m_core->createAccount(params);
            m_core->addAccount(second);
            m_core->setDefaultAccount(second);
        });
        QTRY_VERIFY(m_app->getCurrentAccount() &&
                    m_app->getCurrentAccount()->getCore()->getIdentityAddress().contains(u"1002"_s));
        QTRY_COMPARE(inSdk([&] { return second->getState(); }), tavrel::RegistrationState::Ok);
        AccountGui *account = m_app->getCurrentAccount();
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openAccountSettings", Q_ARG(QVariant, QVariant::fromValue<QObject *>(account))));
        QTRY_VERIFY(item(u"accountSignOutButton"_s));
        QPointer<QQuickItem> button = item(u"accountSignOutButton"_s);
        QPointer<QQuickItem> details = item(u"accountSettingsGeneralLayout"_s);
        QVERIFY(details);
        details->setProperty("signOutLatchTimeoutMs", 400);
        inSdk([&] {
            tavrel::SimulatedNetwork::RegistrarScript silent;
            silent.answer = tavrel::SimulatedNetwork::Answer::NoAnswer;
            tavrel::TestControl::network(m_core)->setScript("1002", silent);
        });
        // The REGISTERs of the second line the registrar saw.
        const auto secondRegisters = [&] {
            return inSdk([&] {
                int count = 0;
                for (const auto &request : tavrel::TestControl::network(m_core)->registerRequests())
                    count += request.header("To").find("sip:1002@") != std::string::npos ? 1 : 0;
                return count;
            });
        };
        const int registersBefore = secondRegisters();
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
        QVERIFY(!button->isEnabled()); // latched at once
        QTRY_VERIFY2(button && button->isEnabled(),
                     qPrintable(u"button %1, in flight %2, page %3"_s.arg(bool(button))
                                    .arg(details ? details->property("signOutInFlight").toString() : u"gone"_s)
                                    .arg(currentPage())));
        QCOMPARE(currentPage(), u"accountSettingsPage"_s);
        render(u"account-sign-out-released"_s);
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
        QVERIFY(!button->isEnabled());
        waitSdkIdle();
        // One un-REGISTER for both presses.
        QCOMPARE(secondRegisters(), registersBefore + 1);

        inSdk([&] { tavrel::TestControl::setNetworkReachable(m_core, false); });
        QTRY_VERIFY_WITH_TIMEOUT(!m_layout->property("contextualMenuOpenedComponent").value<QObject *>(), 15000);
        inSdk([&] {
            tavrel::TestControl::setNetworkReachable(m_core, true);
            tavrel::TestControl::network(m_core)->setScript("1002", tavrel::SimulatedNetwork::RegistrarScript());
        });
        QTRY_COMPARE_WITH_TIMEOUT(defaultAccountState(), tavrel::RegistrationState::Ok, 15000);
    }

    // Sign-out: the button latches, one removal is asked, and the removal closes the page and
    // leads to the sign-in page (the profile's only account). Runs last.
    void zSignOut() {
        AccountGui *account = m_app->getCurrentAccount();
        QVERIFY(account);
        QVERIFY(QMetaObject::invokeMethod(m_layout, "openAccountSettings", Q_ARG(QVariant, QVariant::fromValue<QObject *>(account))));
        QTRY_VERIFY(item(u"accountSignOutButton"_s));
        QPointer<QQuickItem> button = item(u"accountSignOutButton"_s);
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
        // Latched at once; the removal then closes the page and the main layout goes.
        QTRY_VERIFY(!button || !button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!m_layout || !m_layout->property("contextualMenuOpenedComponent").value<QObject *>(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"loginPage"_s), 15000);
        m_layout = nullptr;
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestSettingsPages>(argc, argv);
}
#include "tst_SettingsPages.moc"
