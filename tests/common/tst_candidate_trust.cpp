// The trust rule for a program outside the user's home, judged over a Mac's folders written
// out as lstat gives them: owners, modes and links, with root and user 501 as the owners and
// the administrators' group 80.
#include "TestMain.h"

#include "CandidateTrust.h"

#include <QHash>
#include <QTest>

class CandidateTrustTest : public QObject
{
    Q_OBJECT

private slots:
    void trustOfACandidateOutsideTheHome_data();
    void trustOfACandidateOutsideTheHome();
};

// Owners and modes of a Mac's folders, as lstat gives them: "path=uid:gid:mode" or
// "path=uid:gid:link->target".
using Tree = QStringList;

void CandidateTrustTest::trustOfACandidateOutsideTheHome_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<Tree>("tree");
    QTest::addColumn<QString>("refusal");  // "" when it may be started

    const Tree system{"/=0:0:755", "/usr=0:0:755", "/usr/local=0:0:755", "/opt=0:0:755"};
    const auto with = [&](const Tree& more) { return system + more; };
    const Tree installer = with({"/usr/local/bin=0:0:755", "/usr/local/bin/node=0:0:755"});
    // Homebrew on Apple silicon: the user's, and writable by the administrators' group (80).
    const Tree homebrew = with({"/opt/homebrew=501:80:775", "/opt/homebrew/bin=501:80:775",
                                "/opt/homebrew/bin/node=501:80:link->/opt/homebrew/Cellar/node/24.1.0/bin/node",
                                "/opt/homebrew/Cellar=501:80:775", "/opt/homebrew/Cellar/node=501:80:755",
                                "/opt/homebrew/Cellar/node/24.1.0=501:80:755", "/opt/homebrew/Cellar/node/24.1.0/bin=501:80:755",
                                "/opt/homebrew/Cellar/node/24.1.0/bin/node=501:80:555"});
    QTest::newRow("root's, as the installer package leaves it") << "/usr/local/bin/node" << installer << "";
    QTest::newRow("the user's Homebrew, through its link") << "/opt/homebrew/bin/node" << homebrew << "";
    QTest::newRow("another account's folder")
        << "/usr/local/bin/node" << with({"/usr/local/bin=502:20:755", "/usr/local/bin/node=0:0:755"})
        << "/usr/local/bin belongs to uid 502, neither root nor this user";
    QTest::newRow("a folder everyone may write")
        << "/usr/local/bin/node" << with({"/usr/local/bin=0:0:777", "/usr/local/bin/node=0:0:755"})
        << "/usr/local/bin is writable by others";
    QTest::newRow("a folder of the staff group's writing")
        << "/usr/local/bin/node" << with({"/usr/local/bin=501:20:775", "/usr/local/bin/node=501:20:755"})
        << "/usr/local/bin is writable by its group (gid 20)";
    QTest::newRow("a program its group may write")
        << "/usr/local/bin/node" << with({"/usr/local/bin=0:0:755", "/usr/local/bin/node=0:20:775"})
        << "/usr/local/bin/node is writable by its group (gid 20)";
    QTest::newRow("a folder high up, not only the last")
        << "/usr/local/bin/node" << Tree{"/=0:0:755", "/usr=0:0:755", "/usr/local=0:0:757", "/usr/local/bin=0:0:755", "/usr/local/bin/node=0:0:755"}
        << "/usr/local is writable by others";
    QTest::newRow("a link of another account's")
        << "/usr/local/bin/node" << with({"/usr/local/bin=0:0:755", "/usr/local/bin/node=502:20:link->/usr/local/lib/node"})
        << "/usr/local/bin/node belongs to uid 502, neither root nor this user";
    QTest::newRow("a sound link into a folder everyone may write")
        << "/opt/homebrew/bin/node"
        << with({"/opt/homebrew=501:80:775", "/opt/homebrew/bin=501:80:775", "/opt/homebrew/bin/node=501:80:link->/tmp/node",
                 "/tmp=0:0:1777", "/tmp/node=501:0:755"})
        << "/tmp is writable by others";
    QTest::newRow("a link that leads nowhere")
        << "/usr/local/bin/node" << with({"/usr/local/bin=0:0:755", "/usr/local/bin/node=0:0:link->"})
        << "/usr/local/bin/node leads nowhere";
    QTest::newRow("a folder that cannot be examined")
        << "/usr/local/bin/node" << with({"/usr/local/bin/node=0:0:755"})
        << "/usr/local/bin cannot be examined: Permission denied";
}

void CandidateTrustTest::trustOfACandidateOutsideTheHome()
{
    QFETCH(QString, program);
    QFETCH(Tree, tree);
    QFETCH(QString, refusal);

    QHash<QString, CandidateTrust::Status> status;
    QHash<QString, QString> links;
    for (const QString& entry : tree) {
        const QString path = entry.section(QLatin1Char('='), 0, 0);
        const QStringList fields = entry.section(QLatin1Char('='), 1).split(QLatin1Char(':'));
        const bool link = fields[2].startsWith(QLatin1String("link->"));
        status.insert(path, {fields[0].toUInt(), fields[1].toUInt(), link ? 0777u : fields[2].toUInt(nullptr, 8), link});
        if (link)
            links.insert(path, fields[2].mid(6));
    }
    CandidateTrust::Check check;
    check.owners = {0, 501};
    check.administrators = 80;
    check.statusOf = [&](const QString& path, QString* why) -> std::optional<CandidateTrust::Status> {
        if (!status.contains(path)) {
            *why = QStringLiteral("Permission denied");
            return std::nullopt;
        }
        return status.value(path);
    };
    check.resolved = [&](const QString& path) { return links.value(path, path); };
    QCOMPARE(CandidateTrust::distrust(program, check), refusal);
}

PLM_TEST_MAIN(CandidateTrustTest)
#include "tst_candidate_trust.moc"
