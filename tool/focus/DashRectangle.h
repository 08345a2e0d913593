// A dashed rounded border (the drop zone of the chat composer), the QML type DashRectangle; GUI
// thread.
#pragma once

#include <QColor>
#include <QQuickPaintedItem>

class DashRectangle : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(float radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit DashRectangle(QQuickItem *parent = nullptr);

    float radius() const { return m_radius; }
    void setRadius(float radius);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // A dashed pen of the colour, 4 design pixels wide; no fill.
    void paint(QPainter *painter) override;
    // The application's screen ratio, which the pen width follows; 1 until it is set.
    static void setScreenRatio(float ratio) { s_screenRatio = ratio > 0 ? ratio : 1; }

signals:
    void radiusChanged();
    void colorChanged();

private:
    float m_radius = 0;
    QColor m_color;
    static float s_screenRatio;
};
