#include "RuntimeSearch.h"

#include "LogEscape.h"

#include <QDeadlineTimer>
#include <QDebug>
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

// The search path only: no extra folders.
QString findOnSearchPath(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

// Reads the candidate's answer while it runs: the first line is kept, up to its bound, and
// everything after it is thrown away as it comes, so a candidate that prints without end
// cannot swell the host. False when the time ran out first.
bool readAnswerUntilFinished(QProcess& process, int timeoutMs, QByteArray& answer)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Read through one fixed buffer: a fresh array per chunk would be an allocation for each
    // piece of a flood, where copying out lets the process reuse its own buffer.
    char buffer[4096];
    for (;;) {
        for (qint64 got; (got = process.read(buffer, sizeof buffer)) > 0;) {
            if (answer.size() < RuntimeVersion::kFirstLineByteLimit && !answer.contains('\n'))
                answer.append(buffer, qMin(got, qint64(RuntimeVersion::kFirstLineByteLimit - answer.size())));
        }
        if (process.state() == QProcess::NotRunning)
            return true;
        if (deadline.hasExpired())
            return false;
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

// Outside text as a log line may show it.
QString shown(const QString& text)
{
    return LogEscape::escaped(text);
}

// The version word as the candidate printed it, bytes that are no UTF-8 included: read()
// found it at the first line's first digit (no runtime's prefix holds one), up to a blank.
QByteArray printedVersion(const QByteArray& line)
{
    qsizetype start = 0;
    while (start < line.size() && (line[start] < '0' || line[start] > '9'))
        ++start;
    qsizetype end = start;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t')
        ++end;
    return line.sliced(start, end - start);
}

// Whether the program may be started; a refusal is logged with its reason. The user's own
// files under the home are theirs to keep, as long as the path stays inside it.
bool trusted(const QString& program, const Setup& setup)
{
    const QString why = CandidateTrust::distrust(program, setup.trust, setup.managers.home);
    if (why.isEmpty())
        return true;
    infoLine() << "[RuntimeJS] not probed:" << shown(program) + QLatin1Char(':') << shown(why);
    return false;
}

} // namespace

bool systemRuntimeRespondsToVersion(const QString& program, RuntimeVersion::Kind kind,
                                    const RuntimeVersion::Window& window, const ProbeLimits& limits)
{
    QProcess process;
    // Both channels in one, as a person would see the answer: a warning printed before the
    // version leaves it unreadable, for the engine too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    startInOwnProcessGroup(process);
    process.start(program, {QStringLiteral("--version")}, QIODevice::ReadWrite);
    if (!process.waitForStarted(limits.startTimeoutMs)) {
        infoLine() << "[RuntimeJS] not started:" << shown(program);
        return false;
    }
    QByteArray answer;
    if (!readAnswerUntilFinished(process, limits.finishTimeoutMs, answer)) {
        killProcessGroup(process);
        process.waitForFinished(kReapTimeoutMs);  // reap it here, not in the destructor
        infoLine() << "[RuntimeJS] version probe timeout:" << shown(program);
        return false;
    }
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    infoLine() << "[RuntimeJS] probe" << shown(program) << "exit" << QString::number(process.exitCode()) << "ok"
               << (ok ? "true" : "false");
    if (!ok)
        return false;

    const RuntimeVersion::Version version = RuntimeVersion::read(kind, answer);
    switch (RuntimeVersion::judge(version, window)) {
    case RuntimeVersion::Verdict::Inside:
        return true;
    case RuntimeVersion::Verdict::Unknown:
        infoLine() << "[RuntimeJS] unknown version:" << shown(program)
                   << QStringLiteral("\"%1\"").arg(LogEscape::escapedUtf8(RuntimeVersion::firstLine(answer)))
                   << QStringLiteral("(the engine needs %1)").arg(RuntimeVersion::needs(window));
        return false;
    case RuntimeVersion::Verdict::Below:
    case RuntimeVersion::Verdict::Above:
        infoLine() << "[RuntimeJS] unsupported version:" << shown(program)
                   << LogEscape::escapedUtf8(printedVersion(RuntimeVersion::firstLine(answer)))
                   << QStringLiteral("(the engine needs %1)").arg(RuntimeVersion::needs(window));
        return false;
    }
    return false;
}

QString resolveNodeRuntime(const Setup& setup)
{
    using RuntimeVersion::Kind;
    QString onPath = findOnSearchPath(QStringLiteral("node"));
    if (!onPath.isEmpty() && systemRuntimeRespondsToVersion(onPath, Kind::Node, setup.windows.node, setup.limits))
        return onPath;
    for (const QString& fallback : setup.nodeFallbacks) {
        if (VersionManagers::isRunnableFile(fallback) && trusted(fallback, setup)
            && systemRuntimeRespondsToVersion(fallback, Kind::Node, setup.windows.node, setup.limits))
            return fallback;
    }
    // Each manager's folders are read only now, once the usual places have nothing.
    const VersionManagers::Findings found = VersionManagers::look(setup.managers, setup.windows.node);
    if (!found.anyFolder)
        infoLine() << "[RuntimeJS] no version manager's folder found (nvm, fnm, asdf, mise, volta, Homebrew's node@N)";
    for (const QString& note : found.notes)
        infoLine() << "[RuntimeJS]" << shown(note);
    const QList<VersionManagers::Candidate>& managed = found.candidates;
    int probed = 0;
    for (qsizetype i = 0; i < managed.size(); ++i) {
        if (probed == kManagerProbeLimit) {
            QStringList leftOut;
            for (qsizetype j = i; j < managed.size(); ++j)
                leftOut.append(managed[j].manager);
            infoLine() << QStringLiteral("[RuntimeJS] left out, as at most %1 managers' Node.js are probed: %2")
                              .arg(kManagerProbeLimit)
                              .arg(leftOut.join(QStringLiteral(", ")));
            break;
        }
        if (!trusted(managed[i].program, setup))
            continue;
        ++probed;
        if (systemRuntimeRespondsToVersion(managed[i].program, Kind::Node, setup.windows.node, setup.limits))
            return managed[i].program;
    }
    return {};
}

QString findRuntime(const Setup& setup)
{
    QString node = resolveNodeRuntime(setup);
    if (!node.isEmpty())
        return node;
    // Deno and Bun are only looked for on the search path, and named, not located.
    const struct
    {
        const char* name;
        RuntimeVersion::Kind kind;
        const RuntimeVersion::Window& window;
    } others[] = {{"deno", RuntimeVersion::Kind::Deno, setup.windows.deno}, {"bun", RuntimeVersion::Kind::Bun, setup.windows.bun}};
    for (const auto& other : others) {
        const QString path = findOnSearchPath(QString::fromLatin1(other.name));
        if (!path.isEmpty() && systemRuntimeRespondsToVersion(path, other.kind, other.window, setup.limits))
            return QString::fromLatin1(other.name);
    }
    return {};
}

} // namespace RuntimeSearch
