// The program's top-level windows on the test run's X display, found by title and by the process
// that made them, and closed as a window manager closes them; any thread.
#pragma once

#include <QString>

namespace DisplayWindows {

// The X id of the window titled `title` that process `pid` made (_NET_WM_PID); 0 when there is
// none. Other programs' windows of the same title on the shared display never count.
unsigned long find(const QString &title, qint64 pid);
// Whether that window exists and is mapped.
bool shown(const QString &title, qint64 pid);
// What a window manager does when the user clicks the close button: WM_DELETE_WINDOW.
bool close(unsigned long window);

} // namespace DisplayWindows
