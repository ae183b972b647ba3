#include "ProcessRunner.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace NodeSetup {

namespace {

QString startFailure(const QString& executable, int error)
{
    return QStringLiteral("The program \u201C%1\u201D could not be started: %2").arg(executable, qt_error_string(error));
}

// Buffers for large outputs ask for huge pages where the platform has them: touching
// fresh memory page by page costs far more than the copy itself on some machines.
void adviseHugePages(void* data, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr size_t kHuge = size_t{2} * 1024 * 1024;
    // The advice covers whole huge pages only: from the first boundary inside the buffer.
    const size_t misalignment = reinterpret_cast<uintptr_t>(data) % kHuge;
    const size_t skip = misalignment == 0 ? 0 : kHuge - misalignment;
    if (bytes > skip && (bytes - skip) >= kHuge)
        ::madvise(static_cast<char*>(data) + skip, (bytes - skip) / kHuge * kHuge, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

} // namespace

QString decodeProcessOutput(const QByteArray& bytes)
{
    // A byte-order mark stays part of the text: nothing is added, dropped or repaired.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text(decoder.requiredSpace(bytes.size()), Qt::Uninitialized);
    adviseHugePages(text.data(), size_t(text.size()) * sizeof(QChar));
    const QChar* end = decoder.appendToBuffer(text.data(), bytes);
    if (decoder.hasError())
        return QString();
    text.resize(end - text.constData());
    return text;
}

ProcessResult runProcess(const QString& executable, const QStringList& arguments)
{
    // One pipe serves as both standard output and standard error, so the child's writes
    // arrive in the order it made them. Both ends are close-on-exec in the parent; the
    // child's copies on 1 and 2 are not.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {127, startFailure(executable, errno)};

    const QByteArray path = QFile::encodeName(executable);
    std::vector<QByteArray> argumentBytes;
    argumentBytes.reserve(static_cast<size_t>(arguments.size()) + 1);
    argumentBytes.push_back(path);
    for (const QString& argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    argv.reserve(argumentBytes.size() + 1);
    for (QByteArray& bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    pid_t pid = -1;
    const int spawnError = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawnError != 0) {
        ::close(pipeEnds[0]);
        return {127, startFailure(executable, spawnError)};
    }

#ifdef F_SETPIPE_SZ
    ::fcntl(pipeEnds[0], F_SETPIPE_SZ, 1024 * 1024);  // fewer wake-ups for chatty children
#endif
    // The bytes are read straight into the collected array, which grows by doubling.
    QByteArray collected;
    constexpr qsizetype kReadSize = qsizetype(256) * 1024;
    for (;;) {
        const qsizetype used = collected.size();
        if (collected.capacity() - used < kReadSize) {
            collected.reserve(qMax(collected.capacity() * 2, used + kReadSize));
            adviseHugePages(collected.data(), size_t(collected.capacity()));
        }
        collected.resize(used + kReadSize);  // the new bytes are not initialised
        const ssize_t n = ::read(pipeEnds[0], collected.data() + used, size_t(kReadSize));
        collected.resize(used + qMax<ssize_t>(n, 0));
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    ::close(pipeEnds[0]);

    int waitStatus = 0;
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    int status = waitStatus;
    if (WIFEXITED(waitStatus))
        status = WEXITSTATUS(waitStatus);
    else if (WIFSIGNALED(waitStatus))
        status = WTERMSIG(waitStatus);
    return {status, decodeProcessOutput(collected)};
}

} // namespace NodeSetup
