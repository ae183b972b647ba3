// libjournal loaded through QPluginLoader as the host loads it, driven in this process:
// messages are emitted with Qt's own macros and the log files are read back.
#include "LogTestFiles.h"
#include "LoggingInterface.h"
#include "MessageCapture.h"

#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace LogTestFiles;
using TestFiles::lines;

class LoggingPluginTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void messagesReachTheFile();
    void installAndCloseCyclesAppendToOneFile();
    void openFailureLeavesLoggingOff_data();
    void openFailureLeavesLoggingOff();
    void retention_data();
    void retention();
    void documentsLink_data();
    void documentsLink();
    void installWhileActiveChangesNothing();
    void switchPersistsAcrossObjects();
    void storedOffStillPreparesTheFolder();
    void switchBeforeInstall();
    void unloadWhileLogging();

private:
    LoggingInterface* logging() { return qobject_cast<LoggingInterface*>(m_loader.instance()); }
    QString logsDir() const { return m_appData + QStringLiteral("/logs"); }
    QString linkPath() const { return m_documentsFolder + QStringLiteral("/logs"); }
    // Every line of every log file, files in name order.
    QStringList allLogLines() const;
    QString settingsFile() const { return m_appData + QStringLiteral("/s.ini"); }

    QPluginLoader m_loader{QStringLiteral(JOURNAL_PLUGIN_PATH)};
    QtMessageHandler m_testHandler = nullptr;
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_appData;
    QString m_documentsFolder;
};

QStringList LoggingPluginTest::allLogLines() const
{
    QStringList out;
    for (const QString& file : logFiles(logsDir()))
        out += lines(file);
    return out;
}

