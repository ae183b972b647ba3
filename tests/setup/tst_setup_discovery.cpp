#include "HttpTransfer.h"
#include "LocalHttpServer.h"
#include "MessageCapture.h"
#include "NodeMirror.h"
#include "PackageDiscovery.h"
#include "SetupErrors.h"
#include "TlsRequirement.h"
#include "UrlText.h"
#include "TestMain.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVersionNumber>

using namespace NodeSetup;

namespace {

// The two patterns as regular expressions, to hold the linear search against.
std::optional<QString> regexSearch(const QString& page, const QString& architecture)
{
    for (const QString& pattern : {QStringLiteral("node-v[^\"'<>/]+-darwin-") + architecture + QStringLiteral("\\.pkg"),
                                   QStringLiteral("node-v[^\"'<>/]+\\.pkg")}) {
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(page);
        if (match.hasMatch())
            return match.captured();
    }
    return std::nullopt;
}

// What the pipeline does to find the package: read the index page, search it.
QString packageOnServer(const QUrl& directory, const QString& architecture)
{
    const QString page = fetchText(directory, QStringLiteral("the index page"), SetupConstants::kIndexPageByteLimit);
    return latestPackageName(page, architecture);
}

QString row(const QString& name)
{
    return QStringLiteral("<tr><td><a href='/dist/latest-v24.x/%1'>%1</a></td></tr>\n").arg(name);
}

} // namespace

class SetupDiscoveryTest : public QObject
{
    Q_OBJECT

private slots:
    void normalizing_data()
    {
        QTest::addColumn<QString>("baseURL");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("file");  // the URL of a file in that directory
        QTest::newRow("without slash") << "http://127.0.0.1:8/dist/latest-v24.x" << "http://127.0.0.1:8/dist/latest-v24.x/"
                                       << "http://127.0.0.1:8/dist/latest-v24.x/node-v24.11.1.pkg";
        QTest::newRow("with slash") << "http://127.0.0.1:8/dist/latest-v24.x/" << "http://127.0.0.1:8/dist/latest-v24.x/"
                                    << "http://127.0.0.1:8/dist/latest-v24.x/node-v24.11.1.pkg";
        QTest::newRow("doubled slash stays") << "https://h.example/d//" << "https://h.example/d//" << "https://h.example/d//node-v24.11.1.pkg";
        QTest::newRow("host only") << "https://h.example" << "https://h.example/" << "https://h.example/node-v24.11.1.pkg";
        // The name goes into the path; the query stays the directory's.
        QTest::newRow("query") << "https://h.example/d?x=1&y=%2F" << "https://h.example/d/?x=1&y=%2F"
                               << "https://h.example/d/node-v24.11.1.pkg?x=1&y=%2F";
        QTest::newRow("query after the slash") << "https://h.example/d/?x=1" << "https://h.example/d/?x=1"
                                               << "https://h.example/d/node-v24.11.1.pkg?x=1";
        QTest::newRow("fragment") << "https://h.example/d#top" << "https://h.example/d/" << "https://h.example/d/node-v24.11.1.pkg";
        QTest::newRow("encoded path") << "https://h.example/a%20b/c%2Fd" << "https://h.example/a%20b/c%2Fd/"
                                      << "https://h.example/a%20b/c%2Fd/node-v24.11.1.pkg";
        QTest::newRow("user info kept for the request") << "https://u:p@h.example/d" << "https://u:p@h.example/d/"
                                                        << "https://u:p@h.example/d/node-v24.11.1.pkg";
    }

    void normalizing()
    {
        QFETCH(QString, baseURL);
        QFETCH(QString, expected);
        QFETCH(QString, file);
        const QUrl directory = normalizedBaseURL(baseURL);
        QCOMPARE(directory.toString(QUrl::FullyEncoded), expected);
        QCOMPARE(fileInDirectory(directory, QStringLiteral("node-v24.11.1.pkg")).toString(QUrl::FullyEncoded), file);
    }

