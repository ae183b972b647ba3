#pragma once

#include "CandidateTrust.h"
#include "ProbeProcess.h"
#include "RuntimeVersion.h"
#include "VersionManagers.h"

#include <QString>
#include <QStringList>

// Finding a JavaScript runtime the engine will take: a candidate counts only when it starts,
// answers --version in time, exits with success and gives a version inside the engine's
// window. Inputs come in as arguments so tests can use their own folders; the plugin passes
// the product's constants.
namespace RuntimeSearch {

// 2 s to start and 5 s for the rest, the kill and the reap included.
using ProbeLimits = ProbeProcess::Limits;

// The engine's window for each runtime.
struct Windows
{
    RuntimeVersion::Window node = RuntimeVersion::engineWindow(RuntimeVersion::Kind::Node);
    RuntimeVersion::Window deno = RuntimeVersion::engineWindow(RuntimeVersion::Kind::Deno);
    RuntimeVersion::Window bun = RuntimeVersion::engineWindow(RuntimeVersion::Kind::Bun);
};

struct Setup
{
    QStringList nodeFallbacks;  // fixed Node.js locations, tried after the search path
    VersionManagers::Places managers;  // tried after the fixed locations
    Windows windows;
    ProbeLimits limits;
    // Who may own a fixed path's or a manager's Node.js and every entry on the way to it;
    // inside managers.home the user's own.
    CandidateTrust::Check trust = CandidateTrust::forThisProcess();
};

// Of the version managers' Node.js, at most this many are started in one search.
inline constexpr int kManagerProbeLimit = 4;

// The version probe. Logs one "[RuntimeJS]" info line about the run and, when the program
// succeeded with a version outside the window (or none it can read), one more naming it.
bool systemRuntimeRespondsToVersion(const QString& program, RuntimeVersion::Kind kind,
                                    const RuntimeVersion::Window& window, const ProbeLimits& limits = {});

// Node.js on the search path, else the first of the fallbacks that is an executable regular
// file and answers the probe, else one of the version managers' (each manager's reason for
// giving nothing, or for passing over its default, logged before its probe, and none after
// the manager whose Node.js is taken). A fallback, or a manager's
// Node.js outside the home, that fails the trust check is logged and not started. Returns
// its path, or "".
QString resolveNodeRuntime(const Setup& setup);

// Node.js as above; else "deno" or "bun" (bare names) from the search path; else "".
QString findRuntime(const Setup& setup);

} // namespace RuntimeSearch
