// The first availableRuntime() with a real Node.js on the search path, against starting
// that same Node.js with --version directly, in the same run; the cost of a cached call; and
// the cost of reading all nine version managers' folders in a small and a big fake home,
// without probes.
#include "RuntimeJSInterface.h"
#include "RuntimeVersion.h"
#include "VersionManagers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPluginLoader>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double directStartMs(const QString& node)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(node, {QStringLiteral("--version")}, QIODevice::ReadWrite);
    p.waitForStarted(2000);
    p.waitForFinished(5000);
    return t.nsecsElapsed() / 1e6;
}

// One fresh load of the library, so that the call below is a real first call.
double firstCallMs(const QString& expected, bool& ok)
{
    // A real unload between rounds. Qt 6.8 adds hints to the keep-loaded one a loader gets
    // with its file name, so the hints are set before the file.
    QPluginLoader loader;
    loader.setLoadHints(QLibrary::LoadHints());
    loader.setFileName(QStringLiteral(NODEPROBE_PATH));
    auto* runtime = qobject_cast<RuntimeJSInterface*>(loader.instance());
    if (!runtime) {
        ok = false;
        return 0;
    }
    QElapsedTimer t;
    t.start();
    const QString answer = runtime->availableRuntime();
    const double ms = t.nsecsElapsed() / 1e6;
    ok = ok && answer == expected;
    loader.unload();
    return ms;
}

void quietHandler(QtMsgType, const QMessageLogContext&, const QString&) {}

bool writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size()
        && file.setPermissions(permissions);
}

// The first line the program prints for --version.
QByteArray versionAnswer(const QString& program)
{
    QProcess p;
    p.start(program, {QStringLiteral("--version")});
    p.waitForFinished(5000);
    return p.readAllStandardOutput();
}

