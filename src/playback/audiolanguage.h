#pragma once

#include <QString>

// The audio language the player page picks a stream's track by: zavrek.conf's
// audio-language= when it names one, else Turkish for a Turkish program, else
// the language of the desktop's locale ("de" of "de_AT").
namespace AudioLanguage {
QString confKey();
QString preferred(const QString& confText, bool turkish, const QString& systemLocaleName);
} // namespace AudioLanguage
