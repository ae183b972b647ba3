#include "PrivilegedEnvironment.h"

#include "SetupConstants.h"

#include <QFile>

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
    if (own.contains(encoding))
        environment.insert(encoding, own.value(encoding));
    return environment;
}

ProcessResult runPrivilegedChild(const QString& executable, const QStringList& arguments, int timeLimitMs)
{
    return runProcessWithEnvironment(executable, arguments, timeLimitMs, privilegedChildEnvironment());
}

} // namespace NodeSetup
