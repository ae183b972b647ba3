#pragma once

#include <QString>
#include <QStringList>

// Finding a JavaScript runtime that really works: a candidate counts only when it starts,
// answers --version in time and exits with success. Inputs come in as arguments so tests
// can use their own folders; the plugin passes the product's constants.
namespace RuntimeSearch {

struct ProbeLimits
{
    int startTimeoutMs = 2000;
    int finishTimeoutMs = 5000;
};

// The version probe. Logs one "[RuntimeJS]" info line about the outcome.
bool systemRuntimeRespondsToVersion(const QString& program, const ProbeLimits& limits = {});

// Node.js on the search path, else the first of the fallbacks that exists, is an executable
// regular file and answers the probe. Returns its path, or "".
QString resolveNodeRuntime(const QStringList& nodeFallbacks, const ProbeLimits& limits = {});

// Node.js as above; else "deno" or "bun" (bare names) from the search path; else "".
QString findRuntime(const QStringList& nodeFallbacks, const ProbeLimits& limits = {});

} // namespace RuntimeSearch
