// What the calls tab's benchmarks share: the tests' stand-in main window over a seeded history
// of calls, under an X server, and the time from a change to the frame that shows it.
// Header-only: each benchmark is its own program.
#pragma once

#include "bench/GuiSlices.h"
#include "bench/SignedInBench.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CallsTabBench : protected SignedInBench {
public:
    // Where the set-up stopped, for the benchmark's error.
    std::string failure;

protected:
    static QQuickItem *findItem(QQuickItem *item, const QString &name) {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findItem(child, name))
                return found;
        return nullptr;
    }

    // The application with a history of `entries` calls (numbers 7000000 and up, every fifth
    // missed), the calls tab shown in its window and every entry loaded behind the list's page.
    bool openCallsTab(int entries) {
        if (!startApp(QStringLiteral("rurucallstabbench")))
            return stop("the application did not start");
        const bool seeded = inSdk([&] {
            std::vector<tavrel::TestControl::SeededCallLog> seeds;
            const time_t now = time(nullptr);
            for (int i = 0; i < entries; ++i)
                seeds.push_back({i % 3 ? tavrel::Call::Dir::Incoming : tavrel::Call::Dir::Outgoing,
                                 "sip:" + std::to_string(7000000 + i) + "@example.org",
                                 i % 5 ? tavrel::Call::Status::Success : tavrel::Call::Status::Missed, now - 1000 - i * 60,
                                 i % 5 ? 30 : 0});
            return entries == 0 || tavrel::TestControl::addCallLogs(m_core, seeds);
        });
        if (!seeded)
            return stop("the history could not be seeded");
        if (auto *mainWindow = qobject_cast<QWindow *>(m_app->getMainWindow()))
            mainWindow->hide();
        QQmlComponent component(m_app->getEngine(), QUrl(QStringLiteral("qrc:/bench/CallsTabTestWindow.qml")));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!m_window)
            return stop(qPrintable(QStringLiteral("the window could not be made: ") + component.errorString()));
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return stop("the window was not shown");
        if (!QTest::qWaitFor([&] { return (m_list = findItem(m_window->contentItem(), QStringLiteral("callHistoryListView"))); },
                             20000))
            return stop("no history list");
        m_model = m_list->property("model").value<QObject *>();
        if (!m_model)
            return stop("the history list has no model");
        QMetaObject::invokeMethod(m_model, "reload");
        if (!QTest::qWaitFor([&] { return !m_list->property("loading").toBool(); }, 60000))
            return stop("the history did not load");
        // The reload answers from the SDK thread, and the first rows are shown before the
        // history is whole: wait for every entry behind the page.
        m_paged = qobject_cast<QSortFilterProxyModel *>(m_model);
        if (!m_paged || !m_paged->sourceModel())
            return stop("the history list's model is not a paged view");
        if (!QTest::qWaitFor([&] { return m_paged->sourceModel()->rowCount() == entries; }, 120000))
            return stop("the history does not hold every entry");
        // The rebuilds asked before (the start's, the sign-in's, the reload) run one after the
        // other in the SDK thread, and each ends in a reset of every row: a later one landing
        // among the keystrokes is timed as theirs. Waited for until a pass of the SDK thread's
        // queue brings no reset.
        int resets = 0;
        const QMetaObject::Connection counting =
            QObject::connect(m_paged, &QAbstractItemModel::modelReset, m_paged, [&resets] { ++resets; });
        for (int seen = -1; seen != resets;) {
            seen = resets;
            inSdk([] {});
            QTest::qWait(500);
        }
        QObject::disconnect(counting);
        if (m_paged->sourceModel()->rowCount() != entries)
            return stop("the history does not hold every entry after its rebuilds");
        QTest::qWait(2000); // first frames, fonts

        // A frame shows a change when the scene was synchronised after it: the GUI thread is
        // blocked during the synchronisation, so a frame already under way when the change was
        // made does not count. The times are taken on the render thread.
        m_clock.start();
        QObject::connect(m_window.get(), &QQuickWindow::beforeSynchronizing, m_window.get(), [this] {
            if (m_changedAt >= 0 && m_syncedAt < 0)
                m_syncedAt = m_clock.nsecsElapsed();
        }, Qt::DirectConnection);
        QObject::connect(m_window.get(), &QQuickWindow::frameSwapped, m_window.get(), [this] {
            if (m_syncedAt >= 0 && m_shownAt < 0) {
                m_shownAt = m_clock.nsecsElapsed();
                // The wait below ends on the GUI thread, where its loop lives. A frame shown
                // while the change itself ran an event loop (the search field's) leaves this
                // call queued with no wait under way: it must not end the next change's wait,
                // which it would before that change's frame.
                QMetaObject::invokeMethod(m_window.get(), [this] {
                    if (m_waitForFrame && m_shownAt >= 0)
                        m_waitForFrame->quit();
                }, Qt::QueuedConnection);
            }
        }, Qt::DirectConnection);
        return true;
    }

    // Makes the change and waits for the frame that shows it: milliseconds, or -1. The event
    // loop sleeps until something comes, as the application's does: QTest::qWaitFor sleeps
    // 10 ms between its looks, and the frame's own steps on the GUI thread (the update request's
    // timer, the polish) waited for it.
    double toFrame(const std::function<void()> &change) {
        m_shownAt = -1;
        m_syncedAt = -1;
        m_changedAt = m_clock.nsecsElapsed();
        lastChangeAtMs = double(m_clock.msecsSinceReference()) + double(m_changedAt) / 1e6;
        change();
        // A frame asked of the scene graph, not an update request of the window's own: the
        // software scene graph draws and swaps on such a request only when its scene asked for a
        // frame, and a change that leaves the scene as it was (a search that keeps every row in
        // view) asks for none, which no frame would then show.
        m_window->update();
        if (m_shownAt < 0) {
            GuiSlices::waitInSleepingLoop(m_waitForFrame, 10000);
        }
        if (m_shownAt < 0)
            return -1;
        const double ms = double(m_shownAt - m_changedAt) / 1e6;
        m_changedAt = -1;
        return ms;
    }

    void closeCallsTab() {
        if (m_window)
            QObject::disconnect(m_window.get(), nullptr, m_window.get(), nullptr);
        m_window.reset();
        stopApp();
    }

    bool stop(const char *why) {
        failure = why;
        return false;
    }

    // When the latest change began, in milliseconds of the monotonic clock (perf record -k
    // CLOCK_MONOTONIC counts on it too): a slow change's samples found in a profile.
    double lastChangeAtMs = 0;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_list = nullptr;
    QObject *m_model = nullptr;
    QSortFilterProxyModel *m_paged = nullptr;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_changedAt{-1}, m_syncedAt{-1}, m_shownAt{-1};
    // The wait of toFrame under way; GUI thread.
    QEventLoop *m_waitForFrame = nullptr;
};