// A node stand-in that starts the real one and prints the engine's minimum, for a machine
// whose Node.js the engine does not take: both sides of the ratio then start it alike.
QString nodeTheEngineTakes(const QString& node, const QString& dir)
{
    const QString standIn = dir + QStringLiteral("/node");
    const QByteArray script = "#!/bin/sh\nexec '" + QFile::encodeName(node) + "' -e 'console.log(\"v" PLM_NODE_MIN_VERSION "\")'\n";
    if (!writeFile(standIn, script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return standIn;
}

// Nine managers with `releases` versions each, nvm's default two aliases deep, and two
// Homebrew folders; every node is an executable file that is never started.
VersionManagers::Places fakeHome(const QString& root, int releases)
{
    const QByteArray node = "#!/bin/sh\nexit 1\n";
    const auto program = [&](const QString& path) {
        writeFile(root + path, node, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    for (int minor = 0; minor < releases; ++minor) {
        const QString version = QStringLiteral("%1.%2.0").arg(18 + minor % 6).arg(minor);
        program(QStringLiteral("/home/.nvm/versions/node/v%1/bin/node").arg(version));
        program(QStringLiteral("/home/.local/share/fnm/node-versions/v%1/installation/bin/node").arg(version));
        program(QStringLiteral("/home/.asdf/installs/nodejs/%1/bin/node").arg(version));
        program(QStringLiteral("/home/.local/share/mise/installs/node/%1/bin/node").arg(version));
        program(QStringLiteral("/home/.volta/tools/image/node/%1/bin/node").arg(version));
        program(QStringLiteral("/home/.nodenv/versions/%1/bin/node").arg(version));
        program(QStringLiteral("/home/Library/pnpm/nodejs/%1/bin/node").arg(version));
        program(QStringLiteral("/home/n/n/versions/node/%1/bin/node").arg(version));
        program(QStringLiteral("/homebrew/node@%1/bin/node").arg(16 + minor));
        program(QStringLiteral("/usr-local/node@%1/bin/node").arg(16 + minor));
        writeFile(root + QStringLiteral("/homebrew/formula%1/INSTALL_RECEIPT.json").arg(minor), "{}");
    }
    program(QStringLiteral("/home/n/bin/node"));
    writeFile(root + QStringLiteral("/home/n/include/node/node_version.h"),
              "#define NODE_MAJOR_VERSION 23\n#define NODE_MINOR_VERSION 5\n#define NODE_PATCH_VERSION 0\n");
    writeFile(root + QStringLiteral("/home/.nodenv/version"), "23.5.0\n");
    QFile::link(root + QStringLiteral("/home/Library/pnpm/nodejs/23.5.0/bin/node"), root + QStringLiteral("/home/Library/pnpm/node"));
    writeFile(root + QStringLiteral("/home/.nvm/alias/default"), "lts/*\n");
    writeFile(root + QStringLiteral("/home/.nvm/alias/lts/*"), "lts/jod\n");
    writeFile(root + QStringLiteral("/home/.nvm/alias/lts/jod"), "v22.4.0\n");
    writeFile(root + QStringLiteral("/home/.tool-versions"), "python 3.12.1\nnodejs 23.5.0\n");
    QDir().mkpath(root + QStringLiteral("/home/.local/share/fnm/aliases"));
    // fnm links its default as an absolute path.
    QFile::link(root + QStringLiteral("/home/.local/share/fnm/node-versions/v23.5.0/installation"),
                root + QStringLiteral("/home/.local/share/fnm/aliases/default"));

    VersionManagers::Places places;
    places.home = root + QStringLiteral("/home");
    places.homebrewOptDirs = {root + QStringLiteral("/homebrew"), root + QStringLiteral("/usr-local")};
    return places;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        std::fprintf(stderr, "bench_runtime_probe: no node on the search path\n");
        return 1;
    }
    qInstallMessageHandler(quietHandler);  // the probe's log lines are not part of the cost
    QTemporaryDir scratch;
    const RuntimeVersion::Window nodeWindow = RuntimeVersion::engineWindow(RuntimeVersion::Kind::Node);
    const RuntimeVersion::Version machineVersion = RuntimeVersion::read(RuntimeVersion::Kind::Node, versionAnswer(node));
    const QString machineNode = node;
    if (RuntimeVersion::judge(machineVersion, nodeWindow) != RuntimeVersion::Verdict::Inside) {
        // The plugin would pass it over; a stand-in in its place keeps the comparison.
        node = nodeTheEngineTakes(machineNode, scratch.path());
        if (node.isEmpty()) {
            std::fprintf(stderr, "bench_runtime_probe: cannot write a stand-in in %s\n", qPrintable(scratch.path()));
            return 1;
        }
        qputenv("PATH", QFile::encodeName(scratch.path()));
        std::printf("this machine's %s is %s, below the engine's %s: both sides run a stand-in that starts it\n"
                    "and prints v%s\n",
                    qPrintable(machineNode), machineVersion.known() ? qPrintable(machineVersion.text) : "unreadable",
                    PLM_NODE_MIN_VERSION, PLM_NODE_MIN_VERSION);
    }
    constexpr int kRounds = 21;
    std::vector<double> direct, first;
    bool ok = true;
    directStartMs(node);  // warm the file cache once for both
    for (int i = 0; i < kRounds; ++i) {  // interleaved, so drift hits both alike
        direct.push_back(directStartMs(node));
        first.push_back(firstCallMs(node, ok));
    }
    if (!ok) {
        std::fprintf(stderr, "bench_runtime_probe: the plugin did not answer %s\n", qPrintable(node));
        return 1;
    }

    QPluginLoader loader(QStringLiteral(NODEPROBE_PATH));
    auto* runtime = qobject_cast<RuntimeJSInterface*>(loader.instance());
    runtime->availableRuntime();
    constexpr int kCalls = 2'000'000;
    qsizetype sink = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kCalls; ++i)
        sink += runtime->availableRuntime().size();
    const double cachedNs = double(t.nsecsElapsed()) / kCalls;

    // The version managers' folders: what a first call adds before any of their Node.js runs,
    // in a small home and in a big one.
    struct
    {
        const char* name;
        int releases;
        std::vector<double> scans;
    } homes[] = {{"small", 8, {}}, {"big", 60, {}}};
    for (auto& home : homes) {
        const VersionManagers::Places places = fakeHome(scratch.path() + QStringLiteral("/%1").arg(home.name), home.releases);
        const QList<VersionManagers::Finding> found = VersionManagers::look(places, nodeWindow).candidates();
        if (found.size() != 9) {
            std::fprintf(stderr, "bench_runtime_probe: the %s home gave %d candidates, not one per manager\n", home.name, int(found.size()));
            return 1;
        }
        constexpr int kScans = 301;
        for (int i = 0; i < kScans; ++i) {
            QElapsedTimer scan;
            scan.start();
            sink += VersionManagers::look(places, nodeWindow).candidates().size();
            home.scans.push_back(scan.nsecsElapsed() / 1e3);
        }
    }

    const double d = median(direct), f = median(first);
    std::printf("node: %s\n", qPrintable(node));
    std::printf("direct 'node --version' start to finish: median %.2f ms (%d rounds)\n", d, kRounds);
    std::printf("first availableRuntime():                median %.2f ms\n", f);
    std::printf("ratio first call / direct start:         %.3f (goal <= 1.15)\n", f / d);
    std::printf("cached availableRuntime():               %.1f ns per call (goal < 1000 ns)%s\n", cachedNs,
                sink ? "" : " ");
    for (const auto& home : homes)
        std::printf("nine managers' folders, %2d releases each, no probe: median %.1f us per search (warm cache; %d rounds)\n",
                    home.releases, median(home.scans), int(home.scans.size()));
    return 0;
}
