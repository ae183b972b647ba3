#include "PackageDiscovery.h"

#include "LogEscape.h"
#include "SetupErrors.h"
#include "UrlText.h"

#include <QRegularExpression>

#include <sys/utsname.h>

namespace NodeSetup {

namespace {

bool isNameCharacter(QChar c)
{
    return c != QLatin1Char('"') && c != QLatin1Char('\'') && c != QLatin1Char('<') && c != QLatin1Char('>')
        && c != QLatin1Char('/');
}

// The leftmost match of "node-v[^\"'<>/]+" + suffix, as a backtracking regular expression
// with a greedy "+" finds it, computed without backtracking. Since the suffix is made of
// name characters only, a match lies inside one run of name characters: it starts at the
// first "node-v" of the run and ends with the run's last suffix, if that suffix begins at
// least one character after the "node-v". Later "node-v"s of the run cannot do better.
std::optional<QString> firstMatch(QStringView page, QStringView suffix)
{
    static constexpr QStringView kPrefix = u"node-v";
    qsizetype runStart = 0;
    while (runStart < page.size()) {
        while (runStart < page.size() && !isNameCharacter(page[runStart]))
            ++runStart;
        qsizetype runEnd = runStart;
        while (runEnd < page.size() && isNameCharacter(page[runEnd]))
            ++runEnd;
        const QStringView run = page.mid(runStart, runEnd - runStart);
        const qsizetype prefixAt = run.indexOf(kPrefix);
        if (prefixAt >= 0) {
            const qsizetype suffixAt = run.lastIndexOf(suffix);
            if (suffixAt >= prefixAt + kPrefix.size() + 1)
                return run.mid(prefixAt, suffixAt + suffix.size() - prefixAt).toString();
        }
        runStart = runEnd;
    }
    return std::nullopt;
}

// A name from the server, cut to a bounded length: it goes into a sentence that is shown
// and logged.
QString shortenedName(const QString& name)
{
    constexpr qsizetype kShown = 80;
    return name.size() > kShown ? name.first(kShown) + QChar(0x2026) : name;
}

} // namespace

QUrl normalizedBaseURL(const QString& baseURL)
{
    QUrl url(baseURL, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        throw RuntimeError(
            QStringLiteral("The distribution address \u201C%1\u201D is not a valid URL.").arg(shownURLText(baseURL)));
    }
    // The slash belongs to the path: a query stays after it, and a fragment is never sent.
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path(QUrl::FullyEncoded) + QLatin1Char('/'), QUrl::TolerantMode);
    url.setFragment(QString());
    return url;
}

QUrl fileInDirectory(const QUrl& directory, const QString& fileName)
{
    QUrl file = directory;
    file.setPath(directory.path(QUrl::FullyEncoded) + QString::fromLatin1(QUrl::toPercentEncoding(fileName)),
                 QUrl::TolerantMode);
    return file;
}

std::optional<QString> findPackageName(QStringView page, QStringView architecture)
{
    // An architecture word holding a character that may not appear in a name can never
    // be matched by the first pattern.
    for (QChar c : architecture) {
        if (!isNameCharacter(c))
            return firstMatch(page, u".pkg");
    }
    const QString specific = QStringLiteral("-darwin-") + architecture.toString() + QStringLiteral(".pkg");
    if (auto name = firstMatch(page, specific))
        return name;
    return firstMatch(page, u".pkg");
}

QString architectureWord(const QByteArray& machineHardwareName)
{
    return machineHardwareName == "arm64" ? QStringLiteral("arm64") : QStringLiteral("x64");
}

QByteArray machineHardwareName()
{
    struct utsname names;
    if (::uname(&names) != 0)
        return QByteArray();
    return QByteArray(names.machine);
}

namespace {

QRegularExpressionMatch releaseMatch(const QString& name)
{
    // Up to 9 digits each, so every part fits an int.
    static const QRegularExpression kRelease(
        QStringLiteral("\\Anode-v(([0-9]{1,9})\\.([0-9]{1,9})\\.([0-9]{1,9}))(?:-darwin-(?:arm64|x64))?\\.pkg\\z"));
    return kRelease.match(name);
}

} // namespace

QString packageRelease(const QString& name)
{
    return releaseMatch(name).captured(1);
}

void requireReleasePackage(const QString& name, const QVersionNumber& minimum)
{
    const QRegularExpressionMatch match = releaseMatch(name);
    if (match.hasMatch()) {
        const QVersionNumber version(
            {match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt()});
        if (QVersionNumber::compare(version, minimum) >= 0)
            return;
    }
    const QString sentence = QStringLiteral("The installer package \u201C%1\u201D is not a Node.js release package of "
                                            "version %2 or later, so it was not downloaded.");
    // Escaped onto one line in the alert, where a line break or a bidi control could make it
    // read as another name; as it came for the install log, which escapes it itself.
    const QString shown = shortenedName(name);
    throw RuntimeError(sentence.arg(LogEscape::escaped(shown), minimum.toString()),
                       sentence.arg(shown, minimum.toString()));
}

QString latestPackageName(QStringView page, QStringView architecture, const QVersionNumber& minimum)
{
    const std::optional<QString> name = findPackageName(page, architecture);
    if (!name)
        throw RuntimeError(QStringLiteral("Unable to locate a Node.js macOS installer package."));
    requireReleasePackage(*name, minimum);
    return *name;
}

} // namespace NodeSetup
