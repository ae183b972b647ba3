#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// The runtime versions the engine takes, read the way the engine reads them: the first line
// of "--version", a version at its very start, its parts split at "." and "-", a part that is
// not a plain number counting as -1, compared part by part (a longer version is the higher
// one when the shorter is its start: 24.0.0-rc.1 is above 24.0.0). Both the plugin and
// NodeSetup judge with this, so "usable" means the same everywhere.
namespace RuntimeVersion {

enum class Kind { Node, Deno, Bun };

// The most of a "--version" answer that is looked at; the rest is thrown away.
inline constexpr qsizetype kFirstLineByteLimit = 256;

using Parts = QList<qint64>;

struct Version
{
    QString text;  // as printed, e.g. "2.3.0+abc1234"; empty when unknown
    Parts parts;

    bool known() const { return !parts.isEmpty(); }
};

// The engine's window for one runtime. maximum empty: no ceiling.
struct Window
{
    QString minimum;
    QString maximum;
};

// The window this build was configured with (PLM_*_VERSION settings).
Window engineWindow(Kind kind);

enum class Verdict { Inside, Unknown, Below, Above };

// The first line of an answer: up to the first line feed, at most kFirstLineByteLimit bytes,
// without a carriage return at its end.
QByteArray firstLine(QByteArrayView answer);

// The version at the start of the answer's first line: "v<version>" for Node.js,
// "deno <version>" for Deno, "<version>" for Bun. Anything else is unknown.
Version read(Kind kind, QByteArrayView answer);

// "2.3.0+abc1234" -> 2, 3, -1.
Parts partsOf(QStringView text);

// <0, 0, >0 as a is below, equal to, above b.
int compare(const Parts& a, const Parts& b);

Verdict judge(const Version& version, const Window& window);

// Whether a version named only by its start (a folder "node@22", an alias "22.1") may
// still lie inside the window: false only when every version that starts so is outside.
bool prefixMayBeInside(const Parts& prefix, const Window& window);

// What the engine needs, for a log line: "22.0.0 or newer", "1.2.11 to 1.3.14".
QString needs(const Window& window);

} // namespace RuntimeVersion
