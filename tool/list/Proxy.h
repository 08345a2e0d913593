// Common base of every list model shown by QML, carrying the count property; GUI thread.
#pragma once

#include <QAbstractListModel>

class Proxy : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ getCount NOTIFY countChanged)
    Q_PROPERTY(int length READ getCount NOTIFY countChanged)

public:
    explicit Proxy(QObject *parent = nullptr);

    // The number of rows under the root index.
    Q_INVOKABLE virtual int getCount() const;
    // Base: removes nothing and answers false; lists of objects override it.
    Q_INVOKABLE virtual bool remove(QObject *itemToRemove);
    // Base: does nothing; lists with items override it.
    Q_INVOKABLE virtual void clearData();

signals:
    void countChanged();
};
