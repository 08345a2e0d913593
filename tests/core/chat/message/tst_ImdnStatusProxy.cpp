// The recipients of a sent message in one delivery state, as the details panel lists them.
#include "core/chat/message/ImdnStatusProxy.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using State = TavrelEnums::ChatMessageState;

class TestImdnStatusProxy : public QObject {
    Q_OBJECT

    static QStringList addresses(const QAbstractItemModel &model) {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.data(model.index(row, 0), 0).value<ImdnStatus>().address();
        return out;
    }

private slots:
    // Each state shows its recipients in the order given, whatever the display limit; the same
    // filter again emits nothing; a new list always says so.
    void byState() {
        ImdnStatusProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy listChanged(&proxy, &ImdnStatusProxy::imdnStatusListChanged);
        QSignalSpy filterChanged(&proxy, &ImdnStatusProxy::filterChanged);
        proxy.setFilter(State::StateDisplayed);
        QCOMPARE(proxy.rowCount(), 0);
        const QList<ImdnStatus> list{
            ImdnStatus(u"sip:late@x"_s, State::StateDisplayed, QDateTime::fromSecsSinceEpoch(300)),
            ImdnStatus(u"sip:got@x"_s, State::StateDeliveredToUser, QDateTime::fromSecsSinceEpoch(100)),
            ImdnStatus(u"sip:early@x"_s, State::StateDisplayed, QDateTime::fromSecsSinceEpoch(200)),
        };
        proxy.setMaxDisplayItems(1);
        proxy.setImdnStatusList(list);
        QCOMPARE(listChanged.count(), 1);
        QCOMPARE(addresses(proxy), (QStringList{u"sip:late@x"_s, u"sip:early@x"_s}));
        proxy.setFilter(State::StateDeliveredToUser);
        QCOMPARE(addresses(proxy), QStringList{u"sip:got@x"_s});
        proxy.setFilter(State::StateDeliveredToUser);
        QCOMPARE(filterChanged.count(), 2);
        proxy.setImdnStatusList(list);
        QCOMPARE(listChanged.count(), 2);
        proxy.setImdnStatusList({});
        QCOMPARE(proxy.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestImdnStatusProxy)
#include "tst_ImdnStatusProxy.moc"
