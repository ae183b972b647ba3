// Prints the user-level verdict on an expanded installer package: the refusal and what it
// concerns, one a line (two empty lines when the package is accepted). Tests run it as
// another account, to see what that account cannot look at.
//   expanded-package-verdict TREE RELEASE
#include "PackageContents.h"
#include "PackageRelease.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: expanded-package-verdict TREE RELEASE\n", stderr);
        return 64;
    }
    const NodeSetup::ComponentVerdict verdict = NodeSetup::judgeExpandedPackage(
        NodeSetup::expandedEntries(QString::fromLocal8Bit(argv[1])), QString::fromLocal8Bit(argv[2]));
    std::printf("%s\n%s\n", verdict.refusal.toUtf8().constData(), verdict.concerns.toUtf8().constData());
    return 0;
}
