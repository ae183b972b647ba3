// The helper's argument scan over any argument list (the input split at NUL bytes;
// element 0 is the program's path). It never fails, and what it returns comes from the
// list or from the defaults.
#include "Options.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace NodeSetup;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList arguments;
    for (const QByteArray& part : input.split('\0'))
        arguments << QString::fromUtf8(part);

    const QDateTime now(QDate(2025, 1, 31), QTime(14, 5, 9));
    const QString home = QStringLiteral("/Users/someone");
    const Options options = parseOptions(arguments, now, home);
    const Options defaults = parseOptions({QStringLiteral("NodeSetup")}, now, home);
    const QStringList given = arguments.mid(1);

    check(!options.logPath.isEmpty());
    check(options.logPath == defaults.logPath || given.contains(options.logPath));
    check(options.baseURL == defaults.baseURL || given.contains(options.baseURL));
    check(options.appPath == defaults.appPath || given.contains(options.appPath));
    // Flags only ever move away from their defaults when their option is present.
    check(options.reopen || given.contains(QStringLiteral("--no-reopen")));
    check(!options.dryRun || given.contains(QStringLiteral("--dry-run")));
    // Nothing but the argument list decides: the same list gives the same record.
    const Options again = parseOptions(arguments, now, home);
    check(again.baseURL == options.baseURL && again.logPath == options.logPath
          && again.appPath == options.appPath && again.reopen == options.reopen
          && again.dryRun == options.dryRun);
    return 0;
}
