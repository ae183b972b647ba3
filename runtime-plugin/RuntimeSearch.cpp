#include "RuntimeSearch.h"

#include "LogEscape.h"
#include "ProbeProcess.h"

#include <QDebug>
#include <QStandardPaths>

namespace RuntimeSearch {

namespace {

// Info lines in the default category and without a source location. The three-argument
// logger is the one that names the category "default"; the bare one leaves it null, which
// a host's handler reading the category would trip over.
QDebug infoLine()
{
    return QMessageLogger(nullptr, 0, nullptr).info().noquote();
}

// The search path only: no extra folders.
QString findOnSearchPath(const QString& name)
{
    return QStandardPaths::findExecutable(name);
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
    const ProbeProcess::Outcome run =
        ProbeProcess::run(program, {QStringLiteral("--version")}, limits, RuntimeVersion::kFirstLineByteLimit);
    if (run.end != ProbeProcess::Outcome::End::Finished) {
        infoLine() << (run.end == ProbeProcess::Outcome::End::NotStarted ? "[RuntimeJS] not started:"
                                                                          : "[RuntimeJS] version probe timeout:")
                   << shown(program);
        // Waiting on would break the limit; a later probe reaps it.
        if (!run.reaped)
            infoLine() << "[RuntimeJS] still running after SIGKILL:" << shown(program)
                       << QStringLiteral("(pid %1), left to end on its own").arg(run.pid);
        return false;
    }
    const bool ok = run.normalExit && run.exitCode == 0;
    infoLine() << "[RuntimeJS] probe" << shown(program) << "exit" << QString::number(run.exitCode) << "ok"
               << (ok ? "true" : "false");
    if (!ok)
        return false;

    const QByteArray& answer = run.firstLine;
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
        infoLine() << QStringLiteral("[RuntimeJS] no version manager's folder found in the usual places (%1)")
                          .arg(VersionManagers::managerNames().join(QStringLiteral(", ")));
    // Each manager's note comes before its probe; nothing is said of those after the one taken.
    int probed = 0;
    QStringList leftOut;
    for (const VersionManagers::Finding& finding : found.managers) {
        if (!finding.program.isEmpty() && probed == kManagerProbeLimit) {
            leftOut.append(finding.manager);
            continue;
        }
        if (!finding.note.isEmpty())
            infoLine() << "[RuntimeJS]" << shown(finding.manager + QStringLiteral(": ") + finding.note);
        if (finding.program.isEmpty() || !trusted(finding.program, setup))
            continue;
        ++probed;
        if (systemRuntimeRespondsToVersion(finding.program, Kind::Node, setup.windows.node, setup.limits))
            return finding.program;
    }
    if (!leftOut.isEmpty())
        infoLine() << QStringLiteral("[RuntimeJS] left out, as at most %1 managers' Node.js are probed: %2")
                          .arg(kManagerProbeLimit)
                          .arg(leftOut.join(QStringLiteral(", ")));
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
