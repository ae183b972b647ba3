// The frame every plugin shows a host, checked the same way for each library: the metadata
// block holds the interface id and the class name and nothing else, the plugin object is
// single until deleted, the casts answer the interface by class name and by id, and the
// files a library carries exist only while it is loaded.
#include "PluginMetadata.h"
#include "TestFiles.h"
#include "TestMain.h"
#include "UnloadablePlugin.h"

#include "AboutInterface.h"
#include "LoggingInterface.h"
#include "RuntimeJSInterface.h"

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

#include <dlfcn.h>

namespace {

struct Plugin
{
    const char* name;
    QString library;
    QByteArray iid;
    QByteArray className;      // the plugin object's class
    QByteArray interfaceName;  // the interface's class name
    void* (*castToInterface)(QObject*);
    QString resource;          // a file the library carries, "" for none
    QString resourceSource;    // the file in the repository it is built from
};

const QList<Plugin>& plugins()
{
    static const QList<Plugin> table{
        {"libnodeprobe", QStringLiteral(NODEPROBE_PATH), RuntimeJSInterface_iid, "RuntimeJS", "RuntimeJSInterface",
         [](QObject* o) -> void* { return qobject_cast<RuntimeJSInterface*>(o); },
         QStringLiteral(":/runtimejs/mac/quarn-update.applescript"),
         QStringLiteral(PLM_SOURCE_DIR "/runtime-plugin/runtimejs/mac/quarn-update.applescript")},
        {"libjournal", QStringLiteral(JOURNAL_PLUGIN_PATH), LoggingInterface_iid, "LoggingMessages", "LoggingInterface",
         [](QObject* o) -> void* { return qobject_cast<LoggingInterface*>(o); }, QString(), QString()},
        {"libinfopanel", QStringLiteral(INFOPANEL_PATH), AboutInterface_iid, "About", "AboutInterface",
         [](QObject* o) -> void* { return qobject_cast<AboutInterface*>(o); }, QStringLiteral(":/qml/About.qml"),
         QStringLiteral(PLM_SOURCE_DIR "/about-plugin/qml/About.qml")},
    };
    return table;
}

// One row per plugin, the column "plugin" its index in the table.
void addPluginRows()
{
    QTest::addColumn<int>("plugin");
    for (int i = 0; i < plugins().size(); ++i)
        QTest::newRow(plugins()[i].name) << i;
}

bool stillMapped(const QString& library)
{
    void* handle = ::dlopen(QFile::encodeName(library).constData(), RTLD_NOLOAD | RTLD_LAZY);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

using PluginInstance = QObject* (*)();

} // namespace

class PluginFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void hostFindsThePluginByItsInterface_data() { addPluginRows(); }
    void hostFindsThePluginByItsInterface();
    void metadataHoldsOnlyTheInterfaceAndClass_data() { addPluginRows(); }
    void metadataHoldsOnlyTheInterfaceAndClass();
    void oneObjectUntilItIsDeleted_data() { addPluginRows(); }
    void oneObjectUntilItIsDeleted();
    void metaCast_data();
    void metaCast();
    void carriedFilesExistOnlyWhileLoaded_data();
    void carriedFilesExistOnlyWhileLoaded();
};

void PluginFrameTest::hostFindsThePluginByItsInterface()
{
    QFETCH(int, plugin);
    const Plugin& p = plugins()[plugin];
    QPluginLoader loader;
    openUnloadable(loader, p.library);
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value(QStringLiteral("IID")).toString(), QString::fromLatin1(p.iid));
    QCOMPARE(meta.value(QStringLiteral("className")).toString(), QString::fromLatin1(p.className));
    QObject* object = loader.instance();
    QVERIFY2(object, qPrintable(loader.errorString()));
    QCOMPARE(object->metaObject()->className(), p.className);
    QVERIFY(p.castToInterface(object));
    QVERIFY(loader.unload());
}

void PluginFrameTest::metadataHoldsOnlyTheInterfaceAndClass()
{
    QFETCH(int, plugin);
    const Plugin& p = plugins()[plugin];
    const PluginMetadata block = readPluginMetadata(p.library);
    QVERIFY2(block.error.isEmpty(), qPrintable(block.error));
    QVERIFY(block.exportsInstance);
    // A four-byte header (metadata version, Qt major, Qt minor, architecture needs), then CBOR.
    QCOMPARE(uchar(block.header[0]), uchar(1));
    QCOMPARE(uchar(block.header[1]), uchar(QT_VERSION_MAJOR));
    QVERIFY(block.value.isMap());
    const QCborMap map = block.value.toMap();
    QCOMPARE(map.keys(), (QList<QCborValue>{QCborValue(2), QCborValue(3)}));
    QCOMPARE(map.value(2).toString(), QString::fromLatin1(p.iid));
    QCOMPARE(map.value(3).toString(), QString::fromLatin1(p.className));
    QVERIFY(block.unloaded);
}

