/*
 * Lets another process inspect and drive the running Qt Quick interface over a local socket, with
 * one JSON object per line in each direction. Nothing listens unless the environment variable
 * RURU_DEMO_INSPECT gives a socket path. readRequests cuts the stream into lines, answer picks the
 * operation by its "op", and the operation looks up live windows and items afresh through the
 * helpers below, which keep no pointers between requests. Input is imitated with Qt events sent
 * straight to a window. answer stores the request's window name in m_window before dispatching,
 * because find, click, focus, type, key and property read it from there.
 */
#include "DemoInspector.h"

#include "tool/Utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {

const QString LogPrefix = u"[DemoInspector] "_s;

// Hidden windows are included; callers that need a visible one check for themselves. Top-level
// windows that are not Qt Quick ones are dropped by the cast.
QList<QQuickWindow *> quickWindows() {
    QList<QQuickWindow *> found;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            found.append(quick);
    return found;
}

// Both forms are accepted by windowNamed, so a name taken from a reply can be sent back in a
// request.
QString windowName(const QQuickWindow *window) {
    return window->objectName().isEmpty() ? window->title() : window->objectName();
}

// "main" is the application's main window, whose document gives it no name.
QQuickWindow *windowNamed(const QString &name) {
    if (name == u"main"_s)
        return qobject_cast<QQuickWindow *>(Utils::getMainWindow());
    // The first match wins when two windows share a name. An empty name matches the first window
    // whose objectName or title is empty.
    for (QQuickWindow *window : quickWindows())
        if (window->objectName() == name || window->title() == name)
            return window;
    return nullptr;
}

// Shown on screen: the item and all its parents visible (Qt Quick's own rule), none of them
// transparent, and its window shown.
bool shown(const QQuickItem *item) {
    if (!item || !item->isVisible() || !item->window() || !item->window()->isVisible())
        return false;
    // isVisible() already accounts for the parents, but opacity() is the item's own value, so the
    // climb is needed: an item at 1.0 inside a parent at 0.0 is not shown. Position is not looked
    // at, so an item scrolled out of view still counts as shown.
    for (const QQuickItem *up = item; up; up = up->parentItem())
        if (up->opacity() <= 0.0)
            return false;
    return true;
}

// Every item under the root, depth first, in the order they are drawn.
void collect(QQuickItem *root, QList<QQuickItem *> &items) {
    if (!root)
        return;
    // The root goes in before its children; itemNamed relies on this when it removes the first
    // entry.
    items.append(root);
    for (QQuickItem *child : root->childItems())
        collect(child, items);
}

// The items of a window: its drawn tree (popups included, which the overlay holds), then those
// made but not in the tree.
QList<QQuickItem *> itemsOf(QQuickWindow *window) {
    QList<QQuickItem *> items;
    collect(window->contentItem(), items);
    // findChildren follows QObject ownership instead of the visual tree, which is how it reaches
    // items without a visual parent. Many items are in both, hence the check against duplicates.
    for (QQuickItem *item : window->findChildren<QQuickItem *>())
        if (!items.contains(item))
            items.append(item);
    return items;
}

// The first of the items of that objectName, a shown one before one that is not.
QQuickItem *firstNamed(const QList<QQuickItem *> &items, const QString &name) {
    // Remembers the first match that is not shown. With hidden A, hidden B and shown C of one name
    // the result is C; without C it is A.
    QQuickItem *hidden = nullptr;
    for (QQuickItem *item : items) {
        if (item->objectName() != name)
            continue;
        if (shown(item))
            return item;
        if (!hidden)
            hidden = item;
    }
    return hidden;
}

