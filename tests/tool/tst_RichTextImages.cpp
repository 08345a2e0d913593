// Chat text shown by a real Qt Quick rich-text item fetches nothing: an "<img>" a peer types,
// aimed at a loopback listener, stays text, while the same tag as markup would be fetched.
#include "tool/Utils.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestRichTextImages : public QObject {
    Q_OBJECT

    // A rich-text item showing the markup in a shown window, laid out as a conversation's text is.
    static std::unique_ptr<QObject> show(QQmlEngine &engine, QQuickWindow &window, const QString &markup) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nText { width: 300; wrapMode: Text.Wrap; textFormat: Text.RichText }",
                          QUrl(u"file:///rich-text-test.qml"_s));
        std::unique_ptr<QObject> item(component.createWithInitialProperties({{u"text"_s, markup}}));
        if (auto *quick = qobject_cast<QQuickItem *>(item.get()))
            quick->setParentItem(window.contentItem());
        return item;
    }

private slots:
    // The control first: the listener does see a request for real markup. Then the encoder's
    // output for the same text, which must bring none.
    void imageTagsAreNotFetched() {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        int requests = 0;
        connect(&listener, &QTcpServer::newConnection, this, [&]() {
            while (QTcpSocket *socket = listener.nextPendingConnection()) {
                ++requests;
                socket->close();
                socket->deleteLater();
            }
        });
        const QString tag = u"<img src=\"http://127.0.0.1:%1/x.png\" width=\"10\" height=\"10\">"_s.arg(listener.serverPort());
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(320, 200);
        window.show();
        {
            const auto control = show(engine, window, tag);
            QVERIFY(control);
            QTRY_VERIFY(requests > 0);
        }
        requests = 0;
        const QString encoded = Utils::encodeTextToRichFormat(u"look "_s + tag + u" here"_s, QColor(u"#4AA8FF"_s), u"img"_s);
        const auto shown = show(engine, window, encoded);
        QVERIFY(shown);
        QVERIFY(shown->property("text").toString().contains(u"img"_s));
        // The control's request came at once; the same wait gives this one every chance.
        QTest::qWait(1500);
        QCOMPARE(requests, 0);
    }
};

QTEST_MAIN(TestRichTextImages)
#include "tst_RichTextImages.moc"