void PluginFrameTest::oneObjectUntilItIsDeleted()
{
    QFETCH(int, plugin);
    const Plugin& p = plugins()[plugin];

    // The library's own entry point keeps one object, not only the loader's cache.
    QLibrary library(p.library);
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    auto instance = reinterpret_cast<PluginInstance>(library.resolve("qt_plugin_instance"));
    QVERIFY(instance);
    QPointer<QObject> first = instance();
    QVERIFY(first);
    QCOMPARE(instance(), first.data());
    first->setProperty("seen", true);
    delete first.data();
    QVERIFY(first.isNull());

    QObject* second = instance();
    QVERIFY(second);
    QVERIFY(!second->property("seen").isValid());
    QCOMPARE(instance(), second);
    delete second;
    QVERIFY(library.unload());

    // And so does the loader a host uses.
    QPluginLoader loader;
    openUnloadable(loader, p.library);
    QPointer<QObject> viaLoader = loader.instance();
    QVERIFY2(viaLoader, qPrintable(loader.errorString()));
    QCOMPARE(loader.instance(), viaLoader.data());
    delete viaLoader.data();
    QObject* again = loader.instance();
    QVERIFY(again);
    QCOMPARE(loader.instance(), again);
    delete again;
    QVERIFY(loader.unload());
}

void PluginFrameTest::metaCast_data()
{
    QTest::addColumn<int>("plugin");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("answer");  // "object", "interface" or "null"

    for (int i = 0; i < plugins().size(); ++i) {
        const Plugin& p = plugins()[i];
        const Plugin& other = plugins()[(i + 1) % plugins().size()];
        const auto row = [&p](const char* what) -> QTestData& { return QTest::addRow("%s: %s", p.name, what); };
        row("plugin class") << i << p.className << "object";
        row("QObject") << i << QByteArray("QObject") << "object";
        row("interface class") << i << p.interfaceName << "interface";
        row("interface id") << i << p.iid << "interface";
        row("another plugin's interface class") << i << other.interfaceName << "null";
        row("another plugin's interface id") << i << other.iid << "null";
        row("unrelated class") << i << QByteArray("QDialog") << "null";
        row("unknown id") << i << QByteArray("com.example.OtherInterface") << "null";
    }
}

void PluginFrameTest::metaCast()
{
    QFETCH(int, plugin);
    QFETCH(QByteArray, name);
    QFETCH(QString, answer);
    const Plugin& p = plugins()[plugin];

    QPluginLoader loader;
    openUnloadable(loader, p.library);
    QObject* object = loader.instance();
    QVERIFY2(object, qPrintable(loader.errorString()));
    void* interface = p.castToInterface(object);
    QVERIFY(interface);
    // The interface part follows the QObject part, so the host must go through the cast.
    QVERIFY(interface != static_cast<void*>(object));

    void* expected = answer == QLatin1String("object")      ? static_cast<void*>(object)
                     : answer == QLatin1String("interface") ? interface
                                                            : nullptr;
    QCOMPARE(object->qt_metacast(name.constData()), expected);
    QCOMPARE(object->qt_metacast(nullptr), nullptr);
    QVERIFY(loader.unload());
}

void PluginFrameTest::carriedFilesExistOnlyWhileLoaded_data()
{
    QTest::addColumn<int>("plugin");
    for (int i = 0; i < plugins().size(); ++i)
        if (!plugins()[i].resource.isEmpty())
            QTest::newRow(plugins()[i].name) << i;
}

void PluginFrameTest::carriedFilesExistOnlyWhileLoaded()
{
    QFETCH(int, plugin);
    const Plugin& p = plugins()[plugin];
    const QByteArray inRepository = TestFiles::read(p.resourceSource);
    QVERIFY(!inRepository.isEmpty());
    QVERIFY(!QFile::exists(p.resource));

    QPluginLoader loader;
    openUnloadable(loader, p.library);
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    {
        // Scoped: an open file or QResource keeps the resource set in use.
        QFile file(p.resource);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QResource(p.resource).compressionAlgorithm(), QResource::NoCompression);
        const QByteArray carried = file.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(carried);
        QVERIFY(!utf8.hasError());
        QCOMPARE(carried, inRepository);
    }

    QVERIFY(loader.unload());
    QVERIFY2(!stillMapped(p.library), "the library is still mapped");
    QVERIFY(!QFile::exists(p.resource));
}

PLM_TEST_MAIN(PluginFrameTest)
#include "tst_plugin_frame.moc"
