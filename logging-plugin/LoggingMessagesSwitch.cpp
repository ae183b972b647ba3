// The persistent on/off switch of logging.
#include "LoggingMessages.h"

#include <cstdio>

namespace {
const QString kStatusKey = QStringLiteral("Logging/status");
}

void LoggingMessages::initSettings(const QString& appDataPath, const QString& settingsFileName)
{
    if (m_settings)
        return;
    m_settings = std::make_unique<QSettings>(QStringLiteral("%1/%2").arg(appDataPath, settingsFileName),
                                             QSettings::IniFormat);
    if (m_pendingSwitch) {
        saveSettings(*m_pendingSwitch);
        m_pendingSwitch.reset();
    }
}

bool LoggingMessages::isEnabled() const
{
    if (!m_settings)
        return m_pendingSwitch.value_or(true);
    if (!m_settings->contains(kStatusKey))
        return true;
    return m_settings->value(kStatusKey, true).toBool();
}

void LoggingMessages::switchLogging(bool enable)
{
    std::printf("~ Logging: %s\n", enable ? "Enable" : "Disable");
    std::fflush(stdout);
    if (m_settings)
        saveSettings(enable);
    else
        m_pendingSwitch = enable;  // no store yet: kept until install(path, name) makes one
    if (enable)
        install();
    else
        close();
}

void LoggingMessages::saveSettings(bool enable) const
{
    if (m_settings)
        m_settings->setValue(kStatusKey, enable);
}
