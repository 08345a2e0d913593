// What the edge service publishes to the GUI-thread status object and hears back from it; the object lives in the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The service reaches the object only through queued calls of these slots and the two request
// signals over queued connections.
class IEdgeStatusPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual void updateChoices(const QStringList &names, const QString &selected) = 0;
    virtual void update(const QString &current, bool encrypted, const QString &suggested, int suggestedMs,
                        int currentMs = -1) = 0;
    virtual void updateSecureError(const QString &text) = 0;
    // One picker publication; emits pickerChanged once.
    virtual void updatePicker(const QVariantList &rows, const QString &summary, bool scanning, bool callActive,
                              const QString &fallbackOffer, quint64 offerGeneration) = 0;

signals:
    void pickerRequested(const QString &action, const QString &value);
    void switchEdgeRequested(const QString &name);
};
