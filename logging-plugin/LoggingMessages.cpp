#include "LoggingMessages.h"

#include "LoggingMessagesDetail.h"

#include <QMutexLocker>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <utility>

// How closing and the handler stay apart
//
// Qt calls the installed handler on any thread, and qInstallMessageHandler only swaps a
// pointer: a thread may have picked up qt_message_proxy just before it was detached and
// call it a moment later. So:
//  - every write, and every change of the file and of m_active, happens with m_mutex held;
//    closing takes m_mutex, so it waits for a write in progress and no write can start on
//    a closed file;
//  - a call that reaches the object after closing finds m_active false and hands the
//    message to the console in Qt's default form instead of losing it;
//  - g_loggerInstance is atomic, and g_handlersRunning counts the calls inside
//    qt_message_proxy; the destructor detaches first and then waits until no other thread
//    is inside, so nobody calls into a destroyed object.
namespace {

std::atomic<LoggingMessages*> g_loggerInstance{nullptr};
std::atomic<int> g_handlersRunning{0};
// How many times the current thread is inside qt_message_proxy (a close request closes
// from within the handler).
thread_local int t_handlerDepth = 0;

// Where a message goes when it reaches us after logging was closed: what Qt's default
// handler would have printed.
void writeAsDefault(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

QByteArray shownPath(const QString& path)
{
    return LoggingMessagesDetail::shownOnConsole(path).toLocal8Bit();
}

struct HandlerCall
{
    HandlerCall()
    {
        g_handlersRunning.fetch_add(1);
        ++t_handlerDepth;
    }
    ~HandlerCall()
    {
        --t_handlerDepth;
        g_handlersRunning.fetch_sub(1);
    }
};

void qt_message_proxy(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Counted before the instance is read, so a destructor that has cleared the instance
    // and then sees no call running knows that none can still reach the object.
    const HandlerCall call;
    if (LoggingMessages* logger = g_loggerInstance.load())
        logger->processor(type, context, message);
    else
        writeAsDefault(type, context, message);
}

// The local time of day, as QTime::currentTime() gives it, but without Qt's call of tzset()
// per call, which reads the time zone file each time: a third of the handler's cost.
QTime currentTimeOfDay()
{
    timespec now{};
    tm local{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || !::localtime_r(&now.tv_sec, &local))
        return QTime::currentTime();
    return QTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), int(now.tv_nsec / 1000000));
}

void waitForOtherHandlerCalls()
{
    while (g_handlersRunning.load() > t_handlerDepth)
        QThread::yieldCurrentThread();
}

} // namespace

LoggingMessages::LoggingMessages() = default;

LoggingMessages::~LoggingMessages()
{
    closeImpl();
    waitForOtherHandlerCalls();
}

bool LoggingMessages::isActive() const
{
    const QMutexLocker lock(&m_mutex);
    return m_active;
}

void LoggingMessages::install()
{
    const QMutexLocker lock(&m_mutex);
    if (m_active)
        return;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        std::fprintf(stderr, "!!! ERROR in file output: %s\n", m_file.errorString().toLocal8Bit().constData());
        std::fflush(stderr);
        return;
    }
    m_unfinishedLine.clear();
    m_writeFailing = false;
    std::printf("Save Logs in: %s\n", shownPath(m_file.fileName()).constData());
    std::fflush(stdout);
    m_active = true;
    // The instance first: the handler never runs without one to call.
    g_loggerInstance.store(this);
    qInstallMessageHandler(qt_message_proxy);
}

void LoggingMessages::close()
{
    closeImpl();
}

void LoggingMessages::closeImpl()
{
    const QMutexLocker lock(&m_mutex);
    if (!m_active)
        return;
    m_active = false;
    // Detach before touching the file: anything Qt reports while flushing or closing then
    // goes to the default handler instead of back into this locked object.
    LoggingMessages* self = this;
    if (g_loggerInstance.compare_exchange_strong(self, nullptr))
        qInstallMessageHandler(nullptr);
    // One last try for a line the disk cut short, then the file is left as it is.
    if (!m_unfinishedLine.isEmpty())
        m_file.write(m_unfinishedLine);
    m_unfinishedLine.clear();
    m_file.close();
}

void LoggingMessages::appendToFile(QByteArrayView line)
{
    // A write can fail (the disk is full) and succeed again later: nothing here remembers a
    // failure beyond the one cut-short line, so the next line is written as soon as it can be.
    if (!m_unfinishedLine.isEmpty())
        m_unfinishedLine.remove(0, writeAsMuchAsPossible(m_unfinishedLine));
    bool lineLost = false;
    if (m_unfinishedLine.isEmpty()) {
        const qsizetype written = writeAsMuchAsPossible(line);
        // A line the disk took nothing of is dropped; one it took part of is finished later.
        lineLost = written == 0;
        if (written > 0 && written < line.size())
            m_unfinishedLine = line.sliced(written).toByteArray();
    }
    const bool failed = lineLost || !m_unfinishedLine.isEmpty();
    if (failed && !m_writeFailing) {
        // Reported once per spell of failures, on standard error and not through the handler.
        std::fprintf(stderr, "!!! ERROR in file output: %s: %s\n", shownPath(m_file.fileName()).constData(),
                     m_file.errorString().toLocal8Bit().constData());
        std::fflush(stderr);
    }
    m_writeFailing = failed;
}

qsizetype LoggingMessages::writeAsMuchAsPossible(QByteArrayView data)
{
    // Goes on after a short write, so a full disk shows as a failed write with its reason.
    qsizetype done = 0;
    while (done < data.size()) {
        const qint64 written = m_file.write(data.data() + done, data.size() - done);
        if (written <= 0)
            break;
        done += qsizetype(written);
    }
    return done;
}

void LoggingMessages::processor(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (LoggingMessagesDetail::isCloseRequest(type, message)) {
        closeImpl();
        std::fputs(">>> LOGGING CLOSED <<<\n", stdout);
        std::fflush(stdout);
        return;
    }

    QMutexLocker lock(&m_mutex);
    if (!m_active) {
        // Picked up the handler just before another thread closed logging.
        lock.unlock();
        writeAsDefault(type, context, message);
        return;
    }
    // Encoded once, for both destinations, into a buffer kept from line to line.
    const QByteArrayView bytes =
        LoggingMessagesDetail::encodeLine(m_lineBytes, type, message, currentTimeOfDay());
    if (m_file.isOpen() && bytes.size() > 1)
        appendToFile(bytes);
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
