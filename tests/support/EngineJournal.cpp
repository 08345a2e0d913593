/*
 * Drives a real core for a test and records what the core reports. Log lines can come from other
 * threads, so they go into a list behind the mutex, while call states and digits are stored
 * without a lock. The journal registers itself through shared_from_this(), so a std::shared_ptr
 * must already own it before startListening(), startedCore() or stop() runs.
 */
#include "tests/support/EngineJournal.h"

#include "sdk/Factory.h"
#include "tests/support/RealEngineConfig.h"

#include <QDebug>
#include <QTest>

#include <algorithm>

using namespace tavrel;

void EngineJournal::startListening() {
    LoggingService::get()->setLogLevel(LogLevel::Debug);
    LoggingService::get()->addListener(shared_from_this());
}

std::shared_ptr<Core> EngineJournal::startedCore(const QString &rootCa) {
    auto core = Factory::get()->createCoreWithConfig(realEngineConfig(rootCa), nullptr);
    // Added before start(), so events raised while the core starts are recorded too.
    core->addListener(shared_from_this());
    if (core->start() != 0)
        return nullptr;
    return core;
}

void EngineJournal::stop(std::shared_ptr<Core> &core) {
    if (core) {
        core->stop();
        core->iterate();
    }
    // The call that came in last goes before its core.
    incoming.reset();
    core.reset();
    // Done before the mutex is taken: onLogMessageWritten locks the same non-recursive mutex, so a
    // line logged from inside this call would otherwise hang.
    LoggingService::get()->removeListener(shared_from_this());
    if (QTest::currentTestFailed()) {
        std::lock_guard lock(mutex);
        for (const auto &line : log)
            qWarning().noquote() << QString::fromStdString(line);
    }
}

bool EngineJournal::reached(Core &core, Call::State state) {
    core.iterate();
    return seen(state) || seen(Call::State::Error);
}

// Searches the whole history, not the current state: after IncomingReceived and then End, both
// count as seen.
bool EngineJournal::seen(Call::State state) const {
    return std::find(calls.begin(), calls.end(), state) != calls.end();
}

void EngineJournal::onLogMessageWritten(const std::shared_ptr<LoggingService> &, const std::string &domain,
                                        LogLevel level, const std::string &message) {
    std::lock_guard lock(mutex);
    log.push_back(domain + ' ' + std::to_string(int(level)) + ' ' + message);
}

void EngineJournal::onCallStateChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &call, Call::State state,
                                       const std::string &message) {
    calls.push_back(state);
    if (state == Call::State::IncomingReceived)
        incoming = call;
    if (state == Call::State::End || state == Call::State::Error)
        endMessage = QString::fromStdString(message);
}

void EngineJournal::onDtmfReceived(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &, int dtmf) {
    // The number is a character code: 53 appends "5".
    digits += QChar(dtmf);
}

MediaEngine::Counters mediaCounters(Core &core, const std::shared_ptr<Call> &call) {
    core.iterate();
    MediaEngine::Counters counters;
    // The reference cast throws std::bad_cast when the core's engine is no MediaEngine.
    dynamic_cast<MediaEngine &>(core.engine()).mediaCounters(call->callId(), counters);
    return counters;
}
