#pragma once

#include <QString>

namespace NodeSetup {

// Where the pipeline reports what it is doing. The window implements it (posting every
// change to the main thread, so any thread may call it); tests record the calls.
class StatusSink
{
public:
    virtual void setStatus(const QString& text, double percent) = 0;
    virtual void setIndeterminate(const QString& text) = 0;

protected:
    ~StatusSink() = default;
};

} // namespace NodeSetup
