#pragma once

#include <QString>

class QQuickItem;
class QQuickWindow;

// Types a text into an input of a window, one key press per character, as the keyboard delivers
// them (Qt 6.4's Qt Test types into widgets only). Another window of the test (a calls window a
// row before raised, a popup) can take the activation in the middle of the typing, since an X
// server without a window manager hands it over whenever asked: the input is then emptied and
// the text typed again into the window activated once more. True once the input holds the text.
bool typeIntoInput(QQuickWindow *window, QQuickItem *input, const QString &text, int attempts = 3);
