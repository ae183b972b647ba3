#pragma once

#include <QString>

// A private home for one test process: HOME, the XDG folders and TMPDIR all point into a
// fresh folder that is removed at exit. Set up before the application object exists.
class ScratchHome
{
public:
    ScratchHome();
    ~ScratchHome();
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    QString root() const { return m_root; }

private:
    QString m_root;
};
