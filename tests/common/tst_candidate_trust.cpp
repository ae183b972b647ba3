// The trust rule, judged over a Mac's folders written out as lstat gives them: owners, modes
// and links. The user is ann (501); bob (502) is another administrator, carl (503) an
// account of no standing; the administrators' group is admin (80), staff is 20.
#include "TestMain.h"

#include "CandidateTrust.h"

#include <QHash>
#include <QTest>

// Each row writes a small file system out as strings, trust() parses it into two tables, and
// CandidateTrust::distrust is asked about it through callbacks that answer from those tables. The
// result is the refusal text itself, empty for acceptance, so a row pins down which path is blamed
// and in which words, not just that something was refused.
class CandidateTrustTest : public QObject
{
    Q_OBJECT

private slots:
    void trust_data();
    void trust();
};

// Owners and modes of a Mac's folders, as lstat gives them: "path=uid:gid:mode" or
// "path=uid:gid:link->target".
using Tree = QStringList;

// The program, the whole tree, the home and the expected refusal make a row. A tree has to list
// every folder and link that is to be found on the way, because a path without an entry is
// answered as missing.
void CandidateTrustTest::trust_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<Tree>("tree");
    QTest::addColumn<QString>("home");     // "" none
    QTest::addColumn<QString>("refusal");  // "" when it may be started

    // The base that the rows build on. Without their additions only /tmp and /Users/Shared are
    // writable by others here, and both carry the sticky bit (1777).
    const Tree system{"/=0:0:755", "/usr=0:0:755", "/usr/local=0:0:755", "/opt=0:0:755", "/Users=0:80:755",
                      "/Users/ann=501:20:750", "/Users/Shared=0:0:1777", "/tmp=0:0:1777"};
    // Additions come after the base, and trust() inserts entries in order, so a repeated path
    // takes the later entry: adding "/usr/local=0:0:777" replaces the 755 of the base.
    const auto with = [&](const Tree& more) { return system + more; };
    const QString node = QStringLiteral("/usr/local/bin/node");
    const Tree installer = with({"/usr/local/bin=0:0:755", "/usr/local/bin/node=0:0:755"});
    // Homebrew on Apple silicon: the user's, writable by the administrators' group, and its
    // node a relative link into the Cellar.
    const Tree homebrew = with({"/opt/homebrew=501:80:775", "/opt/homebrew/bin=501:80:775",
                                "/opt/homebrew/bin/node=501:80:link->../Cellar/node/24.1.0/bin/node",
                                "/opt/homebrew/Cellar=501:80:775", "/opt/homebrew/Cellar/node=501:80:755",
                                "/opt/homebrew/Cellar/node/24.1.0=501:80:755", "/opt/homebrew/Cellar/node/24.1.0/bin=501:80:755",
                                "/opt/homebrew/Cellar/node/24.1.0/bin/node=501:80:555"});
    // The rows put the blamed path and a blank in front of this, so one text serves folders,
    // programs and links alike.
    const QString noStanding = QStringLiteral("belongs to carl (uid 503), who is neither root, this user nor an administrator");

    // Who may own, who may write.
    QTest::newRow("root's, as the installer package leaves it") << node << installer << "" << "";
    // Mode 775 passes here because the group is 80, the one given as the administrators'. The
    // relative target counts from the folder of the link: /opt/homebrew/bin and ../Cellar give
    // /opt/homebrew/Cellar.
    QTest::newRow("the user's Homebrew, through its link") << "/opt/homebrew/bin/node" << homebrew << "" << "";
    // Owner 502 is neither root nor the user and passes only because isAdministrator accepts that
    // uid.
    QTest::newRow("another administrator's Homebrew on an Intel Mac")
        << node << with({"/usr/local/bin=502:80:775", "/usr/local/bin/node=502:80:link->../Cellar/node/24.1.0/bin/node",
                         "/usr/local/Cellar=502:80:775", "/usr/local/Cellar/node=502:80:755", "/usr/local/Cellar/node/24.1.0=502:80:755",
                         "/usr/local/Cellar/node/24.1.0/bin=502:80:755", "/usr/local/Cellar/node/24.1.0/bin/node=502:80:555"})
        << "" << "";
    // The program is root's, so a check of the file alone would accept it; whoever owns the folder
    // could replace the file.
    QTest::newRow("a folder of an account of no standing")
        << node << with({"/usr/local/bin=503:20:755", "/usr/local/bin/node=0:0:755"}) << "" << "/usr/local/bin " + noStanding;
    QTest::newRow("a program of an account of no standing")
        << node << with({"/usr/local/bin=0:0:755", "/usr/local/bin/node=503:20:755"}) << "" << "/usr/local/bin/node " + noStanding;
    // 777 is a uid here, not a mode. It has no entry in the table of users, so the name comes back
    // empty and the message falls back to the number.
    QTest::newRow("an owner the system does not know")
        << node << with({"/usr/local/bin=0:0:755", "/usr/local/bin/node=777:20:755"}) << ""
        << "/usr/local/bin/node belongs to uid 777, who is neither root, this user nor an administrator";
    // All three paths would be refused; the expected message shows that the one nearest the root
    // is reported.
    QTest::newRow("everything made writable by everyone, /usr/local first")
        << node << with({"/usr/local=0:0:777", "/usr/local/bin=0:0:777", "/usr/local/bin/node=0:0:777"}) << ""
        << "/usr/local is writable by others";
    // The file is the user's own with mode 755. Only /tmp above it fails, and its sticky bit does
    // not excuse the write bit for others.
    QTest::newRow("a folder writable by others, sticky or not")
        << "/tmp/node" << with({"/tmp/node=501:20:755"}) << "" << "/tmp is writable by others";
    // The owner is the user, yet 775 grants writing to group 20, which is not the administrators'
    // group 80.
    QTest::newRow("a folder the staff group may write")
        << node << with({"/usr/local/bin=501:20:775", "/usr/local/bin/node=501:20:755"}) << ""
        << "/usr/local/bin is writable by its group staff (gid 20)";
    QTest::newRow("a program its group may write")
        << node << with({"/usr/local/bin=0:0:755", "/usr/local/bin/node=0:20:775"}) << ""
        << "/usr/local/bin/node is writable by its group staff (gid 20)";
    // As with an unknown owner, the empty name leaves only the number in the message.
    QTest::newRow("a group the system does not know")
        << node << with({"/usr/local/bin=0:4242:775", "/usr/local/bin/node=0:0:755"}) << "" << "/usr/local/bin is writable by its group gid 4242";
    // mid(1) drops the base entry for "/", which is the first in the list. Left in, it would be
    // inserted after the 777 and put 755 back.
    QTest::newRow("/ itself") << node << Tree{"/=0:0:777"} + installer.mid(1) << "" << "/ is writable by others";

    // Every link on the way, each where it stands.
    QTest::newRow("a link of an account of no standing")
        << node << with({"/usr/local/bin=0:0:755", "/usr/local/bin/node=503:20:link->/usr/local/lib/node"}) << ""
        << "/usr/local/bin/node " + noStanding;
    // The link, its folder and the target file all pass; the refusal comes from the folder the
    // target stands in.
    QTest::newRow("a sound link into a folder everyone may write")
        << "/opt/homebrew/bin/node" << with({"/opt/homebrew=501:80:775", "/opt/homebrew/bin=501:80:775", "/opt/homebrew/bin/node=501:80:link->/tmp/node", "/tmp/node=501:0:755"})
        << "" << "/tmp is writable by others";
    // Three places are visited: /opt/homebrew/bin, /Users/Shared and /usr/local/bin. Judging only
    // the first and the last would accept this, although the link in the middle can be exchanged.
    QTest::newRow("a middle link in a folder anyone may write, between sound ends")
        << "/opt/homebrew/bin/node" << with({"/opt/homebrew=501:80:775", "/opt/homebrew/bin=501:80:775",
                                             "/opt/homebrew/bin/node=501:80:link->/Users/Shared/node",
                                             "/Users/Shared/node=501:20:link->/usr/local/bin/node", "/usr/local/bin=0:0:755",
                                             "/usr/local/bin/node=0:0:755"})
        << "" << "/Users/Shared is writable by others";
    // The link replaces a folder in mid-path, so the remaining "node" is looked up under
    // /Users/Shared/bin, and the parents of that folder are judged too.
    QTest::newRow("a folder on the way that is a link into a folder anyone may write")
        << node << with({"/usr/local/bin=0:0:link->/Users/Shared/bin", "/Users/Shared/bin=501:20:755", "/Users/Shared/bin/node=501:20:755"})
        << "" << "/Users/Shared is writable by others";
    // "../lib/node" has to be taken from the real folder /opt/tools/bin, which gives
    // /opt/tools/lib/node. Shortening the text of /usr/local/bin/../lib would lead to
    // /usr/local/lib, which this tree does not have.
    QTest::newRow("a relative link climbing above a folder that is a link")
        << node << with({"/usr/local/bin=0:0:link->/opt/tools/bin", "/opt/tools=0:0:755", "/opt/tools/bin=0:0:755",
                         "/opt/tools/bin/node=0:0:link->../lib/node", "/opt/tools/lib=503:20:755", "/opt/tools/lib/node=0:0:755"})
        << "" << "/opt/tools/lib " + noStanding;
    // Both links are root's and stand in a sound folder, so ownership and modes never end this
    // walk; the limit on links does.
    QTest::newRow("links that lead round in a circle")
        << node << with({"/usr/local/bin=0:0:755", "/usr/local/bin/node=0:0:link->node2", "/usr/local/bin/node2=0:0:link->node"}) << ""
        << "/usr/local/bin/node leads through more than 32 links";
    // The walk goes folder by folder, so the missing /usr/local/lib is reported and not the file
    // below it.
    QTest::newRow("a link that leads nowhere")
        << node << with({"/usr/local/bin=0:0:755", "/usr/local/bin/node=0:0:link->/usr/local/lib/node"}) << ""
        << "/usr/local/lib cannot be examined: No such file or directory";
    // Nothing follows "link->", so the table holds an empty target. The read itself succeeds, and
    // the rule has to refuse the empty text.
    QTest::newRow("a link that cannot be read")
        << node << with({"/usr/local/bin=0:0:755", "/usr/local/bin/node=0:0:link->"}) << ""
        << "/usr/local/bin/node cannot be read as a link: it is empty";
    // The program has an entry but its folder has none; an entry further down does not make up for
    // a folder that cannot be examined.
    QTest::newRow("a folder that cannot be examined")
        << node << with({"/usr/local/bin/node=0:0:755"}) << "" << "/usr/local/bin cannot be examined: No such file or directory";
    QTest::newRow("a path that is not absolute") << "bin/node" << installer << "" << "bin/node is no absolute path";

    // The home.
    const Tree nvm = with({"/Users/ann/.nvm=501:20:775", "/Users/ann/.nvm/versions=501:20:775", "/Users/ann/.nvm/versions/node=501:20:775",
                           "/Users/ann/.nvm/versions/node/v24.11.1=501:20:775", "/Users/ann/.nvm/versions/node/v24.11.1/bin=501:20:775",
                           "/Users/ann/.nvm/versions/node/v24.11.1/bin/node=501:20:775"});
    const QString nvmNode = QStringLiteral("/Users/ann/.nvm/versions/node/v24.11.1/bin/node");
    // Every folder from .nvm down is writable by group 20, which is refused elsewhere; below the
    // user's own home it is accepted.
    QTest::newRow("inside the home, the user's to keep") << nvmNode << nvm << "/Users/ann" << "";
    // /Users/ann passes with mode 750, so .nvm with its 775 is the first to fail.
    QTest::newRow("the same, without a home, is judged") << nvmNode << nvm << "" << "/Users/ann/.nvm is writable by its group staff (gid 20)";
    QTest::newRow("a home given as written, with a trailing slash") << nvmNode << nvm << "/Users/ann/" << "";
    // The leave given to the home ends where the link leads out of it. Of the two folders there,
    // /Users/carl comes first, so its owner is named and not the 777 below it.
    QTest::newRow("~/.nvm a link into another account's writable folder")
        << nvmNode << with({"/Users/ann/.nvm=501:20:link->/Users/carl/nvm", "/Users/carl=503:20:755", "/Users/carl/nvm=503:20:777"})
        << "/Users/ann" << "/Users/carl " + noStanding;
    // Taken from /Users/ann, "../Shared/nvm" is /Users/Shared/nvm. That folder is sound; its
    // parent with 1777 is not.
    QTest::newRow("~/.nvm a relative link out of the home")
        << nvmNode << with({"/Users/ann/.nvm=501:20:link->../Shared/nvm", "/Users/Shared/nvm=501:20:755"}) << "/Users/ann"
        << "/Users/Shared is writable by others";
    // What counts is where the path has arrived: /opt/nvm is judged by the ordinary rule and
    // passes, and back under /Users/ann even mode 777 is accepted.
    QTest::newRow("a link out of the home and back into it")
        << "/Users/ann/.nvm/node" << with({"/Users/ann/.nvm=501:20:link->/opt/nvm", "/opt/nvm=0:0:link->/Users/ann/nvm-real",
                                           "/Users/ann/nvm-real=501:20:777", "/Users/ann/nvm-real/node=501:20:777"})
        << "/Users/ann" << "";
    // The text starts with the home, but ".." leads to /Users/carl, so comparing prefixes of the
    // unresolved path would accept too much.
    QTest::newRow("named under the home, climbing out of it")
        << "/Users/ann/../carl/node" << with({"/Users/carl=503:20:755", "/Users/carl/node=503:20:755"}) << "/Users/ann"
        << "/Users/carl " + noStanding;
    // The folder belongs to 503 while the user is 501, so naming it as the home changes nothing.
    QTest::newRow("a home that is not the user's gives no leave")
        << "/Users/carl/node" << with({"/Users/carl=503:20:755", "/Users/carl/node=503:20:755"}) << "/Users/carl"
        << "/Users/carl " + noStanding;
    // The path resolves to /Users/ann/node, and the home as given is itself a link. The file is
    // judged as anywhere else and fails on its group.
    QTest::newRow("a home that is a link gives no leave")
        << "/home/ann/node" << with({"/home=0:0:755", "/home/ann=501:20:link->/Users/ann", "/Users/ann/node=501:20:775"}) << "/home/ann"
        << "/Users/ann/node is writable by its group staff (gid 20)";
}