void LoggingPluginTest::init()
{
    // The plugin replaces the handler and closing restores Qt's default one: keep QtTest's.
    m_testHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(m_testHandler);

    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_appData = m_tmp->filePath(QStringLiteral("Pelmora"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(QFileInfo(documents).isDir());
    m_documentsFolder = documents + QStringLiteral("/Pelmora");
    QFile::remove(m_documentsFolder);
    QDir(m_documentsFolder).removeRecursively();
}

void LoggingPluginTest::cleanup()
{
    // Each test starts with a fresh plugin object; deleting it also stops logging.
    delete m_loader.instance();
    qInstallMessageHandler(m_testHandler);
    m_tmp.reset();
}

void LoggingPluginTest::messagesReachTheFile()
{
    logging()->install(m_appData, QStringLiteral("s.ini"));
    QCOMPARE(logFiles(logsDir()).size(), 1);

    qDebug("hello");
    qInfo("hello");
    qWarning("page said: UNRECOGNIZED FEATURE: 'CH-UA-FORM-FACTORS'. twice");
    qWarning("disk full");
    qDebug("%s", "");
    qInfo("%s", "100%2 of %1 done");
    qDebug("LOG_CLOSE");
    qCritical("log_close");
    qCritical(" \tLOG_CLOSE  ");
    qInfo("after the close request");

    // Tag and text of each line; an empty tag means the line is the bare text.
    const QList<QPair<QString, QString>> expected = {
        {QString(), QStringLiteral("hello")},
        {QStringLiteral("D:"), QStringLiteral("hello")},
        {QStringLiteral("W:"), QStringLiteral("disk full")},
        {QStringLiteral("D:"), QStringLiteral("100%2 of %1 done")},
        {QString(), QStringLiteral("LOG_CLOSE")},
        {QStringLiteral("ERR:"), QStringLiteral("log_close")},
    };
    const QStringList got = allLogLines();
    QCOMPARE(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        const auto& [tag, text] = expected.at(i);
        if (tag.isEmpty())
            QCOMPARE(got.at(i), text);
        else
            QVERIFY2(taggedLine(tag, text).match(got.at(i)).hasMatch(), qPrintable(got.at(i)));
    }
}

void LoggingPluginTest::installAndCloseCyclesAppendToOneFile()
{
    LoggingInterface* log = logging();
    log->install(m_appData, QStringLiteral("s.ini"));
    qInfo("one");
    log->close();
    qInfo("while closed");
    log->close();
    log->install();
    log->install();  // already active: no second handler, no second line per message
    qInfo("two");
    log->close();
    log->install();
    qInfo("three");

    QCOMPARE(logFiles(logsDir()).size(), 1);
    const QStringList got = allLogLines();
    QCOMPARE(got.size(), 3);
    QVERIFY(taggedLine(QStringLiteral("D:"), QStringLiteral("one")).match(got.at(0)).hasMatch());
    QVERIFY(taggedLine(QStringLiteral("D:"), QStringLiteral("two")).match(got.at(1)).hasMatch());
    QVERIFY(taggedLine(QStringLiteral("D:"), QStringLiteral("three")).match(got.at(2)).hasMatch());
}

void LoggingPluginTest::openFailureLeavesLoggingOff_data()
{
    // withPaths false: install() alone; DATA: a folder two levels down in the scratch folder.
    QTest::addColumn<bool>("withPaths");
    QTest::addColumn<QString>("appData");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("dataIsAFile");
    QTest::newRow("no file name yet") << false << QString() << QString() << false;
    QTest::newRow("logs folder blocked by a file") << true << "DATA" << "s.ini" << true;
    QTest::newRow("empty data path") << true << "" << "s.ini" << false;
    QTest::newRow("relative data path") << true << "Pelmora" << "s.ini" << false;
    QTest::newRow("relative data path with ./") << true << "./Pelmora" << "s.ini" << false;
    QTest::newRow("empty settings name") << true << "DATA" << "" << false;
    QTest::newRow("settings name in a subfolder") << true << "DATA" << "sub/s.ini" << false;
    QTest::newRow("settings name going up") << true << "DATA" << "../../x.ini" << false;
    QTest::newRow("settings name ..") << true << "DATA" << ".." << false;
}

void LoggingPluginTest::openFailureLeavesLoggingOff()
{
    QFETCH(bool, withPaths);
    QFETCH(QString, appData);
    QFETCH(QString, settings);
    QFETCH(bool, dataIsAFile);
    const QString data = m_tmp->filePath(QStringLiteral("a/b/Pelmora"));
    appData.replace(QStringLiteral("DATA"), data);
    if (dataIsAFile) {
        QVERIFY(QDir().mkpath(QFileInfo(data).path()));
        QFile blocker(data);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
    }
    // A relative path would land in the working directory: make that the scratch folder.
    const QString workingDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_tmp->path()));
    const auto restoreWorkingDir = qScopeGuard([&] { QDir::setCurrent(workingDir); });
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QStringList scratchBefore = entriesUnder(m_tmp->path());
    const QStringList documentsBefore = entriesUnder(documents);

    const MessageCapture capture;
    if (withPaths)
        logging()->install(appData, settings);
    else
        logging()->install();
    qWarning("still reaches the previous handler");
    // A switch stored now would be written when the object goes.
    logging()->switchLogging(false);
    delete m_loader.instance();

    QCOMPARE(entriesUnder(m_tmp->path()), scratchBefore);
    QCOMPARE(entriesUnder(documents), documentsBefore);
    // No handler of the plugin: the message still reached the one installed before.
    QVERIFY(capture.texts(QtWarningMsg).contains(QStringLiteral("still reaches the previous handler")));
}

void LoggingPluginTest::retention_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("ageDays");
    QTest::addColumn<bool>("kept");

    QTest::newRow("log file, 15 days") << "log250101-101010.txt" << false << 15 << false;
    QTest::newRow("log file, 13 days") << "log250101-101010.txt" << false << 13 << true;
    QTest::newRow("capital extension, 15 days") << "notes.TXT" << false << 15 << false;
    QTest::newRow("capital extension, 13 days") << "notes.TXT" << false << 13 << true;
    QTest::newRow("another program's .txt, 40 days") << "nodejs-install-250101.txt" << false << 40 << false;
    QTest::newRow(".log file, 15 days") << "old.log" << false << 15 << true;
    QTest::newRow("folder named .txt, 15 days") << "archive.txt" << true << 15 << true;
    QTest::newRow("hidden .txt, 15 days") << ".state.txt" << false << 15 << true;
}

void LoggingPluginTest::retention()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(int, ageDays);
    QFETCH(bool, kept);

    QVERIFY(QDir().mkpath(logsDir()));
    const QString path = logsDir() + QLatin1Char('/') + name;
    if (folder) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old\n");
        file.close();
    }
    QVERIFY(setAgeInDays(path, ageDays));

    logging()->install(m_appData, QStringLiteral("s.ini"));
    QCOMPARE(QFileInfo::exists(path), kept);
    QCOMPARE(QFileInfo(path).isDir(), kept && folder);
}

