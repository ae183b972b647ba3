#include "RuntimeSearch.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace RuntimeSearch {

namespace {

// Info lines in the default category and without a source location. The three-argument
// logger is the one that names the category "default"; the bare one leaves it null, which
// a host's handler reading the category would trip over.
QDebug infoLine()
{
    return QMessageLogger(nullptr, 0, nullptr).info().noquote();
}

// How long the probe waits for a killed candidate to be reaped.
constexpr int kReapTimeoutMs = 5000;

// The candidate leads a process group of its own, so a time-out can end everything it
// started (a wrapper script's node, for one) and not just the process we know of.
void startInOwnProcessGroup(QProcess& process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void killProcessGroup(QProcess& process)
{
    const qint64 leader = process.processId();
    if (leader > 0)
        ::kill(-pid_t(leader), SIGKILL);
    process.kill();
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
    // The output never reaches the host's console and is never examined, so it is thrown
    // away as it comes: a candidate that prints without end cannot swell the host.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    startInOwnProcessGroup(process);
    process.start(program, {QStringLiteral("--version")}, QIODevice::ReadWrite);
    if (!process.waitForStarted(limits.startTimeoutMs)) {
        infoLine() << "[RuntimeJS] not started:" << program;
        return false;
    }
    if (!process.waitForFinished(limits.finishTimeoutMs)) {
        killProcessGroup(process);
        process.waitForFinished(kReapTimeoutMs);  // reap it here, not in the destructor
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
