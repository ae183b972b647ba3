// libinfopanel as a host meets it: its metadata, its single plugin object, the interface cast
// and the resource set that lives as long as the library is loaded.
#include "AboutInterface.h"
#include "PluginMetadata.h"
#include "TestMain.h"

#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QPointer>
#include <QResource>
#include <QStringDecoder>
#include <QTest>

namespace {

const QString kLibrary = QStringLiteral(INFOPANEL_PATH);

// QPluginLoader asks for a library that is never unloaded unless told otherwise; these tests
// unload it, as a host that unloads its plugins does.
void allowUnload(QPluginLoader& loader)
{
    loader.setLoadHints(QLibrary::LoadHints());
}

using PluginInstance = QObject* (*)();

} // namespace

class PluginFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void hostFindsThePluginByItsInterface()
    {
        QPluginLoader loader(kLibrary);
        allowUnload(loader);
        const QJsonObject meta = loader.metaData();
        QCOMPARE(meta.value(QStringLiteral("IID")).toString(), QStringLiteral(AboutInterface_iid));
        QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("About"));
        QVERIFY2(qobject_cast<AboutInterface*>(loader.instance()), qPrintable(loader.errorString()));
        QVERIFY(loader.unload());
    }

    void metadataHoldsOnlyTheInterfaceAndClass()
    {
        const PluginMetadata block = readPluginMetadata(kLibrary);
        QVERIFY2(block.error.isEmpty(), qPrintable(block.error));
        QCOMPARE(uchar(block.header[0]), uchar(1));  // metadata version
        QCOMPARE(uchar(block.header[1]), uchar(QT_VERSION_MAJOR));
        // After the four-byte header: a CBOR map with the IID under 2 and the class under 3.
        const QCborMap map = block.value.toMap();
        QCOMPARE(map.size(), 2);
        QCOMPARE(map.value(2).toString(), QStringLiteral(AboutInterface_iid));
        QCOMPARE(map.value(3).toString(), QStringLiteral("About"));
        QVERIFY(block.unloaded);
    }

    void oneObjectUntilItIsDeleted()
    {
        QLibrary library(kLibrary);
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        auto instance = reinterpret_cast<PluginInstance>(library.resolve("qt_plugin_instance"));
        QVERIFY(instance);

        QPointer<QObject> first = instance();
        QVERIFY(first);
        QCOMPARE(instance(), first.data());
        first->setProperty("seen", true);
        delete first.data();

        QObject* second = instance();
        QVERIFY(second);
        QVERIFY(!second->property("seen").isValid());
        QCOMPARE(instance(), second);
        delete second;
        QVERIFY(library.unload());
    }

    void metaCast_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("answer");  // "object", "interface" or "null"

        QTest::newRow("plugin class") << QByteArray("About") << "object";
        QTest::newRow("interface class") << QByteArray("AboutInterface") << "interface";
        QTest::newRow("interface id") << QByteArray(AboutInterface_iid) << "interface";
        QTest::newRow("QObject") << QByteArray("QObject") << "object";
        QTest::newRow("unrelated class") << QByteArray("QDialog") << "null";
        QTest::newRow("other id") << QByteArray("com.corvane.pelmora.LoggingInterface") << "null";
    }

    void metaCast()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, answer);
        QPluginLoader loader(kLibrary);
        allowUnload(loader);
        QObject* object = loader.instance();
        QVERIFY2(object, qPrintable(loader.errorString()));
        auto* interface = qobject_cast<AboutInterface*>(object);
        QVERIFY(interface);
        // The interface part follows the QObject part, so its address differs.
        QVERIFY(static_cast<void*>(interface) != static_cast<void*>(object));

        void* expected = answer == QLatin1String("object")      ? static_cast<void*>(object)
                         : answer == QLatin1String("interface") ? static_cast<void*>(interface)
                                                                : nullptr;
        QCOMPARE(object->qt_metacast(name.constData()), expected);
        QCOMPARE(object->qt_metacast(nullptr), nullptr);
        QVERIFY(loader.unload());
    }

    // Last: it unloads the library for good.
    void documentTravelsInTheLibrary()
    {
        const QString path = QStringLiteral(":/qml/About.qml");
        QVERIFY(!QFile::exists(path));

        QPluginLoader loader(kLibrary);
        allowUnload(loader);
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        {
            // Scoped: an open file or QResource keeps the resource set in use.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(QResource(path).compressionAlgorithm(), QResource::NoCompression);
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8(file.readAll());
            QVERIFY(!utf8.hasError());
            QVERIFY(text.contains(QLatin1String("ApplicationWindow")));
        }

        QVERIFY(loader.unload());
        QVERIFY(!QFile::exists(path));
    }
};

PLM_TEST_MAIN(PluginFrameTest)
#include "tst_plugin_frame.moc"