// The item of that objectName, a shown one before one that is not; in the named window only
// when one is named (two windows can show items of the same name: each window's keypad). A
// name "outer/inner" is the item named inner under the one named outer: rows of one kind name
// their parts alike (every settings row has its "settingSwitch").
QQuickItem *itemNamed(const QString &name, const QString &windowName = {}) {
    // Empty parts are skipped, so "/outer//inner" reads as "outer/inner", and "" or "/" names
    // nothing.
    const QStringList path = name.split(u'/', Qt::SkipEmptyParts);
    if (path.isEmpty())
        return nullptr;
    QQuickItem *hidden = nullptr;
    for (QQuickWindow *window : quickWindows()) {
        // A window name that matches nothing resolves to null, which equals no window in the list,
        // so the search finds nothing instead of falling back to the other windows.
        if (!windowName.isEmpty() && windowNamed(windowName) != window)
            continue;
        // One outer item is followed per window: if it lacks the inner one, further items of the
        // outer name in that window are not tried.
        QQuickItem *found = firstNamed(itemsOf(window), path.first());
        for (qsizetype i = 1; found && i < path.size(); ++i) {
            QList<QQuickItem *> under;
            collect(found, under);
            // Drops the outer item itself, so that "row/row" needs a second row nested in the
            // first.
            under.removeFirst();
            found = firstNamed(under, path.at(i));
        }
        if (found && shown(found))
            return found;
        // A hidden match does not end the search, since a later window may hold a shown one.
        if (found && !hidden)
            hidden = found;
    }
    return hidden;
}

// What assistive technology reads for the item: the Accessible attached object's name and
// description, when the document gave it one.
QPair<QString, QString> accessibleOf(const QQuickItem *item) {
    // The attached object is a QObject child of the item. Its class is private to Qt Quick, so it
    // is recognised by class name and read through properties.
    for (QObject *child : item->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return {child->property("name").toString(), child->property("description").toString()};
    }
    return {};
}

QString textOf(const QQuickItem *item) {
    // Reading by property name works for any item type. A missing property gives an invalid
    // variant and one of another type fails the check; both yield an empty string.
    const QVariant text = item->property("text");
    return text.typeId() == QMetaType::QString ? text.toString() : QString();
}

// The text as the item draws it: an input's display text (a password-echo field draws its
// mask, not the value it holds), else its text.
QString drawnTextOf(const QQuickItem *item) {
    // An empty displayText is still a string and is returned as it is, without falling back to
    // text.
    const QVariant drawn = item->property("displayText");
    return drawn.typeId() == QMetaType::QString ? drawn.toString() : textOf(item);
}

QJsonObject failure(const QString &error) {
    return QJsonObject{{u"ok"_s, false}, {u"error"_s, error}};
}

// "ok" is inserted last, so it replaces a value of that name passed in.
QJsonObject success(QJsonObject values = {}) {
    values.insert(u"ok"_s, true);
    return values;
}

QJsonValue jsonOf(const QVariant &value) {
    if (value.canConvert<QObject *>()) {
        // An object cannot be written as JSON, so only its class and objectName are given; a null
        // object pointer becomes JSON null.
        if (QObject *object = value.value<QObject *>())
            return QJsonObject{{u"class"_s, QString::fromLatin1(object->metaObject()->className())},
                               {u"objectName"_s, object->objectName()}};
        if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QVariantList
            && value.typeId() != QMetaType::QVariantMap)
            return QJsonValue::Null;
    }
    return QJsonValue::fromVariant(value);
}

// The key a character is typed with: Qt's key codes are the upper-case Latin-1 code points.
int keyOf(QChar character) {
    // 'a' (0x61) becomes 0x41, which is Qt::Key_A. A line feed (0x0a) is too low and 'ÿ', whose
    // upper case is U+0178, too high: both give Key_unknown, and the character then travels only
    // in the event's text.
    const ushort code = character.toUpper().unicode();
    return code < 0x20 || code > 0xff ? Qt::Key_unknown : int(code);
}

