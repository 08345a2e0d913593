// The steps a person takes at the demo program, shared by the job tests: waits for a condition,
// signs in and out, dials from the dialer, hangs up, saves an outcome. Each step fails the
// running test (QVERIFY) with what the screens showed; test thread.
#pragma once

#include "JobWorld.h"

#include <functional>

class JobSteps {
public:
    explicit JobSteps(JobWorld &world) : m_world(world) {}

    // Polls the condition until it holds or the time is out; the last answer.
    bool eventually(const std::function<bool()> &condition, int timeoutMs = 60000);
    static int count(const QString &text, const QString &what) { return int(text.count(what)); }
    // The entries of the history list; -1 when it cannot be read.
    int historyCount();

    // Empties a field with the keys a person would use.
    void clearField(const QString &name);
    void clearDialer();
    // Types the user's name and the password into the sign-in page and presses Connect.
    void connectAs(const QString &user, const QString &password);
    // Signs the user in with the right password: the main page and the user's registration.
    void signIn(const QString &user);
    // Signs out from the options menu, back to the sign-in page.
    void signOut();
    // Types the number into the dialer and presses Call.
    void dial(const QString &number);
    // Dials, then waits until the call window can hold the call (it is connected).
    void callConnected(const QString &number);
    // Presses End and waits for the call window to go.
    void hangUp();
    // The after-call form: its first outcome chosen and saved; false when the form did not show.
    bool saveOutcome(int timeoutMs = 60000);
    // Ends every call still shown and closes an after-call form left open.
    void endCallsShown();
    // The CPU the process used over a pause of `ms` (the test's event loop runs meanwhile), in
    // per cent of one core; -1 when it cannot be read.
    static double cpuPercentOver(qint64 pid, int ms);

private:
    JobWorld &m_world;
};
