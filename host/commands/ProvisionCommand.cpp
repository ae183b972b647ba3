// plm-host provision [--answers ANSWERS]: asks the runtime plugin to get Node.js
// installed and prints its result. The call runs inside the event loop, as in the
// application, so the plugin's request to quit ends the loop; that is reported on
// standard error. With --answers the two question boxes are answered automatically.
#include "HostCommand.h"
#include "PluginHost.h"

#include "RuntimeJSInterface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// "yes,no" and the like: an answer for each of the two questions, or a lone "no", which ends
// the flow at the first one.
std::optional<QList<QMessageBox::StandardButton>> parseAnswers(const QString& text)
{
    const QStringList words = text.split(QLatin1Char(','));
    if (words.size() != 2 && text != QLatin1String("no"))
        return std::nullopt;
    QList<QMessageBox::StandardButton> buttons;
    for (const QString& word : words) {
        if (word == QLatin1String("yes"))
            buttons.append(QMessageBox::Yes);
        else if (word == QLatin1String("no"))
            buttons.append(QMessageBox::No);
        else
            return std::nullopt;
    }
    return buttons;
}

// Presses the next named button of each question box once it is on screen, the way a
// person would; boxes beyond the given answers wait for a person.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QList<QMessageBox::StandardButton> answers)
        : m_answers(std::move(answers))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_answers.isEmpty()) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                if (QAbstractButton* button = box->button(m_answers.takeFirst()))
                    QTimer::singleShot(0, button, &QAbstractButton::click);
            }
        }
        return false;
    }

private:
    QList<QMessageBox::StandardButton> m_answers;
};

// Notices the application's quit request (the plugin calls QCoreApplication::quit()).
class QuitWatcher : public QObject
{
public:
    bool quitRequested = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            quitRequested = true;
        return false;
    }
};

int provision(PluginHost& host, const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption answersOption(QStringLiteral("answers"), QStringLiteral("The buttons to press."), QStringLiteral("answers"));
    parser.addOption(answersOption);
    if (!parser.parse(QStringList{QStringLiteral("provision")} + args))
        return HostCommands::usageError(QStringLiteral("provision: %1").arg(parser.errorText()));
    if (!parser.positionalArguments().isEmpty())
        return HostCommands::usageError(QStringLiteral("provision takes only --answers"));
    std::optional<QList<QMessageBox::StandardButton>> answers;
    if (parser.isSet(answersOption)) {
        answers = parseAnswers(parser.value(answersOption));
        if (!answers)
            return HostCommands::usageError(QStringLiteral("--answers wants two of yes/no, like yes,no, or a lone no"));
    }

    auto* runtime = host.require<RuntimeJSInterface>("runtime");
    if (!runtime)
        return kExitFailure;

    std::optional<BoxAnswerer> answerer;
    if (answers) {
        answerer.emplace(*answers);
        qApp->installEventFilter(&*answerer);
    }
    QuitWatcher quitWatcher;
    qApp->installEventFilter(&quitWatcher);

    QTimer::singleShot(0, qApp, [runtime, &quitWatcher] {
        const bool result = runtime->ensureAvailable();
        std::printf("%s\n", result ? "true" : "false");
        std::fflush(stdout);
        if (!quitWatcher.quitRequested)
            QCoreApplication::exit(kExitOk);
    });
    const int code = QApplication::exec();
    if (quitWatcher.quitRequested)
        std::fprintf(stderr, "plm-host: the plugin asked the application to quit\n");
    qApp->removeEventFilter(&quitWatcher);
    if (answerer)
        qApp->removeEventFilter(&*answerer);
    return code;
}

} // namespace

PLM_HOST_COMMAND("provision", "[--answers no|yes,no|yes,yes|no,yes]", provision);