// A made-up key event has no platform to fill in its text, and text inputs insert that text, not
// the key code. Key_A gives "a"; a function key lies outside the printable range and gives an
// empty string.
QString keyText(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return u"\r"_s;
    case Qt::Key_Space:
        return u" "_s;
    case Qt::Key_Tab:
        return u"\t"_s;
    case Qt::Key_Escape:
        return QString(QChar(0x1b));
    case Qt::Key_Backspace:
        return QString(QChar(0x08));
    default:
        return key >= 0x20 && key <= 0x7e ? QString(QChar(key)).toLower() : QString();
    }
}

// sendEvent returns only after the handlers have run, so the events can live on the stack and the
// reply follows their effect. The release matters as much as the press: some controls act only on
// it.
void sendKey(QQuickWindow *window, int key, Qt::KeyboardModifiers modifiers, const QString &text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window, &release);
}

// The window keys go to: that of the named item, else the one the system gave the focus, else
// the first shown.
QQuickWindow *keyWindow(const QString &name, const QString &windowName, QString *error) {
    // On a null return *error holds the reason. windowName narrows the search for a named item and
    // plays no part when name is empty.
    if (!name.isEmpty()) {
        QQuickItem *item = itemNamed(name, windowName);
        if (!item || !shown(item)) {
            *error = u"no shown item %1"_s.arg(name);
            return nullptr;
        }
        // Keys sent to a window go to its active focus item, so the named item must take the focus
        // before any key is sent.
        item->forceActiveFocus(Qt::OtherFocusReason);
        return item->window();
    }
    if (auto *focused = qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow()))
        return focused;
    for (QQuickWindow *window : quickWindows())
        if (window->isVisible())
            return window;
    *error = u"no window shown"_s;
    return nullptr;
}

} // namespace

// An unset and an empty variable both leave the inspector off. The parent owns the inspector, and
// one that cannot listen is deleted at once.
void DemoInspector::startIfAsked(QObject *parent) {
    const QString path = qEnvironmentVariable("RURU_DEMO_INSPECT");
    if (path.isEmpty())
        return;
    auto *inspector = new DemoInspector(parent);
    if (!inspector->listen(path))
        delete inspector;
}

DemoInspector::DemoInspector(QObject *parent) : QObject(parent) {
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is drained. Each
        // socket deletes itself once its peer disconnects.
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequests(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool DemoInspector::listen(const QString &path) {
    // On Unix a process that crashed leaves its socket file behind, and listen would then fail
    // because the address is in use.
    QLocalServer::removeServer(path);
    // Must come before listen, which applies the options when it creates the socket; access is
    // limited to the user running the process.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path)) {
        qWarning().noquote() << LogPrefix + u"cannot listen: %1"_s.arg(m_server.errorString());
        return false;
    }
    qInfo().noquote() << LogPrefix + u"listening"_s;
    return true;
}

void DemoInspector::readRequests(QLocalSocket *socket) {
    // One readyRead may bring several lines or part of one: complete lines are answered in order,
    // and a partial one stays buffered until its end arrives.
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine().trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument request = QJsonDocument::fromJson(line, &error);
        // Text that does not parse and valid JSON that is not an object, such as [1], both get a
        // failure reply, and the connection stays open.
        const QJsonObject reply =
            request.isObject() ? answer(request.object()) : failure(u"not a JSON object: %1"_s.arg(error.errorString()));
        // Compact output contains no line breaks, so the added newline marks the end of the reply.
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        socket->flush();
    }
}

QJsonObject DemoInspector::answer(const QJsonObject &request) {
    const QString op = request.value(u"op"_s).toString();
    const QString name = request.value(u"name"_s).toString();
    // Set on every request, so one without "window" clears the previous choice. A missing or
    // non-string field reads as an empty string.
    m_window = request.value(u"window"_s).toString();
    if (op == u"windows"_s)
        return windows();
    if (op == u"find"_s)
        return find(name);
    if (op == u"click"_s)
        return click(name);
    if (op == u"focus"_s)
        return focus(name);
    if (op == u"type"_s)
        return type(request.value(u"text"_s).toString(), name);
    if (op == u"key"_s)
        return key(request.value(u"key"_s).toString(), name);
    if (op == u"texts"_s)
        return texts(request.value(u"window"_s).toString());
    if (op == u"grab"_s)
        return grab(request.value(u"window"_s).toString(), request.value(u"file"_s).toString());
    if (op == u"property"_s)
        return property(name, request.value(u"property"_s).toString());
    if (op == u"close"_s)
        return close(request.value(u"window"_s).toString());
    return failure(u"unknown op %1"_s.arg(op));
}

