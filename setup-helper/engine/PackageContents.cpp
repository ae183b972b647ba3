#include "PackageContents.h"

#include "SetupConstants.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace NodeSetup {

namespace {

// As $(...) gives a value: without the line feeds at its end.
QString withoutTrailingLineFeeds(QString value)
{
    while (value.endsWith(QLatin1Char('\n')))
        value.chop(1);
    return value;
}

QString nodeIdentifier()
{
    return QString::fromLatin1(SetupConstants::kNodeComponentIdentifier);
}

// Root's shell compares with a case pattern over ASCII letters; identifiers reaching this
// are plain ASCII, so both levels fold the same letters.
bool equalsIgnoringAsciiCase(QStringView a, QStringView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<PackageInfoFields> readPackageInfo(const QByteArray& xml)
{
    // No external entity is ever fetched; internal ones are expanded within Qt's limit.
    QXmlStreamReader reader(xml);
    PackageInfoFields fields;
    bool rootSeen = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || rootSeen)
            continue;
        rootSeen = true;
        if (!reader.namespaceUri().isEmpty() || reader.name() != u"pkg-info")
            continue;
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            if (!attribute.namespaceUri().isEmpty() || attribute.isDefault())
                continue;
            if (attribute.name() == u"identifier")
                fields.identifier = withoutTrailingLineFeeds(attribute.value().toString());
            else if (attribute.name() == u"version")
                fields.version = withoutTrailingLineFeeds(attribute.value().toString());
        }
    }
    if (reader.hasError())
        return std::nullopt;
    return fields;
}

QString otherRelease()
{
    return QStringLiteral("The installer package holds another release of Node.js than its name gives; it was not "
                          "installed.");
}

QString noNodeComponent()
{
    return QStringLiteral("The installer package could not be opened, or it holds no Node.js component; it was not "
                          "installed.");
}

QString linkInPackage()
{
    return QStringLiteral("The installer package holds a link at its top level; it was not installed.");
}

QString packageInfoNotPlain()
{
    return QStringLiteral("The installer package holds a PackageInfo that is not a plain file; it was not installed.");
}

QString packageInfoUnreadable()
{
    return QStringLiteral("The installer package holds a PackageInfo without a readable identifier; it was not "
                          "installed.");
}

QString identifierInOtherCase()
{
    return QStringLiteral("The installer package holds a component whose identifier is %1 in other letter case; it "
                          "was not installed.")
        .arg(nodeIdentifier());
}

QString secondNodeComponent()
{
    return QStringLiteral("The installer package holds more than one Node.js component; it was not installed.");
}

QString entryNotExamined()
{
    return QStringLiteral("The installer package holds an entry that could not be examined; it was not installed.");
}

QStringList packageContentRefusals()
{
    return {otherRelease(),          noNodeComponent(),       linkInPackage(),       packageInfoNotPlain(),
            packageInfoUnreadable(), identifierInOtherCase(), secondNodeComponent(), entryNotExamined()};
}

bool isRelease(const QString& version, const QString& release)
{
    return !release.isEmpty() && (version == release || version == QLatin1Char('v') + release);
}

bool isPlainIdentifier(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
            || c == u'_' || c == u'-';
    });
}

ComponentVerdict judgeExpandedPackage(const QList<ExpandedEntry>& entries, const QString& release)
{
    ComponentVerdict verdict;
    bool found = false;
    const auto refuse = [&verdict](const QString& sentence, const QString& concerns) {
        verdict.refusal = sentence;
        verdict.concerns = concerns;
        return verdict;
    };
    for (const ExpandedEntry& entry : entries) {
        const QString shown = entry.name.isEmpty() ? QStringLiteral(".") : entry.name;
        if (entry.kind == ExpandedEntry::Kind::Link)
            return refuse(linkInPackage(), shown);
        if (entry.kind == ExpandedEntry::Kind::Unexamined)
            return refuse(entryNotExamined(), shown + QStringLiteral(": ") + entry.problem);
        if (entry.kind != ExpandedEntry::Kind::Folder || entry.info == ExpandedEntry::Info::None)
            continue;
        const QString info = entry.name.isEmpty() ? QStringLiteral("PackageInfo") : entry.name + QStringLiteral("/PackageInfo");
        if (entry.info == ExpandedEntry::Info::Unexamined)
            return refuse(entryNotExamined(), info + QStringLiteral(": ") + entry.problem);
        if (entry.info == ExpandedEntry::Info::NotPlainFile)
            return refuse(packageInfoNotPlain(), info);
        const QString identifier = entry.fields ? entry.fields->identifier : QString();
        if (!isPlainIdentifier(identifier))
            return refuse(packageInfoUnreadable(), info);
        if (identifier == nodeIdentifier()) {
            if (found)
                return refuse(secondNodeComponent(), info);
            found = true;
            verdict.version = entry.fields->version;
            if (!isRelease(verdict.version, release))
                return refuse(otherRelease(), QString());  // the version found says it
        } else if (equalsIgnoringAsciiCase(identifier, nodeIdentifier())) {
            return refuse(identifierInOtherCase(), identifier);
        }
    }
    if (!found)
        return refuse(noNodeComponent(), QString());
    return verdict;
}

} // namespace NodeSetup
