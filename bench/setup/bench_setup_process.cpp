// runProcess draining 100 MiB of child output, against cat writing the same data to
// /dev/null, both measured in this run.
#include "BenchSupport.h"
#include "ProcessRunner.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace NodeSetup;

extern char** environ;

namespace {

// The floor of any runner that collects output through a pipe: cat into a pipe, read into
// memory that is already allocated and touched, nothing decoded.
qint64 drainIntoReadyMemory(const QString& file, std::vector<char>& memory)
{
    int ends[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 puts on its standard
    // output does not carry the flag and stays open.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    const QByteArray path = QFile::encodeName(file);
    char* argv[] = {const_cast<char*>("/bin/cat"), const_cast<char*>(path.constData()), nullptr};
    pid_t pid = -1;
    ::posix_spawn(&pid, "/bin/cat", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    // End of file comes only when no write end is left open, hence the parent's close above. Each
    // read takes at most 256 KiB or the room left; a full buffer makes that 0, and the loop ends.
    qint64 used = 0;
    ssize_t n = 0;
    while ((n = ::read(ends[0], memory.data() + used, std::min<size_t>(256 * 1024, memory.size() - size_t(used)))) > 0)
        used += n;
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return used;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("output.txt"));
    {
        // The inner scope closes the file, flushing buffered bytes before any child reads it.
        QFile file(data);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        const QByteArray line = "v24.11.1 installer output line, plain ASCII text as programs print it.....\n";
        QByteArray block;
        while (block.size() < 1024 * 1024)
            block += line;
        // Cut to exactly 1 MiB, even mid-line, so that 100 writes give the 100 MiB the rates below
        // divide by.
        block.truncate(1024 * 1024);
        for (int i = 0; i < 100; ++i)
            file.write(block);
    }
    const int runs = 5;
    const QString shell = QStringLiteral("/bin/sh");
    // The argument after the sh -c script becomes $0, so the path needs no quoting into the
    // script; exec replaces the shell with cat.
    const double baseline = BenchSupport::medianSeconds(runs, [&] {
        runProcess(shell, {QStringLiteral("-c"), QStringLiteral("exec cat \"$0\" > /dev/null"), data});
    });
    qsizetype size = 0;
    const double ours = BenchSupport::medianSeconds(runs, [&] {
        size = runProcess(shell, {QStringLiteral("-c"), QStringLiteral("exec cat \"$0\""), data}).output.size();
    });
    // Filling with ones touches every page before timing starts. The extra 1 MiB leaves room for
    // the final read to see end of file.
    std::vector<char> memory(size_t(101) * 1024 * 1024, 1);
    const double floor = BenchSupport::medianSeconds(runs, [&] { drainIntoReadyMemory(data, memory); });
    // Higher is better: 45 ms for cat against 50 ms for runProcess gives 0.90, which meets the
    // goal.
    const double ratio = baseline / ours;
    std::printf("cat to /dev/null: %.1f ms (%.0f MiB/s)\n", baseline * 1e3, 100 / baseline);
    std::printf("runProcess drain: %.1f ms (%.0f MiB/s), %lld characters\n", ours * 1e3, 100 / ours, (long long)size);
    std::printf("pipe floor (cat through a pipe into touched memory, no decoding): %.1f ms (%.0f MiB/s)\n", floor * 1e3, 100 / floor);
    std::printf("ratio (cat time / runProcess time): %.2f, goal >= 0.80: %s\n", ratio, ratio >= 0.8 ? "met" : "NOT met");
    std::printf("ratio (pipe floor time / runProcess time): %.2f\n", floor / ours);
    return 0;
}
