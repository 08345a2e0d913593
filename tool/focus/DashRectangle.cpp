#include "DashRectangle.h"

#include <QPainter>
#include <QPen>

float DashRectangle::s_screenRatio = 1;

DashRectangle::DashRectangle(QQuickItem *parent) : QQuickPaintedItem(parent) {
    connect(this, &DashRectangle::radiusChanged, this, [this] { update(); });
    connect(this, &DashRectangle::colorChanged, this, [this] { update(); });
}

void DashRectangle::setRadius(float radius) {
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit radiusChanged();
}

void DashRectangle::setColor(const QColor &color) {
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
}

void DashRectangle::paint(QPainter *painter) {
    QPen pen(Qt::DashLine);
    pen.setColor(m_color);
    const qreal penWidth = s_screenRatio * 4;
    pen.setWidthF(penWidth);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->setRenderHint(QPainter::Antialiasing);
    // In the item's own coordinates, inset by half the pen so that no dash is cut at the edge.
    const qreal inset = penWidth / 2;
    painter->drawRoundedRect(QRectF(inset, inset, int(width()) - penWidth, int(height()) - penWidth), m_radius,
                             m_radius);
}
