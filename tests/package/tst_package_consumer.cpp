// The components as a host's build meets them: installed into a scratch prefix component by
// component, then a small host project outside this tree (tests/fixtures/consumer-host)
// configured against the package with find_package, built and run. It loads the installed
// plugins by file, casts them and calls each once.
#include "ProgramRun.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kConfigureTimeoutMs = 120000;
constexpr int kBuildTimeoutMs = 300000;

ProgramRun cmake(const QStringList& args, int timeoutMs)
{
    ProgramOptions options;
    options.timeoutMs = timeoutMs;
    return runProgram(QStringLiteral(PLM_CMAKE), args, options);
}

QByteArray outputOf(const ProgramRun& run)
{
    return run.out + run.err;
}

} // namespace

class PackageConsumerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installHoldsTheComponentsAndNoStandInHost();
    void consumerIsBuiltAgainstTheInstalledHeadersOnly();
    void consumerLoadsAndCallsEveryPlugin();
    void findPackageFailureNamesItsReason_data();
    void findPackageFailureNamesItsReason();

private:
    bool install(const QString& prefix, const QStringList& components);
    ProgramRun configure(const QString& source, const QString& prefix, const QString& buildDir,
                         const QStringList& definitions = {});

    // In the scratch home, outside this tree: nothing of the source tree is in reach.
    QTemporaryDir m_scratch;
    QString m_prefix;
    QString m_source;
    QString m_build;
};

bool PackageConsumerTest::install(const QString& prefix, const QStringList& components)
{
    for (const QString& component : components) {
        const ProgramRun run = cmake({"--install", PLM_BUILD_DIR, "--prefix", prefix, "--component", component},
                                     kConfigureTimeoutMs);
        if (run.code() != 0) {
            qWarning("installing %s failed:\n%s", qPrintable(component), outputOf(run).constData());
            return false;
        }
    }
    return true;
}

ProgramRun PackageConsumerTest::configure(const QString& source, const QString& prefix, const QString& buildDir,
                                          const QStringList& definitions)
{
    return cmake(QStringList{"-S", source, "-B", buildDir, "-G", PLM_CMAKE_GENERATOR, "-C", PLM_CONSUMER_INITIAL_CACHE,
                             "-DCMAKE_PREFIX_PATH=" + prefix}
                     + definitions,
                 kConfigureTimeoutMs);
}

void PackageConsumerTest::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    m_prefix = m_scratch.filePath(QStringLiteral("prefix"));
    m_source = m_scratch.filePath(QStringLiteral("consumer-host"));
    m_build = m_scratch.filePath(QStringLiteral("consumer-build"));
    QVERIFY(install(m_prefix, {"plugins", "helper", "headers"}));

    QVERIFY(QDir().mkpath(m_source));
    for (const char* file : {"CMakeLists.txt", "main.cpp"}) {
        const QString from = QStringLiteral(PLM_TEST_FIXTURES "/consumer-host/") + QLatin1String(file);
        QVERIFY2(QFile::copy(from, m_source + QLatin1Char('/') + QLatin1String(file)), file);
    }
    const ProgramRun configured = configure(m_source, m_prefix, m_build);
    QVERIFY2(configured.code() == 0, outputOf(configured).constData());
    const ProgramRun built = cmake({"--build", m_build}, kBuildTimeoutMs);
    QVERIFY2(built.code() == 0, outputOf(built).constData());
}

void PackageConsumerTest::installHoldsTheComponentsAndNoStandInHost()
{
    const QDir bundle(m_prefix + QStringLiteral("/PLM.app/Contents"));
    QVERIFY(QFileInfo(bundle.filePath(QStringLiteral("PlugIns"))).isDir());
    QVERIFY(QFileInfo(bundle.filePath(QStringLiteral("Helpers/NodeSetup.app/Contents/Resources/qt.conf"))).isFile());
    QVERIFY(!QFileInfo::exists(bundle.filePath(QStringLiteral("MacOS"))));
    const QDir headers(m_prefix + QStringLiteral("/include/PelmoraSupport"));
    QCOMPARE(headers.entryList(QDir::Files, QDir::Name),
             (QStringList{"AboutInterface.h", "LoggingInterface.h", "RuntimeJSInterface.h"}));
}

