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
    // The messages of a log written since the snapshot.
    QString since(const QString &log, const QString &before) { return m_world.log(log).mid(before.size()); }
    // The logs of the sipp callers that have rung so far, one a call.
    QStringList callerLogs();
    // What the callers that rang since the snapshot of their logs received.
    QString newCallerMessages(const QStringList &before);

    // Starts the demo world, `user` signed in by the launcher (none: the sign-in page shows);
    // fails the test with why when it does not start.
    void start(const QString &user);
    // Starts it with `user` signed in and waits for the dialer.
    void startSignedIn(const QString &user);
    // After a failed test: the world's diagnostics and the texts of the call and main windows.
    void tellScreensIfFailed();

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
    // The call window's Add call page with the target typed into its field.
    void addCallPageWith(const QString &target);
    // The second call connected: the call list shows both, the first held at its peer (the
    // messages of `firstLog` since the snapshot `firstBefore`).
    void secondCallConnected(const QString &firstLog, const QString &firstBefore);
    // With a call to the demo number connected (its log's snapshot `before`): Add call to the
    // demo number again, then Merge calls; the call list open on the group's two rows.
    void mergedWithASecondCall(const QString &numberLog, const QString &before);
    // The call window's transfer page with the target typed and `button` ready to press.
    void transferPageWith(const QString &target, const QString &button);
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