    // What a person is shown of an address: never its user name or password.
    void shownAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "https://h.example/d/?x=1" << "https://h.example/d/?x=1";
        QTest::newRow("user and password") << "https://u:s3cret@h.example:8/d/" << "https://h.example:8/d/";
        QTest::newRow("user only") << "https://someone@h.example/d/" << "https://h.example/d/";
        QTest::newRow("encoded @ in the password") << "https://u:a%40b@h.example/" << "https://h.example/";
        QTest::newRow("@ in the path stays") << "https://h.example/a@b/" << "https://h.example/a@b/";
    }

    void shownAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QCOMPARE(shownURL(QUrl(address, QUrl::StrictMode)), shown);
        QCOMPARE(shownURLText(address), shown);
        // Not parsable, yet the same part is left out.
        QCOMPARE(shownURLText(address + QStringLiteral("[")), shown + QStringLiteral("["));
        // Qt's error texts quote the address; the same part goes, and nothing is printed
        // on the way.
        const MessageCapture messages;
        const QString quoted = QStringLiteral("Error transferring %1 - server replied: Forbidden");
        QCOMPARE(withoutUserInfo(quoted.arg(address), QUrl(address, QUrl::StrictMode)), quoted.arg(shown));
        // Some quote the authority alone.
        const QUrl url(address, QUrl::StrictMode);
        const QString host = QStringLiteral("Host %1 not found");
        QCOMPARE(withoutUserInfo(host.arg(url.authority()), url), host.arg(QUrl(shown).authority()));
        QCOMPARE(messages.messages().size(), 0);
    }

    // Without a TLS backend only an https address stops the run, before any request, with
    // a sentence naming the plugin folder and never the address's password.
    void tlsBackendRequirement_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("shown");  // "": the run goes on
        QTest::newRow("https, no backend") << "https://h.example/dist/" << false << "https://h.example/dist/";
        QTest::newRow("https in capitals, no backend") << "HTTPS://h.example/dist/" << false << "https://h.example/dist/";
        QTest::newRow("https with a password, no backend") << "https://u:s3cret@h.example/dist/" << false << "https://h.example/dist/";
        QTest::newRow("https, a backend") << "https://h.example/dist/" << true << "";
        QTest::newRow("http, no backend") << "http://127.0.0.1:8/dist/" << false << "";
    }

    void tlsBackendRequirement()
    {
        QFETCH(QString, address);
        QFETCH(bool, available);
        QFETCH(QString, shown);
        const auto missing = missingTlsBackend(QUrl(address, QUrl::StrictMode), {available, QStringLiteral("/A/Contents/PlugIns/tls")});
        if (shown.isEmpty()) {
            QVERIFY(!missing);
            return;
        }
        QVERIFY(missing);
        QCOMPARE(*missing, QStringLiteral("Qt has no TLS backend, so nothing can be downloaded from %1: no working TLS plugin is in "
                                          "\u201C/A/Contents/PlugIns/tls\u201D. The application that carries NodeSetup must ship "
                                          "one of Qt's TLS plugins there (on macOS libqsecuretransportbackend.dylib).")
                               .arg(shown));
    }

    void unparsableBaseUrlIsAClearFailure_data()
    {
        QTest::addColumn<QString>("baseURL");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "not a url";
        QTest::newRow("relative") << "dist/latest-v24.x";
        QTest::newRow("bad port") << "http://127.0.0.1:99999999/dist";
        QTest::newRow("no host") << "http://";
    }

    void unparsableBaseUrlIsAClearFailure()
    {
        QFETCH(QString, baseURL);
        try {
            normalizedBaseURL(baseURL);
            QFAIL("accepted");
        } catch (const RuntimeError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("is not a valid URL")), qPrintable(error.message()));
        }
    }

    void choosing_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("architecture");
        QTest::addColumn<QString>("expected");  // "" for none

        const QString universal = row(QStringLiteral("node-v24.11.1.pkg"));
        const QString arm = row(QStringLiteral("node-v24.11.1-darwin-arm64.pkg"));
        const QString x64 = row(QStringLiteral("node-v24.11.1-darwin-x64.pkg"));
        QTest::newRow("universal") << universal << "arm64" << "node-v24.11.1.pkg";
        QTest::newRow("specific beats earlier universal") << universal + x64 << "x64" << "node-v24.11.1-darwin-x64.pkg";
        QTest::newRow("arm64 word") << universal + x64 + arm << "arm64" << "node-v24.11.1-darwin-arm64.pkg";
        QTest::newRow("first in page without a specific one") << row(QStringLiteral("node-v9.pkg")) + universal << "x64" << "node-v9.pkg";
        QTest::newRow("other architecture via the second pattern") << arm << "x64" << "node-v24.11.1-darwin-arm64.pkg";
        QTest::newRow("link target first, stops at the quote") << "<a href=\"node-v1.pkg\">node-v2.pkg</a>" << "x64" << "node-v1.pkg";
        QTest::newRow("case sensitive") << row(QStringLiteral("node-v24.11.1.PKG")) + row(QStringLiteral("Node-v1.pkg")) << "x64" << "";
        QTest::newRow("empty page") << "" << "x64" << "";
        QTest::newRow("tarballs only") << row(QStringLiteral("node-v24.11.1-darwin-x64.tar.gz")) << "x64" << "";
        QTest::newRow("needs a character after node-v") << "node-v.pkg" << "x64" << "";
        QTest::newRow("greedy to the last suffix in the run") << "node-v1.pkg node-v2.pkg<" << "x64" << "node-v1.pkg node-v2.pkg";
        QTest::newRow("greedy specific") << "node-v1-darwin-x64.pkg.x-darwin-x64.pkg'" << "x64" << "node-v1-darwin-x64.pkg.x-darwin-x64.pkg";
        QTest::newRow("slash breaks a name") << "node-v1/x.pkg node-v2.pkg" << "x64" << "node-v2.pkg";
        QTest::newRow("prefix overlaps") << "node-node-v1.pkg" << "x64" << "node-v1.pkg";
        QTest::newRow("arm64e is not arm64") << row(QStringLiteral("node-v1-darwin-arm64e.pkg")) << "arm64" << "node-v1-darwin-arm64e.pkg";
        QTest::newRow("non-ASCII in a name") << QStringLiteral("node-v\u00e9\U0001F600.pkg") << "x64" << QStringLiteral("node-v\u00e9\U0001F600.pkg");
    }

    void choosing()
    {
        QFETCH(QString, page);
        QFETCH(QString, architecture);
        QFETCH(QString, expected);
        const std::optional<QString> found = findPackageName(page, architecture);
        QCOMPARE(found.value_or(QString()), expected);
        QCOMPARE(regexSearch(page, architecture).value_or(QString()), expected);
    }

    // The search must agree with the regular expressions on any text.
    void agreesWithTheRegularExpressions()
    {
        const QStringList pieces = {"node-v", "node-", "-darwin-", "arm64", "x64", ".pkg", "pkg", ".", "\"", "'", "<", ">", "/",
                                    "a", "1", " ", "\n", "-"};
        QRandomGenerator random(4711);
        for (int round = 0; round < 20000; ++round) {
            QString page;
            const int count = int(random.bounded(12));
            for (int i = 0; i < count; ++i)
                page += pieces[int(random.bounded(pieces.size()))];
            for (const QString& architecture : {QStringLiteral("arm64"), QStringLiteral("x64")}) {
                const auto linear = findPackageName(page, architecture);
                const auto regex = regexSearch(page, architecture);
                if (linear != regex)
                    QFAIL(qPrintable(QStringLiteral("page [%1] arch %2: %3 vs %4")
                                         .arg(page, architecture, linear.value_or("-"), regex.value_or("-"))));
            }
        }
    }

    // Only a release package of the configured line or later: a mirror cannot roll back to
    // an old, genuinely signed package, and no name brings a line of its own into the log.
    void releaseLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");  // as the refusal names it; "" when accepted

        const QString longName = QStringLiteral("node-v24.11.1") + QString(90, QLatin1Char('x')) + QStringLiteral(".pkg");
        QTest::newRow("plain") << "node-v24.11.1.pkg" << "";
        QTest::newRow("x64") << "node-v24.11.1-darwin-x64.pkg" << "";
        QTest::newRow("arm64, the minimum itself") << "node-v24.0.0-darwin-arm64.pkg" << "";
        QTest::newRow("a later line") << "node-v25.2.0.pkg" << "";
        QTest::newRow("below the minimum") << "node-v16.20.2.pkg" << "node-v16.20.2.pkg";
        QTest::newRow("just below") << "node-v23.99.99-darwin-x64.pkg" << "node-v23.99.99-darwin-x64.pkg";
        QTest::newRow("space") << "node-v24.11.1 .pkg" << "node-v24.11.1 .pkg";
        QTest::newRow("line breaks") << "node-v24.11.1.pkg\n+0000 Node.js installation completed.\r\u2028.pkg"
                                     << "node-v24.11.1.pkg\\u000A+0000 Node.js installation completed.\\u000D\\u2028.pkg";
        QTest::newRow("extra words") << "node-v24.11.1-darwin-x64-signed.pkg" << "node-v24.11.1-darwin-x64-signed.pkg";
        QTest::newRow("another architecture word") << "node-v24.11.1-darwin-arm64e.pkg" << "node-v24.11.1-darwin-arm64e.pkg";
        QTest::newRow("two numbers") << "node-v24.11.pkg" << "node-v24.11.pkg";
        QTest::newRow("digits of another script") << "node-v\uff12\uff14.0.0.pkg" << "node-v\uff12\uff14.0.0.pkg";
        QTest::newRow("a number too long") << "node-v24000000000.0.0.pkg" << "node-v24000000000.0.0.pkg";
        QTest::newRow("long") << longName << longName.left(80) + QChar(0x2026);
    }

    void releaseLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        try {
            requireReleasePackage(name, QVersionNumber(24, 0, 0));
            QVERIFY2(shown.isEmpty(), "accepted");
        } catch (const RuntimeError& error) {
            QCOMPARE(error.message(), QStringLiteral("The installer package \u201C%1\u201D is not a Node.js release package of "
                                                     "version 24.0.0 or later, so it was not downloaded.")
                                          .arg(shown));
        }
        // Found in a page, the same verdict.
        try {
            QCOMPARE(latestPackageName(row(name), QStringLiteral("x64"), QVersionNumber(24, 0, 0)), name);
            QVERIFY(shown.isEmpty());
        } catch (const RuntimeError& error) {
            QVERIFY2(!shown.isEmpty(), qPrintable(error.message()));
        }
    }

    void architectureWords_data()
    {
        QTest::addColumn<QByteArray>("machine");
        QTest::addColumn<QString>("word");
        QTest::newRow("arm64") << QByteArray("arm64") << "arm64";
        QTest::newRow("arm64e") << QByteArray("arm64e") << "x64";
        QTest::newRow("x86_64") << QByteArray("x86_64") << "x64";
        QTest::newRow("capitals") << QByteArray("ARM64") << "x64";
        QTest::newRow("unreadable") << QByteArray() << "x64";
    }

    void architectureWords()
    {
        QFETCH(QByteArray, machine);
        QFETCH(QString, word);
        QCOMPARE(architectureWord(machine), word);
    }

    void thisMachine()
    {
        QVERIFY(!machineHardwareName().isEmpty());
    }

    void fromTheFixtureMirror()
    {
        LocalHttpServer server;
        NodeMirror::serveTree(server, QStringLiteral(PLM_TEST_FIXTURES "/node-mirror"));
        // With and without the trailing slash the same page and package.
        for (const QString& base : {server.url(QStringLiteral("/dist/latest-v24.x")).toString(),
                                    server.url(QStringLiteral("/dist/latest-v24.x/")).toString()}) {
            QCOMPARE(packageOnServer(normalizedBaseURL(base), QStringLiteral("arm64")), QStringLiteral("node-v24.11.1.pkg"));
        }
        QCOMPARE(server.requests(), QStringList(2, QStringLiteral("/dist/latest-v24.x/")));
    }

    void indexFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");  // %1 is the index URL

        const QByteArray listing = row(QStringLiteral("node-v24.11.1.pkg")).toUtf8();
        QTest::newRow("404") << 404 << listing << "The server answered 404 for %1.";
        QTest::newRow("500") << 500 << listing << "The server answered 500 for %1.";
        QTest::newRow("not UTF-8") << 200 << QByteArray(listing + "caf\xe9\n") << "The page at %1 is not valid UTF-8 text.";
        QTest::newRow("cut off inside a character") << 200 << QByteArray(listing + "caf\xc3") << "The page at %1 is not valid UTF-8 text.";
        QTest::newRow("no package") << 200 << row(QStringLiteral("node-v24.11.1.tar.gz")).toUtf8()
                                    << "Unable to locate a Node.js macOS installer package.";
        QTest::newRow("empty") << 200 << QByteArray() << "Unable to locate a Node.js macOS installer package.";
    }

    void indexFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        LocalHttpServer server;
        LocalHttpServer::Route route = NodeMirror::fileRoute(body, "text/html");
        route.status = status;
        server.setRoute(QStringLiteral("/dist/"), route);
        const QUrl url = server.url(QStringLiteral("/dist/"));
        try {
            packageOnServer(url, QStringLiteral("x64"));
            QFAIL("a package was found");
        } catch (const SetupError& error) {
            QCOMPARE(error.description(), message.contains(QLatin1String("%1")) ? message.arg(url.toString()) : message);
        }
    }

    void transportFailures()
    {
        QUrl refused;
        {
            LocalHttpServer gone;
            refused = gone.url(QStringLiteral("/dist/"));
        }
        LocalHttpServer server;
        LocalHttpServer::Route a;
        a.status = 302;
        a.redirectTo = "/b/";
        LocalHttpServer::Route b = a;
        b.redirectTo = "/a/";
        server.setRoute(QStringLiteral("/a/"), a);
        server.setRoute(QStringLiteral("/b/"), b);
        for (QUrl url : {refused, server.url(QStringLiteral("/a/"))}) {
            url.setUserInfo(QStringLiteral("someone:s3cret"));
            try {
                packageOnServer(url, QStringLiteral("x64"));
                QFAIL("no failure");
            } catch (const PlatformError& error) {
                QVERIFY(!error.description().isEmpty());
                QVERIFY2(!error.description().contains(QLatin1String("s3cret")), qPrintable(error.description()));
            }
        }
        QVERIFY(server.requests().size() > 2);
    }
};

PLM_TEST_MAIN(SetupDiscoveryTest)
#include "tst_setup_discovery.moc"
