// What a scripted run of the demo program sees and does on its screens, over a local socket the
// launcher names (RURU_DEMO_INSPECT): find an item by objectName, click it, type and press keys
// as the keyboard would, read the texts and accessible names a window shows, list the windows
// and render one to PNG; GUI thread. Only the demo program links it (DemoRunOff.cpp has the
// ordinary program's step, which does nothing).
//
// One request a line, a JSON object with "op"; one answer a line, a JSON object with "ok" and,
// when false, "error". Ops: "windows"; "find" {name}; "click" {name}; "focus" {name};
// "type" {text[, name]}; "key" {key[, name]} (a key sequence such as "Return" or "Ctrl+Shift+H");
// "texts" {window} (each shown item's text as drawn, and its accessible name and description);
// "grab" {window, file}; "property" {name, property}; "close" {window} (the window's close
// button, as the window manager asks the window to close). An item request may name a window, to
// look there only; a name "outer/inner" is the item inner under the item outer. A window is
// named by its objectName, else by its title ("main" is the main window).
#pragma once

#include <QJsonObject>
#include <QLocalServer>
#include <QObject>

class QLocalSocket;
class QQuickItem;
class QQuickWindow;

class DemoInspector : public QObject {
    Q_OBJECT

public:
    // Started only when the variable names a path; parented to the application.
    static void startIfAsked(QObject *parent);

private:
    explicit DemoInspector(QObject *parent);
    bool listen(const QString &path);
    void readRequests(QLocalSocket *socket);
    QJsonObject answer(const QJsonObject &request);

    QJsonObject windows() const;
    QJsonObject find(const QString &name) const;
    QJsonObject click(const QString &name);
    QJsonObject focus(const QString &name);
    QJsonObject type(const QString &text, const QString &name);
    QJsonObject key(const QString &sequence, const QString &name);
    QJsonObject texts(const QString &window) const;
    QJsonObject grab(const QString &window, const QString &file) const;
    QJsonObject property(const QString &name, const QString &property) const;
    QJsonObject close(const QString &window);

    QLocalServer m_server;
    // The window the request names, when it names one: items are looked for there only.
    QString m_window;
};
