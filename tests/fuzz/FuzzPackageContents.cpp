// The user-level read of an expanded installer package: any PackageInfo text through Qt's
// XML reader, any top level of the tree through the judgement. The input is pieces split at
// byte 0xFF, the first for the tree itself: a piece's first byte gives the entry's kind (bits
// 0-1: folder, link, other, unexamined) and what lies at its PackageInfo (bits 2-3: none, a
// plain file, something else, unexamined); then its name up to a line feed; the rest is the
// PackageInfo's text.
#include "PackageContents.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

using namespace NodeSetup;

namespace {

const QString kRelease = QStringLiteral("24.11.1");

ExpandedEntry entryOf(const QByteArray& piece, bool tree)
{
    ExpandedEntry entry;
    if (piece.isEmpty())
        return entry;
    const uchar flags = uchar(piece[0]);
    const ExpandedEntry::Kind kinds[] = {ExpandedEntry::Kind::Folder, ExpandedEntry::Kind::Link, ExpandedEntry::Kind::Other,
                                         ExpandedEntry::Kind::Unexamined};
    const ExpandedEntry::Info infos[] = {ExpandedEntry::Info::None, ExpandedEntry::Info::PlainFile,
                                         ExpandedEntry::Info::NotPlainFile, ExpandedEntry::Info::Unexamined};
    entry.kind = kinds[flags & 3];
    entry.info = infos[(flags >> 2) & 3];
    const QByteArray rest = piece.mid(1);
    const qsizetype end = rest.indexOf('\n');
    entry.name = tree ? QString() : QString::fromUtf8(rest.left(end < 0 ? rest.size() : end));
    if (entry.info == ExpandedEntry::Info::PlainFile) {
        entry.fields = readPackageInfo(end < 0 ? QByteArray() : rest.mid(end + 1));
        if (entry.fields && (entry.fields->identifier.endsWith(QLatin1Char('\n'))
                             || entry.fields->version.endsWith(QLatin1Char('\n'))))
            std::abort();  // read as root's $(...) reads it
    }
    return entry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> pieces = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\xFF');
    QList<ExpandedEntry> entries;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        entries.append(entryOf(pieces[i], i == 0));

    const ComponentVerdict verdict = judgeExpandedPackage(entries, kRelease);
    if (!verdict.refusal.isEmpty()) {
        if (!packageContentRefusals().contains(verdict.refusal))
            std::abort();
        return 0;
    }
    // Accepted: no link, nothing that could not be examined, every PackageInfo a plain file with a plain identifier, none Node.js's
    // in another case, exactly one Node.js component, and of the release.
    int nodeComponents = 0;
    for (const ExpandedEntry& entry : entries) {
        if (entry.kind == ExpandedEntry::Kind::Link || entry.kind == ExpandedEntry::Kind::Unexamined)
            std::abort();
        if (entry.kind != ExpandedEntry::Kind::Folder || entry.info == ExpandedEntry::Info::None)
            continue;
        if (entry.info != ExpandedEntry::Info::PlainFile || !entry.fields || !isPlainIdentifier(entry.fields->identifier))
            std::abort();
        if (entry.fields->identifier.compare(QLatin1String("org.nodejs.node.pkg"), Qt::CaseInsensitive) != 0)
            continue;
        if (entry.fields->identifier != QLatin1String("org.nodejs.node.pkg") || !isRelease(entry.fields->version, kRelease))
            std::abort();
        ++nodeComponents;
    }
    if (nodeComponents != 1 || !isRelease(verdict.version, kRelease))
        std::abort();
    return 0;
}
