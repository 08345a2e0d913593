/*
 * Checks which log lines reach the listeners of the one shared LoggingService and which reach the
 * toolbox's C log handler. Before each test a fresh Recorder is registered as a listener; the test
 * writes lines, then compares what the recorder, or the handler through gHandled, has kept. Since
 * the service outlives each test, level, domain and listeners carry over unless init and cleanup
 * set them back.
 */
#include "sdk/LoggingService.h"
#include "sdk/c/tavrel_c.h"

#include <QTest>

#include <cstdio>
#include <mutex>
#include <thread>

using namespace tavrel;

namespace {
struct Line {
    std::string domain;
    LogLevel level;
    std::string message;
};

// Keeps a copy of each line it hears, then runs an optional hook that lets a test act from inside
// the callback.
class Recorder : public LoggingServiceListener {
public:
    void onLogMessageWritten(const std::shared_ptr<LoggingService> &, const std::string &domain, LogLevel level,
                             const std::string &message) override {
        {
            // The lock ends before the hook runs: a hook that led back into this recorder would
            // otherwise block on a mutex its own thread holds.
            std::lock_guard lock(mutex);
            lines.push_back({domain, level, message});
        }
        if (onLine)
            onLine();
    }
    std::mutex mutex; // lines may come from two threads at once
    std::vector<Line> lines;
    std::function<void()> onLine;
};

std::vector<std::string> gHandled;
// Flattens a call to "domain|level|text", such as "app|4|now shown"; a null domain becomes empty
// and text beyond 255 characters is cut.
void handler(const char *domain, VxktLogLevel level, const char *fmt, va_list args) {
    char buffer[256];
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    gHandled.push_back(std::string(domain ? domain : "") + '|' + std::to_string(int(level)) + '|' + buffer);
}
} // namespace

class TestLoggingService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listenerGetsEachLineOnce();
    void levelMask();
    void listenerMayRemoveItself();
    void loggingFromCallbackDoesNotRecurse();
    void writesFromAnyThread();
    void toolboxHandler();

private:
    std::shared_ptr<Recorder> m_recorder;
};

void TestLoggingService::init() {
    m_recorder = std::make_shared<Recorder>();
    // Undoes the Warning threshold that levelMask leaves behind.
    LoggingService::get()->setLogLevel(LogLevel::Debug);
    LoggingService::get()->setDomain("app");
    LoggingService::get()->addListener(m_recorder);
}

void TestLoggingService::cleanup() {
    // Also runs after a test whose recorder has already removed itself, so removing an absent
    // listener has to be harmless.
    LoggingService::get()->removeListener(m_recorder);
    vxkt_set_log_handler(nullptr);
}

void TestLoggingService::listenerGetsEachLineOnce() {
    auto service = LoggingService::get();
    service->addListener(m_recorder); // a second add changes nothing
    service->message("hello");
    service->write("mirello", LogLevel::Debug, "REGISTER sip:x SIP/2.0");
    QCOMPARE(m_recorder->lines.size(), size_t(2));
    QCOMPARE(m_recorder->lines[0].domain, std::string("app"));
    QCOMPARE(m_recorder->lines[0].level, LogLevel::Message);
    QCOMPARE(m_recorder->lines[1].domain, std::string("mirello"));
    QCOMPARE(m_recorder->lines[1].message, std::string("REGISTER sip:x SIP/2.0"));
}

void TestLoggingService::levelMask() {
    auto service = LoggingService::get();
    service->setLogLevel(LogLevel::Warning);
    service->debug("d");
    service->message("m");
    service->warning("w");
    service->fatal("f");
    QCOMPARE(m_recorder->lines.size(), size_t(2));
    QCOMPARE(m_recorder->lines[0].level, LogLevel::Warning);
    QCOMPARE(m_recorder->lines[1].level, LogLevel::Fatal);
}

void TestLoggingService::listenerMayRemoveItself() {
    auto other = std::make_shared<Recorder>();
    LoggingService::get()->addListener(other);
    // The removal happens while "one" is being delivered; the other listener must still get that
    // line and the next.
    m_recorder->onLine = [this] { LoggingService::get()->removeListener(m_recorder); };
    LoggingService::get()->message("one");
    LoggingService::get()->message("two");
    QCOMPARE(m_recorder->lines.size(), size_t(1));
    QCOMPARE(other->lines.size(), size_t(2));
    LoggingService::get()->removeListener(other);
}

void TestLoggingService::loggingFromCallbackDoesNotRecurse() {
    auto other = std::make_shared<Recorder>();
    LoggingService::get()->addListener(other);
    m_recorder->onLine = [] { LoggingService::get()->message("echo"); };
    LoggingService::get()->message("first");
    // The writer does not hear its own echo; the other listener hears both.
    QCOMPARE(m_recorder->lines.size(), size_t(1));
    QCOMPARE(other->lines.size(), size_t(2));
    LoggingService::get()->removeListener(other);
}

void TestLoggingService::writesFromAnyThread() {
    // The recorder was registered before the thread starts, so it must hear exactly 100 worker
    // lines, none lost or doubled while the listener list grows.
    std::thread worker([] {
        for (int i = 0; i < 100; ++i)
            LoggingService::get()->message("from worker");
    });
    // Listeners come and go while the other thread writes.
    std::vector<std::shared_ptr<Recorder>> extra;
    for (int i = 0; i < 100; ++i) {
        extra.push_back(std::make_shared<Recorder>());
        LoggingService::get()->addListener(extra.back());
        LoggingService::get()->message("main");
    }
    worker.join();
    for (const auto &recorder : extra)
        LoggingService::get()->removeListener(recorder);
    // Lines from the main thread are interleaved with these, so only the worker's text is counted.
    QCOMPARE(std::count_if(m_recorder->lines.begin(), m_recorder->lines.end(),
                           [](const Line &l) { return l.message == "from worker"; }),
             100L);
}

void TestLoggingService::toolboxHandler() {
    gHandled.clear();
    vxkt_set_log_handler(handler);
    LoggingService::get()->message("quiet");
    // The percent sign must arrive as written, so the text cannot itself serve as the handler's
    // format string.
    LoggingService::get()->write("mirello", LogLevel::Error, "100% broken");
    vxkt_set_log_level_mask(VXKT_LOG_MESSAGE | VXKT_LOG_ERROR);
    LoggingService::get()->message("now shown");
    // The toolbox mask is separate from the service's level and cleanup does not reset it, so
    // message lines are shut out again here.
    vxkt_set_log_level_mask(VXKT_LOG_WARNING | VXKT_LOG_ERROR | VXKT_LOG_FATAL);
    const std::vector<std::string> expected{"mirello|16|100% broken", "app|4|now shown"};
    QCOMPARE(gHandled, expected);
}

QTEST_GUILESS_MAIN(TestLoggingService)
#include "tst_LoggingService.moc"
