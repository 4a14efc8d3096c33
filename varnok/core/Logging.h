#pragma once

#include <QLoggingCategory>

// What varnok tells a bug report: outcomes (a copy not recorded and why, a refused preview, a failed save, an
// update failure by name), never the text of a clip. Silent unless switched on with QT_LOGGING_RULES (for
// example "varnok.capture.info=true", or "varnok.*=true" for everything) or `varnok --verbose`. Warnings say
// that something the user relies on did not work, information says what happened to a copy, a paste or an
// update, debug gives the details.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcCapture)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcPaste)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)

namespace Logging {
// Switches every varnok category on, down to debug messages.
void setVerbose();
// Milliseconds since the process started (as the kernel counts it, to 10 ms), for the steps of the start-up.
qint64 msSinceProcessStart();
} // namespace Logging
