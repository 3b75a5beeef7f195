#pragma once
// The app's log: one line per message on standard error, formatted in the C locale. Tests can
// route the lines to a sink of their own to check what was logged.
#include <functional>
#include <string>

namespace foundation {

void logMessage(const std::string& line);
void logFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the destination of log lines (none restores standard error). Returns the old sink.
using LogSink = std::function<void(const std::string& line)>;
LogSink setLogSink(LogSink sink);

}  // namespace foundation
