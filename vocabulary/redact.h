#pragma once

#include <QString>

namespace zavrek {

// The text with the secrets of the addresses in it masked: the values of
// password= (and pass=, pwd=, token=) parameters, the user part of addresses
// (http://user:pass@host), and the user and password parts of provider stream
// addresses (/live/USER/PASS/1.ts, /movie/..., /series/..., /timeshift/..., and the
// plain http://host/USER/PASS/1 of panels' m3u_plus lists), written plain or
// percent-encoded any number of times. Provider lists carry their credentials in
// every address; this goes around everything the server and the program log.
QString redactSecrets(const QString& text);

// What a log line names of a list's or a guide's address: a web address by its
// scheme, host and port alone (its path and query are a provider's to name, and
// often carry the login), anything else (a local file) as it is, masked as above.
QString addressForLog(const QString& address);

} // namespace zavrek
