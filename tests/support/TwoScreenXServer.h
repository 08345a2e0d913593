// An X server of the test's own with two screens of different sizes (Xvfb), started before the
// application object and stopped by its pid; the thread that owns it.
#pragma once

#include <QProcess>

class TwoScreenXServer {
public:
    TwoScreenXServer() = default;
    // Stops the server it started.
    ~TwoScreenXServer();
    TwoScreenXServer(const TwoScreenXServer &) = delete;
    TwoScreenXServer &operator=(const TwoScreenXServer &) = delete;

    // Starts Xvfb (1024x768 and 800x600, no TCP), waits for its display number and sets DISPLAY;
    // false when it did not start.
    bool start();

private:
    QProcess m_xvfb;
};
