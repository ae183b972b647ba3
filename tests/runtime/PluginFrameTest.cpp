// The plugin frame as a host meets it: one guarded instance, the interface cast rules,
// and the metadata block read straight from the library's exported entry point.
#include "TestMain.h"

#include "RuntimeJSInterface.h"

#include <QCborMap>
#include <QCborValue>
#include <QPluginLoader>
#include <QPointer>
#include <QTest>

#include <dlfcn.h>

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
    struct MetaData
    {
        const unsigned char* data;
        size_t size;
    };
    void* handle = ::dlopen(NODEPROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(handle, ::dlerror());
    auto query = reinterpret_cast<MetaData (*)()>(::dlsym(handle, "qt_plugin_query_metadata_v2"));
    QVERIFY2(query, "qt_plugin_query_metadata_v2 is not exported");
    QVERIFY(::dlsym(handle, "qt_plugin_instance"));
    const MetaData md = query();

    // A four-byte header (format version, Qt major, Qt minor, architecture needs), then CBOR.
    QVERIFY(md.size > 4);
    QCOMPARE(int(md.data[1]), QT_VERSION_MAJOR);
    const QByteArray cbor(reinterpret_cast<const char*>(md.data) + 4, qsizetype(md.size - 4));
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(cbor, &error);
    QCOMPARE(error.error, QCborError::NoError);
    QVERIFY(value.isMap());
    const QCborMap map = value.toMap();
    QCOMPARE(map.keys(), (QList<QCborValue>{QCborValue(2), QCborValue(3)}));
    QCOMPARE(map.value(2).toString(), QStringLiteral(RuntimeJSInterface_iid));
    QCOMPARE(map.value(3).toString(), QStringLiteral("RuntimeJS"));
    ::dlclose(handle);
}

PLM_TEST_MAIN(PluginFrameTest)
#include "PluginFrameTest.moc"
