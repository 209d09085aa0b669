#pragma once

#include "panes/externalbrowser.h"

// The desktop's default web browser. Addresses are handed over as data, never
// through a shell, and only http and https addresses leave the program.
class DesktopBrowser final : public ExternalBrowser
{
public:
    bool open(const QString& url) override;
};
