#pragma once

#include <QString>

// Opens an address in the user's own web browser, outside the program.
class ExternalBrowser
{
public:
    virtual ~ExternalBrowser() = default;
    // Only http and https addresses are opened; returns whether it was handed on.
    virtual bool open(const QString& url) = 0;

    // Whether `url` is an absolute http or https address with a host. Addresses
    // travel percent-encoded; characters a page left unencoded (a blank, a
    // non-ASCII letter) are accepted and encoded when the address is handed on.
    static bool isOpenable(const QString& url);
    // The address as handed to the browser: trimmed and percent-encoded.
    static QString encoded(const QString& url);
    // A link a page wrote by hand may lack its scheme ("www.example.com/x"): such a
    // link is taken as an http address. Anything else is returned unchanged.
    static QString withWebScheme(const QString& link);
};
