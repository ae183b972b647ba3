#include "CandidateTrust.h"

#include <QDir>
#include <QStringList>

#include <sys/stat.h>

namespace CandidateTrust {

namespace {

// As many links as macOS follows in one path.
constexpr int kLinkLimit = 32;

// The names of a path, without the empty ones and ".", which lead nowhere else.
QStringList namesOf(const QString& path)
{
    QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    names.removeAll(QStringLiteral("."));
    return names;
}

QString accountOf(uint id, const std::function<QString(uint)>& nameOf, const char* kind)
{
    const QString name = nameOf ? nameOf(id) : QString();
    const QString number = QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(id);
    return name.isEmpty() ? number : QStringLiteral("%1 (%2)").arg(name, number);
}

// Why this one entry lets someone else change what the path leads to; "" when it does not.
QString faultOf(const QString& path, const Status& status, const Check& check)
{
    // The account lookup (a directory service on macOS) only for an owner that is neither.
    const bool trustedOwner = status.owner == 0 || status.owner == check.user
                           || (check.isAdministrator && check.isAdministrator(status.owner));
    if (!trustedOwner)
        return QStringLiteral("%1 belongs to %2, who is neither root, this user nor an administrator")
            .arg(path, accountOf(status.owner, check.userName, "uid"));
    if (status.link)
        return {};  // what it holds cannot change but by replacing it, which its folder governs
    if (status.mode & S_IWOTH)
        return QStringLiteral("%1 is writable by others").arg(path);
    if ((status.mode & S_IWGRP) && status.group != check.administrators)
        return QStringLiteral("%1 is writable by its group %2").arg(path, accountOf(status.group, check.groupName, "gid"));
    return {};
}

// The home as its names, when it is a folder of the user's own; else none.
QStringList ownHome(const QString& home, const Check& check)
{
    if (!QDir::isAbsolutePath(home))
        return {};
    QString why;
    const std::optional<Status> status = check.statusOf(QDir::cleanPath(home), &why);
    if (!status || status->link || status->owner != check.user)
        return {};
    return namesOf(QDir::cleanPath(home));
}

// The path resolved as the system resolves it, one name at a time, with each entry judged
// where it stands.
class Walk
{
public:
    Walk(const Check& check, const QString& home) : m_check(check), m_home(ownHome(home, check)) {}

    QString distrust(const QString& program)
    {
        if (QString fault = startAt(namesOf(program)); !fault.isEmpty())
            return fault;
        int links = 0;
        while (!m_pending.isEmpty()) {
            const QString name = m_pending.takeFirst();
            if (name == QLatin1String("..")) {
                if (QString fault = up(); !fault.isEmpty())
                    return fault;
                continue;
            }
            const QString path = m_resolved + QLatin1Char('/') + name;
            QString why;
            const std::optional<Status> status = m_check.statusOf(path, &why);
            if (!status)
                return QStringLiteral("%1 cannot be examined: %2").arg(path, why);
            if (!m_inHome) {
                if (QString fault = faultOf(path, *status, m_check); !fault.isEmpty())
                    return fault;
            }
            if (!status->link) {
                m_resolved = path;
                continue;
            }
            if (++links > kLinkLimit)
                return QStringLiteral("%1 leads through more than %2 links").arg(program).arg(kLinkLimit);
            const std::optional<QString> target = m_check.linkTarget(path, &why);
            if (!target || target->isEmpty())
                return QStringLiteral("%1 cannot be read as a link: %2").arg(path, target ? QStringLiteral("it is empty") : why);
            if (QDir::isAbsolutePath(*target)) {
                if (QString fault = startAt(namesOf(*target)); !fault.isEmpty())
                    return fault;
            } else {
                m_pending = namesOf(*target) + m_pending;
            }
        }
        return {};
    }

private:
    // Puts the walk at the start of an absolute path: in the home when the path lies inside
    // it, else at "/", which is judged like every other folder.
    QString startAt(const QStringList& names)
    {
        if (!m_home.isEmpty() && names.mid(0, m_home.size()) == m_home) {
            m_resolved = homePath();
            m_inHome = true;
            m_pending = names.mid(m_home.size()) + m_pending;
            return {};
        }
        m_resolved.clear();
        m_inHome = false;
        m_pending = names + m_pending;
        QString why;
        const QString root = QStringLiteral("/");
        const std::optional<Status> status = m_check.statusOf(root, &why);
        if (!status)
            return QStringLiteral("/ cannot be examined: %1").arg(why);
        return faultOf(root, *status, m_check);
    }

    // "..": the folder above; above the home, the walk leaves it and starts from "/" again.
    QString up()
    {
        if (m_inHome && m_resolved == homePath()) {
            QStringList above = m_home;
            above.removeLast();
            return startAt(above);
        }
        m_resolved.truncate(qMax<qsizetype>(0, m_resolved.lastIndexOf(QLatin1Char('/'))));
        return {};
    }

    QString homePath() const { return QLatin1Char('/') + m_home.join(QLatin1Char('/')); }

    const Check& m_check;
    const QStringList m_home;  // empty: no home of the user's own
    QString m_resolved;        // where the walk stands, a path without links; "" for "/"
    bool m_inHome = false;
    QStringList m_pending;     // the names still to walk
};

} // namespace

QString distrust(const QString& program, const Check& check, const QString& home)
{
    if (!QDir::isAbsolutePath(program))
        return QStringLiteral("%1 is no absolute path").arg(program);
    return Walk(check, home).distrust(program);
}

} // namespace CandidateTrust