QJsonObject DemoInspector::close(const QString &name) {
    QQuickWindow *window = windowNamed(name);
    if (!window || !window->isVisible())
        return failure(u"no shown window %1"_s.arg(name));
    // Through the platform window, as a close request of the window manager arrives: the
    // application sees the same close event, which it may refuse.
    const bool closed = window->close();
    // A refused close is still "ok": true; the refusal shows as "closed": false.
    return success({{u"closed"_s, closed}});
}

QJsonObject DemoInspector::windows() const {
    QJsonArray list;
    for (QQuickWindow *window : quickWindows())
        list.append(QJsonObject{{u"name"_s, windowName(window)},
                                {u"objectName"_s, window->objectName()},
                                {u"title"_s, window->title()},
                                {u"visible"_s, window->isVisible()},
                                {u"active"_s, window->isActive()},
                                {u"width"_s, window->width()},
                                {u"height"_s, window->height()}});
    return success({{u"windows"_s, list}});
}

QJsonObject DemoInspector::find(const QString &name) const {
    QQuickItem *item = itemNamed(name, m_window);
    // Absence is an answer here, not an error, unlike in click and property, so a caller can ask
    // repeatedly until an item appears.
    if (!item)
        return success({{u"found"_s, false}});
    const auto [accessibleName, description] = accessibleOf(item);
    // x and y are in the window's scene; width and height are the item's own, before any scaling.
    const QPointF topLeft = item->mapToScene(QPointF(0, 0));
    return success({{u"found"_s, true},
                    {u"shown"_s, shown(item)},
                    {u"enabled"_s, item->isEnabled()},
                    {u"text"_s, textOf(item)},
                    {u"accessibleName"_s, accessibleName},
                    {u"class"_s, QString::fromLatin1(item->metaObject()->className())},
                    {u"window"_s, item->window() ? windowName(item->window()) : QString()},
                    {u"x"_s, topLeft.x()},
                    {u"y"_s, topLeft.y()},
                    {u"width"_s, item->width()},
                    {u"height"_s, item->height()}});
}

