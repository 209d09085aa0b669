#pragma once

#include <QString>

// Every message box the program shows goes through here, so that tests can read
// the texts and answer the questions.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // OK-only box.
    virtual void information(const QString& text) = 0;
    // Yes/No box; true for Yes.
    virtual bool question(const QString& text) = 0;
};
