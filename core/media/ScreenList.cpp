/*
 * Fills a list model with one map per screen or per window, depending on the mode. Mode changes,
 * added or removed screens and direct calls all lead to the same full re-read inside one model
 * reset. The constructor only connects these triggers and reads nothing itself.
 */
#include "ScreenList.h"

#include "tool/desktop/DesktopTools.h"
#include "tool/thread/Thread.h"

#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ScreenList)

ScreenList::ScreenList(QObject *parent) : AbstractListProxy<QVariantMap>(parent) {
    Thread::mustBeInMainThread(log().arg(Q_FUNC_INFO));
    // Connected before anyone outside can connect: Qt runs direct connections in the order they
    // were made, so later listeners of modeChanged already find the rows of the new mode.
    connect(this, &ScreenList::modeChanged, this, &ScreenList::update);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &ScreenList::update);
        connect(app, &QGuiApplication::screenRemoved, this, &ScreenList::update);
    }
}

ScreenList::~ScreenList() = default;

void ScreenList::setMode(Mode mode) {
    if (mode == m_mode)
        return;
    // Stored before the signal, because update() runs from it and reads m_mode.
    m_mode = mode;
    emit modeChanged();
}

void ScreenList::update() {
    Thread::mustBeInMainThread(log().arg(Q_FUNC_INFO));
    beginResetModel();
    m_list.clear();
    if (m_mode == WINDOWS) {
        const QVariantList windows = DesktopTools::getWindows();
        // Window titles may name customers: only their number is logged.
        qDebug().noquote() << log().arg(u"%1 windows listed"_s.arg(windows.size()));
        for (const QVariant &window : windows)
            m_list.append(window.toMap());
    } else {
        const auto screens = QGuiApplication::screens();
        // The size before each append is the new row's number: 0 for the first screen, 1 for the
        // second.
        for (QScreen *screen : screens)
            m_list.append(QVariantMap{{u"name"_s, screen->name()}, {u"screenIndex"_s, qlonglong(m_list.size())}});
    }
    endResetModel();
}

QVariant ScreenList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_list.size() || role != 0)
        return QVariant();
    return QVariant::fromValue(m_list[index.row()]);
}
