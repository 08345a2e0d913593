/*
 * Types with simulated key clicks and reads the input's text property back to judge each attempt.
 */
#include "KeyTyping.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

bool typeIntoInput(QQuickWindow *window, QQuickItem *input, const QString &text, int attempts) {
    if (!window || !input)
        return false;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window))
            continue;
        input->forceActiveFocus(Qt::MouseFocusReason);
        if (!QTest::qWaitFor([&] { return input->hasActiveFocus(); }, 2000))
            continue;
        input->setProperty("text", QString());
        // toLatin1() gives 0 for a character outside Latin-1, so the text must stay within it.
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
        if (QTest::qWaitFor([&] { return input->property("text").toString() == text; }, 2000))
            return true;
    }
    // Decides the result when the last attempt lost its focus.
    return input->property("text").toString() == text;
}
