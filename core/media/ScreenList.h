// The desktop's screens or its top-level X11 windows as sources a call can share, one row each;
// GUI thread.
#pragma once

#include "tool/list/AbstractListProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QVariantMap>

// SCREENS rows: "name" and "screenIndex" (the row's own number). WINDOWS rows: the desktop's
// window list as it answers it, "name" and "windowId". Every refresh is one model reset.
class ScreenList : public AbstractListProxy<QVariantMap>, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    enum Mode { SCREENS = 0, WINDOWS = 1 };
    Q_ENUM(Mode)

    explicit ScreenList(QObject *parent = nullptr);
    ~ScreenList() override;

    Mode getMode() const { return m_mode; }
    // A new mode refreshes the rows at once; the same mode does nothing.
    void setMode(Mode mode);
    // Reads the screens or the windows again.
    void update();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    void modeChanged();

private:
    Mode m_mode = WINDOWS;
};
