#include "KeyboardShortcuts.h"

namespace {
std::shared_ptr<KeyboardShortcuts> &current() {
    static std::shared_ptr<KeyboardShortcuts> shortcuts;
    return shortcuts;
}
} // namespace

std::shared_ptr<KeyboardShortcuts> KeyboardShortcuts::create(QQuickWindow *window, KeyboardShortcutsBackend backend) {
    auto &shortcuts = current();
    if (!shortcuts || shortcuts->window() != window) {
        shortcuts = std::make_shared<KeyboardShortcuts>();
        shortcuts->m_window = window;
    }
    shortcuts->m_backend = std::move(backend);
    return shortcuts;
}

std::shared_ptr<KeyboardShortcuts> KeyboardShortcuts::instance() {
    return current();
}
