// The plugin frame as a host meets it: one guarded instance, the interface cast rules,
// and the metadata block read straight from the library's exported entry point.
#include "PluginMetadata.h"
#include "TestMain.h"

#include "RuntimeJSInterface.h"

#include <QCborMap>
#include <QCborValue>
#include <QPluginLoader>
#include <QPointer>
#include <QTest>

class PluginFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void instanceIsSingleUntilDestroyed();
    void castAnswersTheDocumentedNames();
    void metadataHoldsExactlyIidAndClassName();
};

void PluginFrameTest::instanceIsSingleUntilDestroyed()
{
    QPluginLoader loader(QStringLiteral(NODEPROBE_PATH));
    QObject* first = loader.instance();
    QVERIFY2(first, qPrintable(loader.errorString()));
    QCOMPARE(loader.instance(), first);

    QPointer<QObject> watch(first);
    delete first;
    QVERIFY(watch.isNull());
    QObject* second = loader.instance();
    QVERIFY(second);
    QCOMPARE(loader.instance(), second);
    delete second;
}

void PluginFrameTest::castAnswersTheDocumentedNames()
{
    QPluginLoader loader(QStringLiteral(NODEPROBE_PATH));
    QObject* object = loader.instance();
    QVERIFY2(object, qPrintable(loader.errorString()));

    void* byClassName = object->qt_metacast("RuntimeJSInterface");
    void* byIid = object->qt_metacast(RuntimeJSInterface_iid);
    QVERIFY(byClassName);
    QCOMPARE(byIid, byClassName);
    // The interface part follows the QObject part, so the host must go through the cast.
    QVERIFY(byClassName != static_cast<void*>(object));
    QCOMPARE(static_cast<void*>(qobject_cast<RuntimeJSInterface*>(object)), byClassName);

    QCOMPARE(object->qt_metacast("RuntimeJS"), static_cast<void*>(object));
    QCOMPARE(object->qt_metacast(nullptr), nullptr);
    QCOMPARE(object->qt_metacast("QObject"), static_cast<void*>(object));
    QCOMPARE(object->qt_metacast("com.example.OtherInterface"), nullptr);
}

void PluginFrameTest::metadataHoldsExactlyIidAndClassName()
{
    const PluginMetadata md = readPluginMetadata(QStringLiteral(NODEPROBE_PATH));
    QVERIFY2(md.error.isEmpty(), qPrintable(md.error));
    QVERIFY(md.exportsInstance);

    // A four-byte header (format version, Qt major, Qt minor, architecture needs), then CBOR.
    QCOMPARE(int(md.header[1]), QT_VERSION_MAJOR);
    QVERIFY(md.value.isMap());
    const QCborMap map = md.value.toMap();
    QCOMPARE(map.keys(), (QList<QCborValue>{QCborValue(2), QCborValue(3)}));
    QCOMPARE(map.value(2).toString(), QStringLiteral(RuntimeJSInterface_iid));
    QCOMPARE(map.value(3).toString(), QStringLiteral("RuntimeJS"));
}

PLM_TEST_MAIN(PluginFrameTest)
#include "PluginFrameTest.moc"
