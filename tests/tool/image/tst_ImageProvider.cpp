#include "app/App.h"
#include "tool/image/ImageProvider.h"

#include <QGuiApplication>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

class TestImageProvider : public QObject {
    Q_OBJECT

private slots:
    // A picture is drawn at the requested size with its aspect kept; an SVG without a request
    // keeps its own 32 by 32 canvas.
    void sizes_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("svg as asked") << u"check.svg"_qs << QSize(24, 24) << QSize(24, 24);
        QTest::newRow("svg own size") << u"check.svg"_qs << QSize() << QSize(32, 32);
        QTest::newRow("svg width only") << u"phone.svg"_qs << QSize(48, 0) << QSize(48, 48);
        QTest::newRow("svg height only") << u"phone.svg"_qs << QSize(0, 20) << QSize(20, 20);
        QTest::newRow("svg box keeps aspect") << u"caret-down.svg"_qs << QSize(40, 20) << QSize(20, 20);
        QTest::newRow("png scaled") << u"randomAvatar.png"_qs << QSize(32, 32) << QSize(32, 32);
        QTest::newRow("png own size") << u"qt-logo.png"_qs << QSize() << QSize(64, 64);
    }
    void sizes() {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        ImageProvider provider;
        QSize size;
        const QImage image = provider.requestImage(id, &size, requested);
        QCOMPARE(image.size(), expected);
        QCOMPARE(size, expected);
    }

    // The icons are black shapes on a transparent canvas, ready to be tinted.
    void transparentCanvas() {
        ImageProvider provider;
        const QImage image = provider.requestImage(u"x.svg"_qs, nullptr, QSize(32, 32));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        const QColor middle = image.pixelColor(16, 16);
        QVERIFY(middle.alpha() > 200);
        QCOMPARE(middle.red(), 0);
    }

    // A colour in the query fills the shape with it, the transparency kept; the '#' may come
    // encoded or not, and a query without a usable colour leaves the picture black.
    void tint_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QColor>("middle");
        QTest::newRow("encoded") << u"x.svg?color=%23e53935"_qs << QColor(0xe5, 0x39, 0x35);
        QTest::newRow("plain hash") << u"x.svg?color=#4aa8ff"_qs << QColor(0x4a, 0xa8, 0xff);
        QTest::newRow("no hash") << u"x.svg?color=4aa8ff"_qs << QColor(0x4a, 0xa8, 0xff);
        QTest::newRow("other query item") << u"x.svg?size=2&color=%23e53935"_qs << QColor(0xe5, 0x39, 0x35);
        QTest::newRow("no colour") << u"x.svg?color="_qs << QColor(Qt::black);
        QTest::newRow("not a colour") << u"x.svg?color=nonsense"_qs << QColor(Qt::black);
    }
    void tint() {
        QFETCH(QString, id);
        QFETCH(QColor, middle);
        ImageProvider provider;
        const QImage image = provider.requestImage(id, nullptr, QSize(32, 32));
        QCOMPARE(image.size(), QSize(32, 32));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        const QColor drawn = image.pixelColor(16, 16);
        QVERIFY(drawn.alpha() > 200);
        // Unpremultiplied from an edge pixel: a unit or two of rounding.
        QVERIFY2(qAbs(drawn.red() - middle.red()) <= 3 && qAbs(drawn.green() - middle.green()) <= 3 &&
                     qAbs(drawn.blue() - middle.blue()) <= 3,
                 qPrintable(drawn.name()));
    }

    // A missing file, or a name that tries to leave the image folder, gives the warning picture.
    void fallback_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("missing") << u"no-such-picture.svg"_qs;
        QTest::newRow("parent folder") << u"../image/check.svg"_qs;
        QTest::newRow("encoded parent folder") << u"%2E%2E/image/check.svg"_qs;
        QTest::newRow("absolute") << u"/etc/hostname"_qs;
        QTest::newRow("empty") << QString();
    }
    void fallback() {
        QFETCH(QString, id);
        ImageProvider provider;
        const QImage expected = provider.requestImage(u"warning-circle.svg"_qs, nullptr, QSize(16, 16));
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(u"[ImageProvider]: File doesn't exist: `%1`."_qs.arg(id)));
        const QImage image = provider.requestImage(id, nullptr, QSize(16, 16));
        QCOMPARE(image, expected);
    }

    void ids() {
        QCOMPARE(ImageProvider::resourcePath(u"check.svg"_qs), u":/data/image/check.svg"_qs);
        QCOMPARE(ImageProvider::resourcePath(u"check.svg?x=1"_qs), u":/data/image/check.svg"_qs);
        QCOMPARE(ImageProvider::resourcePath(u"brand/rururarezov-symbol-white.svg"_qs),
                 u":/data/image/brand/rururarezov-symbol-white.svg"_qs);
        QVERIFY(ImageProvider::resourcePath(u"nothing.svg"_qs).isEmpty());
    }

    // Every entry of the icon catalogue names a picture the resources hold, and no icon is a
    // stand-in: neither a lettered box nor a drawing of its own where the icon set (drawn on a
    // 256-unit grid) has the picture. The product's own pictures are the brand symbol.
    void catalogueFiles() {
        App::initCppInterfaces();
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_qs);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Tavrel\nQtObject { property QtObject icons: AppIcons }", QUrl());
        std::unique_ptr<QObject> holder(component.create());
        QVERIFY2(holder, qPrintable(component.errorString()));
        QObject *icons = holder->property("icons").value<QObject *>();
        QVERIFY(icons);
        const QStringList brand{u"brandSymbolLime"_qs, u"logo"_qs, u"welcomeLogo"_qs, u"splashscreenLogo"_qs};
        QStringList faults;
        int served = 0;
        const QMetaObject *meta = icons->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QString name = QString::fromLatin1(meta->property(i).name());
            const QString url = meta->property(i).read(icons).toString();
            QString path;
            if (url.startsWith(u"qrc:/"_qs))
                path = url.mid(3);
            else if (url.startsWith(u"image://internal/"_qs))
                path = ImageProvider::resourcePath(url.mid(17));
            QFile file(path);
            if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
                faults << name + u": no file for "_qs + url;
                continue;
            }
            ++served;
            if (!path.endsWith(u".svg"_qs))
                continue;
            const QByteArray drawing = file.readAll();
            if (drawing.contains("<text"))
                faults << name + u": a lettered stand-in"_qs;
            else if (!brand.contains(name) && !drawing.contains("viewBox=\"0 0 256 256\""))
                faults << name + u": not a drawing of the icon set"_qs;
        }
        QCOMPARE(faults, QStringList());
        QCOMPARE(served, 164);
    }
};

QTEST_MAIN(TestImageProvider)
#include "tst_ImageProvider.moc"
