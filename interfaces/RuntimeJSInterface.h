#pragma once

#include <QtPlugin>
#include <QString>

// Shared with the host. The order of the operations is the order of the vtable slots the
// host calls through: never reorder, rename or change a signature without the host.
// No virtual destructor on purpose: the host never deletes a plugin through the interface.
class RuntimeJSInterface
{
public:
    // Absolute path of a Node.js that answers --version, else "deno" or "bun", else "".
    virtual QString availableRuntime() = 0;
    // Asks the user and starts the Node.js setup helper.
    virtual bool ensureAvailable() = 0;
    // Starts the engine check-and-repair script.
    virtual bool updateQuarn() = 0;
};

#define RuntimeJSInterface_iid "com.corvane.pelmora.RuntimeJSInterface"
Q_DECLARE_INTERFACE(RuntimeJSInterface, RuntimeJSInterface_iid)
