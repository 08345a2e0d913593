// List model of plain values that QML creates and binds to an array; GUI thread.
#pragma once

#include "tool/list/AbstractListProxy.h"
#include "tool/thread/AbstractObject.h"

#include <QList>
#include <QVariant>

class VariantList : public AbstractListProxy<QVariant>, public AbstractObject {
    Q_OBJECT
    Q_PROPERTY(QList<QVariant> model READ getModel WRITE setModel NOTIFY modelChanged)

public:
    explicit VariantList(QObject *parent = nullptr);
    VariantList(const QList<QVariant> &model, QObject *parent = nullptr);
    ~VariantList() override;

    QList<QVariant> getModel() const;
    // Always resets the model, also for values equal to the current ones.
    void setModel(const QList<QVariant> &model);
    // Overwrites one value in place without a model signal; an index out of range does nothing.
    void replace(int index, const QVariant &newValue);

signals:
    void modelChanged();

private:
    DECLARE_ABSTRACT_OBJECT
};