void PackageConsumerTest::consumerIsBuiltAgainstTheInstalledHeadersOnly()
{
    const QString commands = TestFiles::text(m_build + QStringLiteral("/compile_commands.json"));
    QVERIFY2(commands.contains(m_prefix + QStringLiteral("/include/PelmoraSupport")), qPrintable(commands));
    QVERIFY2(!commands.contains(QStringLiteral(PLM_SOURCE_DIR)), qPrintable(commands));
}

void PackageConsumerTest::consumerLoadsAndCallsEveryPlugin()
{
    // Nothing to find: an empty home and no search path.
    const QString home = m_scratch.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    const ProgramRun run = runProgram(m_build + QStringLiteral("/consumer-host"), {},
                                      ProgramOptions::withEnvironment({{QStringLiteral("HOME"), home},
                                                                       {QStringLiteral("PATH"), QString()},
                                                                       {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}}));
    QVERIFY2(run.code() == 0, outputOf(run).constData());
    const auto fileName = [](const char* path) { return QFileInfo(QString::fromUtf8(path)).fileName(); };
    const QStringList expected = {
        QStringLiteral("PelmoraSupport " PLM_VERSION),
        fileName(NODEPROBE_PATH) + QStringLiteral(" com.corvane.pelmora.RuntimeJSInterface RuntimeJS cast-ok"),
        fileName(JOURNAL_PLUGIN_PATH) + QStringLiteral(" com.corvane.pelmora.LoggingInterface LoggingMessages cast-ok"),
        fileName(INFOPANEL_PATH) + QStringLiteral(" com.corvane.pelmora.AboutAppInterface About cast-ok"),
        QStringLiteral("logging isEnabled: true"),
        QStringLiteral("about setWindowQMLPayload: done"),
        QStringLiteral("runtime availableRuntime: \"\""),
        QStringLiteral("helper: executable"),
    };
    QCOMPARE(TestFiles::lines(run.out), expected);
}

void PackageConsumerTest::findPackageFailureNamesItsReason_data()
{
    QTest::addColumn<bool>("headersOnly");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("optional");
    QTest::addColumn<QString>("reason");  // <prefix> stands for the prefix installed into

    QTest::newRow("a component not installed") << true << "plugins;helper" << ""
                                                << "the component plugins is not installed: <prefix>/PLM.app/Contents/PlugIns/";
    QTest::newRow("only the unknown one named") << false << "plugins;helpr;helper" << ""
                                                << "unknown component asked for: helpr (there are headers, plugins, helper)";
    QTest::newRow("an optional one missing is no reason") << true << "helpr" << "plugins"
                                                          << "unknown component asked for: helpr (there";
}

void PackageConsumerTest::findPackageFailureNamesItsReason()
{
    QFETCH(bool, headersOnly);
    QFETCH(QString, asked);
    QFETCH(QString, optional);
    QFETCH(QString, reason);
    QString prefix = m_prefix;
    if (headersOnly) {
        prefix = m_scratch.filePath(QStringLiteral("headers-only"));
        QVERIFY(install(prefix, {"headers"}));
    }
    const QString source = m_scratch.filePath(QStringLiteral("package-components"));
    QVERIFY(QDir().mkpath(source));
    QFile::remove(source + QStringLiteral("/CMakeLists.txt"));
    QVERIFY(QFile::copy(QStringLiteral(PLM_TEST_FIXTURES "/package-components/CMakeLists.txt"),
                        source + QStringLiteral("/CMakeLists.txt")));
    const QString buildDir = m_scratch.filePath(QStringLiteral("package-components-build/") + QTest::currentDataTag());
    const ProgramRun run = configure(source, prefix, buildDir, {"-DASKED=" + asked, "-DOPTIONAL=" + optional});
    QVERIFY(run.code() != 0);
    // CMake wraps the reason's lines at spaces.
    QVERIFY2(run.errText().simplified().contains(QString(reason).replace(QStringLiteral("<prefix>"), prefix)),
             qPrintable(run.errText()));
}

PLM_TEST_MAIN(PackageConsumerTest)
#include "tst_package_consumer.moc"
