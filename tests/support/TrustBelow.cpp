#include "TrustBelow.h"

CandidateTrust::Check trustBelow(const QString& top)
{
    CandidateTrust::Check check = CandidateTrust::forThisProcess();
    const auto real = check.statusOf;
    check.statusOf = [real, top](const QString& path, QString* why) -> std::optional<CandidateTrust::Status> {
        if (path == top || path.startsWith(top + QLatin1Char('/')))
            return real(path, why);
        return CandidateTrust::Status{0, 0, 0755, false};
    };
    return check;
}
