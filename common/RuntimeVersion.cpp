/*
 * Turns a runtime's printed version into a list of numbers and places it against a configured
 * minimum and maximum. read() takes the first line, strips the runtime's prefix, cuts at the first
 * blank and hands the rest to partsOf(). judge() and prefixMayBeInside() split the window's bounds
 * with that same function, so both sides of compare() follow one set of rules. Nothing is kept
 * between calls.
 */
#include "RuntimeVersion.h"

#include <limits>

namespace RuntimeVersion {

Window engineWindow(Kind kind)
{
    switch (kind) {
    case Kind::Node: return {QStringLiteral(PLM_NODE_MIN_VERSION), QString()};
    case Kind::Deno: return {QStringLiteral(PLM_DENO_MIN_VERSION), QString()};
    case Kind::Bun: return {QStringLiteral(PLM_BUN_MIN_VERSION), QStringLiteral(PLM_BUN_MAX_VERSION)};
    }
    return {};
}

QByteArray firstLine(QByteArrayView answer)
{
    // The cut comes before the search, so a line feed past the limit is not seen and a longer line
    // is simply shortened.
    QByteArrayView line = answer.first(qMin(answer.size(), kFirstLineByteLimit));
    const qsizetype end = line.indexOf('\n');
    if (end >= 0)
        line = line.first(end);
    if (line.endsWith('\r'))
        line.chop(1);
    return line.toByteArray();
}

Parts partsOf(QStringView text)
{
    Parts parts;
    qsizetype start = 0;
    // Runs one step past the end so that the last part is closed like the others. Empty text
    // therefore gives one part, -1, not an empty list, and "1..2" gives 1, -1, 2.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'.' && text[i] != u'-')
            continue;
        const QStringView part = text.sliced(start, i - start);
        qint64 value = part.isEmpty() ? -1 : 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9') {
                value = -1;
                break;
            }
            // A number too large to hold still sorts above every smaller one.
            constexpr qint64 kMax = std::numeric_limits<qint64>::max();
            // Up to (kMax - 9) / 10, another digit is sure to fit. Past that the value sticks at
            // kMax, which is itself over the bound, so further digits leave it there.
            value = value > (kMax - 9) / 10 ? kMax : value * 10 + (c.unicode() - u'0');
        }
        parts.append(value);
        start = i + 1;
    }
    return parts;
}

Version read(Kind kind, QByteArrayView answer)
{
    const QByteArray line = firstLine(answer);
    QByteArrayView rest(line);
    // Bun's prefix is empty, which any line starts with; the digit test below is then what rejects
    // other text.
    const QByteArrayView prefix = kind == Kind::Node ? QByteArrayView("v")
                                : kind == Kind::Deno ? QByteArrayView("deno ")
                                                     : QByteArrayView();
    if (!rest.startsWith(prefix))
        return {};
    rest = rest.sliced(prefix.size());
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t')
        ++end;
    rest = rest.first(end);
    // A version starts with a number; "vfoo" or "deno (canary)" is no version at all.
    if (rest.isEmpty() || rest[0] < '0' || rest[0] > '9')
        return {};
    Version version;
    version.text = QString::fromUtf8(rest);
    // The text is not empty here, so parts is not either, and known() holds for every version
    // returned from this point.
    version.parts = partsOf(version.text);
    return version;
}

int compare(const Parts& a, const Parts& b)
{
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    // With all common parts equal the longer list is higher: 1.2 is below 1.2.0.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

Verdict judge(const Version& version, const Window& window)
{
    if (!version.known())
        return Verdict::Unknown;
    // Both bounds belong to the window. A suffix can still move a version across one:
    // "2.3.0+abc1234" is 2, 3, -1 and so below a minimum of 2.3.0.
    if (compare(version.parts, partsOf(window.minimum)) < 0)
        return Verdict::Below;
    if (!window.maximum.isEmpty() && compare(version.parts, partsOf(window.maximum)) > 0)
        return Verdict::Above;
    return Verdict::Inside;
}

bool prefixMayBeInside(const Parts& prefix, const Window& window)
{
    if (prefix.isEmpty())
        return false;
    // Every version starting with the prefix is below the minimum exactly when the prefix
    // is below the minimum's start of the same length; the same for the ceiling.
    const Parts minimum = partsOf(window.minimum);
    // With a minimum of 22.12.0 the prefix 22 is compared with 22 and passes, 22.11 is compared
    // with 22.12 and fails. A prefix longer than the bound meets the whole bound.
    if (compare(prefix, minimum.first(qMin(prefix.size(), minimum.size()))) < 0)
        return false;
    if (!window.maximum.isEmpty()) {
        const Parts maximum = partsOf(window.maximum);
        if (compare(prefix, maximum.first(qMin(prefix.size(), maximum.size()))) > 0)
            return false;
    }
    return true;
}

QString needs(const Window& window)
{
    if (window.maximum.isEmpty())
        return window.minimum + QStringLiteral(" or newer");
    return window.minimum + QStringLiteral(" to ") + window.maximum;
}

} // namespace RuntimeVersion
