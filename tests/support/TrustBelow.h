#pragma once

#include "CandidateTrust.h"

#include <QString>

// The trust check over a test's own tree: what lies inside `top` is examined as it is, with
// this process's own lookups; the folders above it (a temporary folder anyone may write)
// stand in for root's folders.
CandidateTrust::Check trustBelow(const QString& top);
