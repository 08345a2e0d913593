// A check that needs a part this machine may lack (a network namespace, an X server's OpenGL, a
// system service): skipped here and counted as skipped by CTest, failed under CI=true; any thread.
#pragma once

#include <QString>
#include <QtTest>

namespace MissingPart {

// The exit code CTest reads as "skipped" (SKIP_RETURN_CODE of every test program). QtTest ends
// with its number of failures, at most 127, so no run of its own returns it.
constexpr int SkipExitCode = 200;

// Whether every part must be there: CI=true (or 1), as a CI machine is set up with all of them.
bool required();
// Notes that a check could not run for want of the part named.
void note(const QString &reason);
// Whether a check of this program was skipped for a missing part.
bool noted();
// The program's exit code after QtTest's run: its own when anything failed, SkipExitCode when
// nothing failed and a part was missing, else 0.
int exitCode(int qtestResult);

} // namespace MissingPart

// Skips the current test function (or, in initTestCase, the whole program) when the part is
// missing; under CI=true it fails instead.
#define RURU_SKIP_MISSING_PART(reason)                                                                 \
    do {                                                                                               \
        const QString ruruMissing = QStringLiteral("missing part: ") + (reason);                       \
        if (MissingPart::required())                                                                   \
            QFAIL(qPrintable(ruruMissing + QStringLiteral(" (CI=true: every part must be there)")));   \
        MissingPart::note(ruruMissing);                                                                \
        QSKIP(qPrintable(ruruMissing));                                                                \
    } while (false)

// QTEST_GUILESS_MAIN with the exit code above.
#define RURU_TEST_GUILESS_MAIN(TestObject)                                                             \
    int main(int argc, char *argv[]) {                                                                 \
        QCoreApplication app(argc, argv);                                                              \
        TestObject tc;                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                     \
        return MissingPart::exitCode(QTest::qExec(&tc, argc, argv));                                   \
    }
