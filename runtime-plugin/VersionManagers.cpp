#include "VersionManagers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace VersionManagers {

namespace {

using RuntimeVersion::Parts;
using RuntimeVersion::Window;

// Bounds on what is read from the user's folders: far above any real installation.
constexpr int kFolderEntryLimit = 1000;
constexpr qint64 kAliasByteLimit = 256;
constexpr qint64 kToolVersionsByteLimit = qint64(64) * 1024;
// nvm's default may name an alias that names another ("lts/*" -> "lts/jod" -> "v22.11.0").
constexpr int kAliasHopLimit = 4;

const QString kNodeProgram = QStringLiteral("/bin/node");

struct Installed
{
    Parts parts;
    QString name;
    QString dir;
};

bool startsWithDigit(QStringView text)
{
    return !text.isEmpty() && text[0] >= u'0' && text[0] <= u'9';
}

// The version folders of dir whose names (after `prefix`, e.g. "v" or "node@") start with a
// number, newest first; folders of the same version keep the order they were found in.
QList<Installed> installedVersions(const QString& dir, const QString& prefix)
{
    QList<Installed> found;
    QDirIterator it(dir, {prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (int seen = 0; it.hasNext() && seen < kFolderEntryLimit; ++seen) {
        const QString path = it.next();
        const QString name = it.fileName();
        const QStringView version = QStringView(name).sliced(prefix.size());
        if (startsWithDigit(version))
            found.append({RuntimeVersion::partsOf(version), name, path});
    }
    std::stable_sort(found.begin(), found.end(), [](const Installed& a, const Installed& b) {
        return RuntimeVersion::compare(a.parts, b.parts) > 0;
    });
    return found;
}

// The newest that its folder name allows inside the window and that holds a runnable node.
QString newestInside(const QList<Installed>& installed, const Window& window)
{
    for (const Installed& version : installed) {
        QString program = version.dir + kNodeProgram;
        if (RuntimeVersion::prefixMayBeInside(version.parts, window) && isRunnableFile(program))
            return program;
    }
    return {};
}

// The start of a small text file of the user's; "" when it is not a plain file or cannot be
// read. Only plain files are opened: opening a named pipe would wait for a writer, and the
// host's thread with it.
QByteArray startOfFile(const QString& path, qint64 limit)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

// The first line of a small text file, without a comment; "" when it cannot be read.
QString firstLineOf(const QString& path, qint64 limit)
{
    QString line = QString::fromUtf8(startOfFile(path, limit)).section(QLatin1Char('\n'), 0, 0);
    return line.section(QLatin1Char('#'), 0, 0).trimmed();
}

bool isVersionPrefix(QStringView text)
{
    if (!startsWithDigit(text))
        return false;
    for (const QChar c : text)
        if (c != u'.' && (c < u'0' || c > u'9'))
            return false;
    return !text.endsWith(u'.');
}

bool startsWith(const Parts& parts, const Parts& prefix)
{
    return parts.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
}

// nvm's default alias, followed through the alias files.
struct NvmDefault
{
    enum Kind { None, Newest, Prefix, Broken } kind;
    Parts prefix;
};

NvmDefault nvmDefault(const QString& nvmDir)
{
    QString name = QStringLiteral("default");
    for (int hop = 0; hop <= kAliasHopLimit; ++hop) {
        const QString file = nvmDir + QStringLiteral("/alias/") + name;
        if (!QFileInfo(file).isFile())
            return {hop == 0 ? NvmDefault::Newest : NvmDefault::Broken, {}};
        QString value = firstLineOf(file, kAliasByteLimit);
        if (value == QLatin1String("system"))
            return {NvmDefault::None, {}};
        if (value == QLatin1String("node") || value == QLatin1String("stable"))
            return {NvmDefault::Newest, {}};
        if (value.startsWith(QLatin1Char('v')) && startsWithDigit(QStringView(value).sliced(1)))
            value.remove(0, 1);
        if (isVersionPrefix(value))
            return {NvmDefault::Prefix, RuntimeVersion::partsOf(value)};
        // Another alias: a name inside the alias folder, nothing that leaves it.
        if (value.isEmpty() || value.startsWith(QLatin1Char('/')) || value.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            return {NvmDefault::Broken, {}};
        name = value;
    }
    return {NvmDefault::Broken, {}};
}

// nvm: the default alias resolved to the highest installed version it matches; with no
// default, or one outside the window, the newest installed inside it (the engine's runtime
// need not be the user's project default). "system" and a broken alias give nothing.
QString nvmCandidate(const Places& places, const Window& window)
{
    if (places.nvmDir.isEmpty())
        return {};
    const QList<Installed> installed = installedVersions(places.nvmDir + QStringLiteral("/versions/node"), QStringLiteral("v"));
    const NvmDefault wanted = nvmDefault(places.nvmDir);
    switch (wanted.kind) {
    case NvmDefault::None:
    case NvmDefault::Broken: return {};
    case NvmDefault::Newest: return newestInside(installed, window);
    case NvmDefault::Prefix: break;
    }
    const auto match = std::find_if(installed.begin(), installed.end(),
                                    [&](const Installed& version) { return startsWith(version.parts, wanted.prefix); });
    if (match == installed.end())
        return {};
    if (!RuntimeVersion::prefixMayBeInside(match->parts, window))
        return newestInside(installed, window);
    const QString program = match->dir + kNodeProgram;
    return isRunnableFile(program) ? program : QString();
}

// fnm: the default alias of the first fnm folder that has one. Its link names the version
// folder ("node-versions/v22.12.0/installation"), so an old one is passed over unstarted.
QString fnmCandidate(const Places& places, const Window& window)
{
    QStringList dirs;
    if (!places.fnmDir.isEmpty())
        dirs << places.fnmDir;
    if (!places.home.isEmpty())
        dirs << places.home + QStringLiteral("/.local/share/fnm") << places.home + QStringLiteral("/.fnm")
             << places.home + QStringLiteral("/Library/Application Support/fnm");
    for (const QString& dir : dirs) {
        const QString alias = dir + QStringLiteral("/aliases/default");
        QString program = alias + kNodeProgram;
        if (!isRunnableFile(program))
            continue;
        const QStringList target = QFileInfo(alias).canonicalFilePath().split(QLatin1Char('/'));
        for (auto part = target.crbegin(); part != target.crend(); ++part) {
            if (part->startsWith(QLatin1Char('v')) && startsWithDigit(QStringView(*part).sliced(1))) {
                if (!RuntimeVersion::prefixMayBeInside(RuntimeVersion::partsOf(QStringView(*part).sliced(1)), window))
                    return {};
                break;
            }
        }
        return program;
    }
    return {};
}

// The first version ~/.tool-versions names for nodejs; "" when none.
QString toolVersionsNode(const QString& home)
{
    const QStringList lines =
        QString::fromUtf8(startOfFile(home + QStringLiteral("/.tool-versions"), kToolVersionsByteLimit))
            .split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList words = line.section(QLatin1Char('#'), 0, 0).simplified().split(QLatin1Char(' '));
        if (words.size() >= 2 && words[0] == QLatin1String("nodejs"))
            return words[1];
    }
    return {};
}

// asdf: the version ~/.tool-versions names, else the newest (not the shim: it needs asdf on
// the search path).
QString asdfCandidate(const Places& places, const Window& window)
{
    const QList<Installed> installed = installedVersions(places.home + QStringLiteral("/.asdf/installs/nodejs"), QString());
    const QString named = toolVersionsNode(places.home);
    if (named == QLatin1String("system"))
        return {};
    for (const Installed& version : installed) {
        if (version.name == named && RuntimeVersion::prefixMayBeInside(version.parts, window)
            && isRunnableFile(version.dir + kNodeProgram))
            return version.dir + kNodeProgram;
    }
    return newestInside(installed, window);
}

QString homebrewCandidate(const Places& places, const Window& window)
{
    QList<Installed> formulae;
    for (const QString& dir : places.homebrewOptDirs)
        formulae += installedVersions(dir, QStringLiteral("node@"));
    // Highest N first; the same N under both folders: the first folder's.
    std::stable_sort(formulae.begin(), formulae.end(), [](const Installed& a, const Installed& b) {
        return RuntimeVersion::compare(a.parts, b.parts) > 0;
    });
    return newestInside(formulae, window);
}

} // namespace

Places Places::fromEnvironment(const QStringList& homebrewOptDirs)
{
    const auto absolute = [](const char* name) {
        const QString value = qEnvironmentVariable(name);
        return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
    };
    Places places;
    places.home = absolute("HOME");
    places.nvmDir = absolute("NVM_DIR");
    if (places.nvmDir.isEmpty() && !places.home.isEmpty())
        places.nvmDir = places.home + QStringLiteral("/.nvm");
    places.fnmDir = absolute("FNM_DIR");
    places.homebrewOptDirs = homebrewOptDirs;
    return places;
}

bool isRunnableFile(const QString& path)
{
    const QFileInfo info(path);  // follows symbolic links, as starting it would
    return info.exists() && info.isFile() && info.isExecutable();
}

QList<Candidate> candidates(const Places& places, const RuntimeVersion::Window& window)
{
    QList<Candidate> found;
    const auto add = [&found](const char* manager, const QString& program) {
        if (!program.isEmpty())
            found.append({QString::fromLatin1(manager), program});
    };
    add("nvm", nvmCandidate(places, window));
    add("fnm", fnmCandidate(places, window));
    if (!places.home.isEmpty()) {
        add("asdf", asdfCandidate(places, window));
        add("mise", newestInside(installedVersions(places.home + QStringLiteral("/.local/share/mise/installs/node"), QString()), window));
        add("volta", newestInside(installedVersions(places.home + QStringLiteral("/.volta/tools/image/node"), QString()), window));
    }
    add("homebrew", homebrewCandidate(places, window));
    return found;
}

} // namespace VersionManagers
