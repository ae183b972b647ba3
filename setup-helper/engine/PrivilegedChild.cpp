#include "PrivilegedChild.h"

#include "SetupConstants.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace NodeSetup {

QProcessEnvironment privilegedChildEnvironment()
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QString::fromLatin1(SetupConstants::kRootSearchPath));
    // The reentrant form: another thread may be reading the password database too.
    struct passwd entry {};
    struct passwd* account = nullptr;
    std::vector<char> buffer(std::size_t(16) * 1024);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &account) == 0 && account != nullptr) {
        const QString user = QFile::decodeName(account->pw_name);
        environment.insert(QStringLiteral("HOME"), QFile::decodeName(account->pw_dir));
        environment.insert(QStringLiteral("USER"), user);
        environment.insert(QStringLiteral("LOGNAME"), user);
    }
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    const QString encoding = QStringLiteral("__CF_USER_TEXT_ENCODING");
    if (own.contains(encoding) && isUserTextEncoding(own.value(encoding)))
        environment.insert(encoding, own.value(encoding));
    return environment;
}

bool isUserTextEncoding(QStringView value)
{
    const auto hexNumber = [](QStringView part) {
        const QStringView digits = part.sliced(std::min<qsizetype>(2, part.size()));
        return part.startsWith(u"0x") && !digits.isEmpty() && digits.size() <= 8
            && std::all_of(digits.begin(), digits.end(), [](QChar c) {
                   return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
               });
    };
    const QList<QStringView> parts = value.split(u':');
    return parts.size() == 3 && std::all_of(parts.begin(), parts.end(), hexNumber);
}

ProcessResult runPrivilegedChild(const QString& executable, const QStringList& arguments, int timeLimitMs)
{
    return runProcessWithEnvironment(executable, arguments, timeLimitMs, privilegedChildEnvironment());
}

} // namespace NodeSetup
