// Starts the real core owner in the application's SDK thread over a throw-away profile; test thread.
#pragma once

#include "app/App.h"
#include "model/core/CoreModel.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <type_traits>

// A test class derives from it next to QObject, calls startCoreModel from initTestCase and
// stopCoreModel from cleanupTestCase. The App must exist already (tests make it in main()),
// and the core owner is a process-wide singleton: one start per test executable.
class CoreModelFixture {
protected:
    // Points the XDG data and configuration folders at a fresh folder, names the application,
    // writes the text as its tavrelrc, starts the SDK thread and makes the core owner (not
    // started: a test may connect to it first). False, with a warning, when the profile could
    // not be written.
    bool createCoreModel(const QString &applicationName, const QByteArray &tavrelrc);
    // Runs the owner's start in the SDK thread; inStartJob runs in that same job right after
    // it, before the core has delivered any event. False, with a warning, when it failed.
    bool startCoreModel(const std::function<void()> &inStartJob = {});
    // Both of the above.
    bool startCoreModel(const QString &applicationName, const QByteArray &tavrelrc,
                        const std::function<void()> &inStartJob = {}) {
        return createCoreModel(applicationName, tavrelrc) && startCoreModel(inStartJob);
    }
    // Drops the test's references; the owner itself goes when the SDK thread ends.
    void stopCoreModel();

    // Runs the callable in the SDK thread, waits for it, and returns what it returns.
    template <typename F>
    auto inSdk(F &&callable) {
        using Result = std::invoke_result_t<F &>;
        if constexpr (std::is_void_v<Result>) {
            App::getInstance()->postModelSync(callable);
        } else {
            Result result{};
            App::getInstance()->postModelSync([&] { result = callable(); });
            return result;
        }
    }

    std::shared_ptr<CoreModel> m_model;
    std::shared_ptr<tavrel::Core> m_core;

private:
    QTemporaryDir m_root;
};