enum class LinkSetup { None, LinkElsewhere, DanglingLink, RealFolder, RealFile, FolderBlocked };

void LoggingPluginTest::documentsLink_data()
{
    QTest::addColumn<LinkSetup>("setup");
    QTest::addColumn<bool>("linkReported");

    QTest::newRow("nothing there: link made") << LinkSetup::None << true;
    QTest::newRow("link to elsewhere left alone") << LinkSetup::LinkElsewhere << true;
    QTest::newRow("dangling link left alone") << LinkSetup::DanglingLink << true;
    QTest::newRow("real folder left in place") << LinkSetup::RealFolder << false;
    QTest::newRow("real file left in place") << LinkSetup::RealFile << false;
    QTest::newRow("link folder cannot be made") << LinkSetup::FolderBlocked << false;
}

void LoggingPluginTest::documentsLink()
{
    QFETCH(LinkSetup, setup);
    QFETCH(bool, linkReported);

    const QString elsewhere = m_tmp->filePath(QStringLiteral("elsewhere"));
    QString expectedTarget = QFileInfo(logsDir()).absoluteFilePath();
    switch (setup) {
    case LinkSetup::None:
        break;
    case LinkSetup::LinkElsewhere:
        QVERIFY(QDir().mkpath(elsewhere));
        Q_FALLTHROUGH();
    case LinkSetup::DanglingLink:
        QVERIFY(QDir().mkpath(m_documentsFolder));
        QVERIFY(QFile::link(elsewhere, linkPath()));
        expectedTarget = elsewhere;
        break;
    case LinkSetup::RealFolder: {
        QVERIFY(QDir().mkpath(linkPath()));
        QFile mine(linkPath() + QStringLiteral("/my notes.txt"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine\n");
        mine.close();
        QVERIFY(setAgeInDays(mine.fileName(), 30));
        break;
    }
    case LinkSetup::RealFile: {
        QVERIFY(QDir().mkpath(m_documentsFolder));
        QFile mine(linkPath());
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine\n");
        break;
    }
    case LinkSetup::FolderBlocked: {
        QFile blocker(m_documentsFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        break;
    }
    }

    logging()->install(m_appData, QStringLiteral("s.ini"));

    const QFileInfo at(linkPath());
    switch (setup) {
    case LinkSetup::None:
    case LinkSetup::LinkElsewhere:
    case LinkSetup::DanglingLink:
        QVERIFY(at.isSymLink());
        QCOMPARE(at.symLinkTarget(), expectedTarget);
        break;
    case LinkSetup::RealFolder:
        QVERIFY(!at.isSymLink());
        QCOMPARE(lines(linkPath() + QStringLiteral("/my notes.txt")), QStringList{QStringLiteral("mine")});
        break;
    case LinkSetup::RealFile:
        QVERIFY(!at.isSymLink());
        QCOMPARE(lines(linkPath()), QStringList{QStringLiteral("mine")});
        break;
    case LinkSetup::FolderBlocked:
        QVERIFY(QFileInfo(m_documentsFolder).isFile());
        break;
    }

    const auto paths = logging()->getPathForLogs();
    if (linkReported) {
        QCOMPARE(paths.first, QDir::cleanPath(linkPath()));
        QCOMPARE(paths.second, QDir::cleanPath(logsDir()));
    } else {
        QCOMPARE(paths.first, QDir::cleanPath(logsDir()));
        QCOMPARE(paths.second, QString());
    }
}

void LoggingPluginTest::installWhileActiveChangesNothing()
{
    LoggingInterface* log = logging();
    log->install(m_appData, QStringLiteral("s.ini"));
    QVERIFY(QFileInfo(linkPath()).isSymLink());
    const QStringList firstFiles = logFiles(logsDir());
    QCOMPARE(firstFiles.size(), 1);

    QVERIFY(QFile::remove(linkPath()));
    const QString old = logsDir() + QStringLiteral("/old.txt");
    QFile oldFile(old);
    QVERIFY(oldFile.open(QIODevice::WriteOnly));
    oldFile.close();
    QVERIFY(setAgeInDays(old, 20));

    // Another data directory would get its own folder and file were the call not skipped.
    log->install(m_tmp->filePath(QStringLiteral("Other")), QStringLiteral("other.ini"));
    log->install(m_appData, QStringLiteral("s.ini"));
    qInfo("same file");

    QVERIFY(!QFileInfo(linkPath()).isSymLink());
    QVERIFY(QFileInfo::exists(old));
    QVERIFY(!QFileInfo::exists(m_tmp->filePath(QStringLiteral("Other"))));
    QCOMPARE(logFiles(logsDir()), firstFiles);
    QCOMPARE(lines(firstFiles.first()).size(), 1);
}

void LoggingPluginTest::switchPersistsAcrossObjects()
{
    LoggingInterface* first = logging();
    first->install(m_appData, QStringLiteral("s.ini"));
    QVERIFY(first->isEnabled());
    qInfo("on");
    first->switchLogging(false);
    QVERIFY(!first->isEnabled());
    qInfo("off");
    delete m_loader.instance();  // the store is written out when the object goes

    QSettings stored(settingsFile(), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Logging/status")).toString(), QStringLiteral("false"));

    LoggingInterface* second = logging();
    second->install(m_appData, QStringLiteral("s.ini"));
    QVERIFY(!second->isEnabled());
    qInfo("still off");
    // A later install with another settings file keeps the first store.
    second->install(m_appData, QStringLiteral("other.ini"));
    QVERIFY(!second->isEnabled());

    second->switchLogging(true);
    QVERIFY(second->isEnabled());
    qInfo("back");

    const QStringList got = allLogLines();
    QCOMPARE(got.size(), 2);
    QVERIFY(taggedLine(QStringLiteral("D:"), QStringLiteral("on")).match(got.at(0)).hasMatch());
    QVERIFY(taggedLine(QStringLiteral("D:"), QStringLiteral("back")).match(got.at(1)).hasMatch());
}

void LoggingPluginTest::storedOffStillPreparesTheFolder()
{
    {
        QSettings stored(settingsFile(), QSettings::IniFormat);
        stored.setValue(QStringLiteral("Logging/status"), false);
        stored.setValue(QStringLiteral("Window/width"), 640);
    }
    QVERIFY(QDir().mkpath(logsDir()));
    const QString old = logsDir() + QStringLiteral("/log240101-000000.txt");
    QFile oldFile(old);
    QVERIFY(oldFile.open(QIODevice::WriteOnly));
    oldFile.close();
    QVERIFY(setAgeInDays(old, 15));

    LoggingInterface* log = logging();
    log->install(m_appData, QStringLiteral("s.ini"));
    QVERIFY(!log->isEnabled());
    QVERIFY(!QFileInfo::exists(old));
    QVERIFY(QFileInfo(linkPath()).isSymLink());
    QVERIFY(logFiles(logsDir()).isEmpty());

    log->switchLogging(true);
    qInfo("now on");
    QCOMPARE(logFiles(logsDir()).size(), 1);
    delete m_loader.instance();

    const QSettings stored(settingsFile(), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Logging/status")).toBool(), true);
    QCOMPARE(stored.value(QStringLiteral("Window/width")).toInt(), 640);
}

void LoggingPluginTest::switchBeforeInstall()
{
    LoggingInterface* log = logging();
    log->switchLogging(true);  // no file named yet: reports the open error, stays off
    QVERIFY(log->isEnabled());
    log->switchLogging(false);
    QVERIFY(!log->isEnabled());

    // The choice made before the store existed is kept once it does.
    log->install(m_appData, QStringLiteral("s.ini"));
    QVERIFY(!log->isEnabled());
    QVERIFY(logFiles(logsDir()).isEmpty());
    delete m_loader.instance();
    const QSettings stored(settingsFile(), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Logging/status"), true).toBool(), false);
}

void LoggingPluginTest::unloadWhileLogging()
{
    logging()->install(m_appData, QStringLiteral("s.ini"));
    qInfo("before unload");
    QVERIFY(m_loader.unload());
    qInfo("after unload");  // the handler went with the object
    QCOMPARE(allLogLines().size(), 1);
    QVERIFY(m_loader.load());
}

PLM_TEST_MAIN(LoggingPluginTest)
#include "tst_logging_plugin.moc"
