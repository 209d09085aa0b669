#pragma once

#include <QString>

// Opens an address in the user's own web browser, outside the program.
class ExternalBrowser
{
public:
    virtual ~ExternalBrowser() = default;
    // Only http and https addresses are opened; returns whether it was handed on.
    virtual bool open(const QString& url) = 0;

    static bool isOpenable(const QString& url);
};
