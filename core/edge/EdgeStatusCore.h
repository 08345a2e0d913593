// The GUI-thread face of the edge servers (QML singleton EdgeStatusCpp): what the service publishes, and the picker requests; GUI thread.
#pragma once

#include "model/edge/IEdgeStatusPort.h"

#include <QStringList>
#include <QVariantList>

// The properties are read-only for QML and fall into three groups, each with its own change
// signal. The slots store their whole group before emitting, so a handler that reads several
// properties of one group sees values of the same update.
class EdgeStatusCore : public IEdgeStatusPort {
    Q_OBJECT
    Q_PROPERTY(QString currentEdgeName READ currentEdgeName NOTIFY changed)
    Q_PROPERTY(int currentLatencyMs READ currentLatencyMs NOTIFY changed)
    Q_PROPERTY(bool encrypted READ encrypted NOTIFY changed)
    Q_PROPERTY(QString suggestedEdgeName READ suggestedEdgeName NOTIFY changed)
    Q_PROPERTY(int suggestedLatencyMs READ suggestedLatencyMs NOTIFY changed)
    Q_PROPERTY(QString secureErrorText READ secureErrorText NOTIFY changed)
    Q_PROPERTY(QStringList edgeNames READ edgeNames NOTIFY choicesChanged)
    Q_PROPERTY(QString selectedEdgeName READ selectedEdgeName NOTIFY choicesChanged)
    Q_PROPERTY(QVariantList serverRows READ serverRows NOTIFY pickerChanged)
    Q_PROPERTY(QString serverSummary READ serverSummary NOTIFY pickerChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY pickerChanged)
    Q_PROPERTY(bool callActive READ callActive NOTIFY pickerChanged)
    Q_PROPERTY(QString fallbackOffer READ fallbackOffer NOTIFY pickerChanged)

public:
    explicit EdgeStatusCore(QObject *parent = nullptr);

    QString currentEdgeName() const { return m_currentEdgeName; }
    // Is -1 while there is no current edge or no measurement for it; update() keeps it so.
    int currentLatencyMs() const { return m_currentLatencyMs; }
    bool encrypted() const { return m_encrypted; }
    QString suggestedEdgeName() const { return m_suggestedEdgeName; }
    // Passed on as update() received it, without the check made for the current latency.
    int suggestedLatencyMs() const { return m_suggestedLatencyMs; }
    QString secureErrorText() const { return m_secureErrorText; }
    QStringList edgeNames() const { return m_edgeNames; }
    QString selectedEdgeName() const { return m_selectedEdgeName; }
    QVariantList serverRows() const { return m_serverRows; }
    QString serverSummary() const { return m_serverSummary; }
    bool scanning() const { return m_scanning; }
    bool callActive() const { return m_callActive; }
    QString fallbackOffer() const { return m_fallbackOffer; }
    // Not a property: QML needs no number, since acceptFallback() and dismissFallback() attach it
    // to the answer themselves.
    quint64 offerGeneration() const { return m_offerGeneration; }

    Q_INVOKABLE void chooseServer(const QString &code);
    Q_INVOKABLE void chooseAutomatic();
    Q_INVOKABLE void testAgain();
    Q_INVOKABLE void acceptFallback();
    Q_INVOKABLE void dismissFallback();
    Q_INVOKABLE void requestSwitchEdge(const QString &name);

public slots:
    void updateChoices(const QStringList &names, const QString &selected) override;
    // The default argument follows the static type of the caller's pointer, so a call through the
    // interface does not take this one.
    void update(const QString &current, bool encrypted, const QString &suggested, int suggestedMs,
                int currentMs = -1) override;
    void updateSecureError(const QString &text) override;
    void updatePicker(const QVariantList &rows, const QString &summary, bool scanning, bool callActive,
                      const QString &fallbackOffer, quint64 offerGeneration) override;

signals:
    // Shared by update() and updateSecureError(), so a handler has to read the properties to learn
    // which of them moved.
    void changed();
    void pickerChanged();
    void choicesChanged();

private:
    QString m_currentEdgeName;
    int m_currentLatencyMs = -1;
    bool m_encrypted = false;
    QString m_suggestedEdgeName;
    int m_suggestedLatencyMs = -1;
    QString m_secureErrorText;
    QStringList m_edgeNames;
    QString m_selectedEdgeName;
    QVariantList m_serverRows;
    QString m_serverSummary;
    // True from the start, in line with the testing summary set in the constructor, until the
    // first updatePicker() replaces both.
    bool m_scanning = true;
    bool m_callActive = false;
    QString m_fallbackOffer;
    // Stays 0 until the first updatePicker(); an answer given before that would carry "0".
    quint64 m_offerGeneration = 0;
};