// Turns the row's strings into the two tables, answers the rule's questions from them and compares
// the refusal word for word.
void CandidateTrustTest::trust()
{
    QFETCH(QString, program);
    QFETCH(Tree, tree);
    QFETCH(QString, home);
    QFETCH(QString, refusal);

    QHash<QString, CandidateTrust::Status> status;
    QHash<QString, QString> links;
    for (const QString& entry : tree) {
        const QString path = entry.section(QLatin1Char('='), 0, 0);
        // Three fields come out of the split at the colons, so a link target in a row must not
        // contain one.
        const QStringList fields = entry.section(QLatin1Char('='), 1).split(QLatin1Char(':'));
        const bool link = fields[2].startsWith(QLatin1String("link->"));
        // Modes are read in base 8, so "1777" keeps its sticky bit. A link gets 0777, which means
        // the accepted rows with links pass only if a link is not judged by its own mode.
        status.insert(path, {fields[0].toUInt(), fields[1].toUInt(), link ? 0777u : fields[2].toUInt(nullptr, 8), link});
        // 6 is the length of "link->"; the rest is the target, unchanged and possibly empty.
        if (link)
            links.insert(path, fields[2].mid(6));
    }
    CandidateTrust::Check check;
    check.user = 501;
    check.administrators = 80;
    check.isAdministrator = [](uint uid) { return uid == 501 || uid == 502; };
    // The lambdas hold references to the local tables, so the check must not be used after this
    // function returns.
    check.statusOf = [&](const QString& path, QString* why) -> std::optional<CandidateTrust::Status> {
        if (!status.contains(path)) {
            *why = QStringLiteral("No such file or directory");
            return std::nullopt;
        }
        return status.value(path);
    };
    // A path that is no link gets the system's text for EINVAL, which is what readlink reports in
    // that case.
    check.linkTarget = [&](const QString& path, QString* why) -> std::optional<QString> {
        if (!links.contains(path)) {
            *why = QStringLiteral("Invalid argument");
            return std::nullopt;
        }
        return links.value(path);
    };
    // Uid 777 and gid 4242 are left out on purpose: value() then gives an empty name, the case of
    // an account or group the system does not know.
    const QHash<uint, QString> users{{501, "ann"}, {502, "bob"}, {503, "carl"}};
    const QHash<uint, QString> groups{{20, "staff"}, {80, "admin"}};
    check.userName = [&](uint uid) { return users.value(uid); };
    check.groupName = [&](uint gid) { return groups.value(gid); };
    QCOMPARE(CandidateTrust::distrust(program, check, home), refusal);
}

PLM_TEST_MAIN(CandidateTrustTest)
#include "tst_candidate_trust.moc"
