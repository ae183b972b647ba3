#include "RuntimeSearch.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

namespace RuntimeSearch {

namespace {

// Info lines in the default category and without a source location.
QDebug infoLine()
{
    return QMessageLogger().info().noquote();
}

bool isRunnableFile(const QString& path)
{
    const QFileInfo info(path);  // follows symbolic links, as the probe's start would
    return info.exists() && info.isFile() && info.isExecutable();
}

// The search path only: no extra folders.
QString findOnSearchPath(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

} // namespace

bool systemRuntimeRespondsToVersion(const QString& program, const ProbeLimits& limits)
{
    QProcess process;
    // The output is captured so it never reaches the host's console, and never examined.
    process.start(program, {QStringLiteral("--version")}, QIODevice::ReadWrite);
    if (!process.waitForStarted(limits.startTimeoutMs)) {
        infoLine() << "[RuntimeJS] not started:" << program;
        return false;
    }
    if (!process.waitForFinished(limits.finishTimeoutMs)) {
        process.kill();
        process.waitForFinished(-1);  // reap it here, not in the destructor
        infoLine() << "[RuntimeJS] version probe timeout:" << program;
        return false;
    }
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    infoLine() << "[RuntimeJS] probe" << program << "exit" << QString::number(process.exitCode()) << "ok"
               << (ok ? "true" : "false");
    return ok;
}

QString resolveNodeRuntime(const QStringList& nodeFallbacks, const ProbeLimits& limits)
{
    QString onPath = findOnSearchPath(QStringLiteral("node"));
    if (!onPath.isEmpty() && systemRuntimeRespondsToVersion(onPath, limits))
        return onPath;
    for (const QString& fallback : nodeFallbacks) {
        if (isRunnableFile(fallback) && systemRuntimeRespondsToVersion(fallback, limits))
            return fallback;
    }
    return {};
}

QString findRuntime(const QStringList& nodeFallbacks, const ProbeLimits& limits)
{
    QString node = resolveNodeRuntime(nodeFallbacks, limits);
    if (!node.isEmpty())
        return node;
    // Deno and Bun are only looked for on the search path, and named, not located.
    for (const char* name : {"deno", "bun"}) {
        const QString path = findOnSearchPath(QString::fromLatin1(name));
        if (!path.isEmpty() && systemRuntimeRespondsToVersion(path, limits))
            return QString::fromLatin1(name);
    }
    return {};
}

} // namespace RuntimeSearch
