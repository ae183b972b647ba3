#pragma once

#include <QtPlugin>
#include <QString>

// Shared with the host. The order of the operations is the order of the vtable slots the
// host calls through: never reorder, rename or change a signature without the host.
// No virtual destructor on purpose: the host never deletes a plugin through the interface.
// Called on the GUI thread (availableRuntime() also from one other thread, never two calls
// at once nor one while ensureAvailable() runs). Trouble is reported as "[RuntimeJS]" messages.
class RuntimeJSInterface
{
public:
    // Absolute path of a Node.js that answers --version, else "deno" or "bun", else "".
    // The first call (and the first after ensureAvailable() was answered Yes) runs the probes
    // and blocks: at most 10 candidates, each 7 s at most in all (2 s to start, the rest to
    // answer, the kill and the reap included), so 70 s at the very worst. Later calls return
    // the cached answer.
    virtual QString availableRuntime() = 0;
    // Asks the user in two modal boxes (nested event loops) and, after Yes twice, starts the
    // Node.js setup helper and then asks the application to quit, which a window that
    // refuses its close cancels, and which does nothing before exec(). False: the first
    // answer was No, or the helper is missing or did not start. True also after Yes, No:
    // nothing started, the next availableRuntime() probes again.
    virtual bool ensureAvailable() = 0;
    // Starts the engine check-and-repair script detached; returns at once. False: the script
    // could not be written to the temporary folder or osascript did not start.
    virtual bool updateQuarn() = 0;
};

#define RuntimeJSInterface_iid "com.corvane.pelmora.RuntimeJSInterface"
Q_DECLARE_INTERFACE(RuntimeJSInterface, RuntimeJSInterface_iid)