QJsonObject DemoInspector::click(const QString &name) {
    QQuickItem *item = itemNamed(name, m_window);
    if (!item || !shown(item))
        return failure(u"no shown item %1"_s.arg(name));
    if (!item->isEnabled())
        return failure(u"%1 is disabled"_s.arg(name));
    QQuickWindow *window = item->window();
    // Where a pointer would press: the item's centre, delivered as the window delivers a press
    // there (an item drawn over it takes it, as it would take a person's click).
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = window->mapToGlobal(at);
    // The three events carry stamps t, t+1 and t+2, so they arrive in time order.
    ulong stamp = ulong(QDateTime::currentMSecsSinceEpoch());
    // The pointer moves there first, so hover handling sees it arrive before the press.
    QMouseEvent move(QEvent::MouseMove, at, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    move.setTimestamp(stamp++);
    QCoreApplication::sendEvent(window, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(stamp++);
    QCoreApplication::sendEvent(window, &press);
    // The held buttons describe the state after the event: LeftButton on the press, NoButton on
    // the release, which still names LeftButton as its cause.
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(stamp);
    QCoreApplication::sendEvent(window, &release);
    // Says that the events were delivered, not that the named item reacted to them.
    return success();
}

QJsonObject DemoInspector::focus(const QString &name) {
    QString error;
    QQuickWindow *window = keyWindow(name, m_window, &error);
    if (!window)
        return failure(error);
    // Activation is a request to the window system, which may grant it later or not at all; the
    // reply does not wait for it.
    window->requestActivate();
    return success();
}

QJsonObject DemoInspector::type(const QString &text, const QString &name) {
    QString error;
    QQuickWindow *window = keyWindow(name, m_window, &error);
    if (!window)
        return failure(error);
    // The window is chosen once, but each key goes to the item focused at that moment, so a
    // handler that moves the focus redirects the rest of the text.
    for (const QChar character : text) {
        // 'A' is sent as Key_A with Shift and text "A", 'a' as Key_A without it. A character such
        // as '!' gets no Shift; its text carries it.
        const bool upper = character.isUpper();
        sendKey(window, keyOf(character), upper ? Qt::ShiftModifier : Qt::NoModifier, QString(character));
    }
    return success();
}

QJsonObject DemoInspector::key(const QString &sequence, const QString &name) {
    // Parsed before keyWindow is called, so a bad sequence does not move the focus.
    const QKeySequence keys = QKeySequence::fromString(sequence, QKeySequence::PortableText);
    if (keys.isEmpty())
        return failure(u"no key sequence %1"_s.arg(sequence));
    QString error;
    QQuickWindow *window = keyWindow(name, m_window, &error);
    if (!window)
        return failure(error);
    // Only the first combination is sent: "Ctrl+K, Ctrl+C" presses Ctrl+K.
    const QKeyCombination combination = keys[0];
    const int code = int(combination.key());
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // With any modifier besides Shift the text stays empty, so that Ctrl+A arrives as a shortcut
    // and not as a typed "a".
    sendKey(window, code, modifiers, modifiers & ~Qt::ShiftModifier ? QString() : keyText(code));
    return success();
}

QJsonObject DemoInspector::texts(const QString &windowName) const {
    QQuickWindow *window = windowNamed(windowName);
    if (!window)
        return failure(u"no window %1"_s.arg(windowName));
    QJsonArray list;
    // A window that is not visible has no shown items, so it gives its title and an empty list.
    for (QQuickItem *item : itemsOf(window)) {
        if (!shown(item))
            continue;
        const QString text = drawnTextOf(item);
        const auto [accessibleName, description] = accessibleOf(item);
        // An icon button that draws no text is still listed if it has an accessible name or
        // description.
        if (text.isEmpty() && accessibleName.isEmpty() && description.isEmpty())
            continue;
        list.append(QJsonObject{{u"name"_s, item->objectName()},
                                {u"class"_s, QString::fromLatin1(item->metaObject()->className())},
                                {u"text"_s, text},
                                {u"accessibleName"_s, accessibleName},
                                {u"accessibleDescription"_s, description}});
    }
    return success({{u"title"_s, window->title()}, {u"items"_s, list}});
}

QJsonObject DemoInspector::grab(const QString &windowName, const QString &file) const {
    QQuickWindow *window = windowNamed(windowName);
    if (!window || !window->isVisible())
        return failure(u"no shown window %1"_s.arg(windowName));
    const QImage image = window->grabWindow();
    // The format is PNG whatever the file's suffix. The size replied is that of the image in
    // pixels, so a window 400 wide at a scale factor of 2 gives 800.
    if (image.isNull() || !image.save(file, "PNG"))
        return failure(u"cannot render %1 to %2"_s.arg(windowName, file));
    return success({{u"width"_s, image.width()}, {u"height"_s, image.height()}});
}

QJsonObject DemoInspector::property(const QString &name, const QString &property) const {
    QQuickItem *item = itemNamed(name, m_window);
    if (!item)
        return failure(u"no item %1"_s.arg(name));
    // Hidden items can be read too. A property the item does not have gives an invalid variant,
    // which is reported as null.
    return success({{u"value"_s, jsonOf(item->property(property.toUtf8().constData()))}});
}
