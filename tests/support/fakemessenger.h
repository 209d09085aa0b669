#pragma once

#include "options/messenger.h"
#include "options/messengerwindows.h"

#include <QList>
#include <QStringList>

// Messenger windows with the given handles, in search order. Records every
// search step and every record handed over.
class FakeMessengerWindows final : public MessengerWindows
{
public:
    Handle findNext(Handle after) override
    {
        searches << after;
        if (after == 0)
            return handles.isEmpty() ? 0 : handles.first();
        const qsizetype i = handles.indexOf(after);
        return (i < 0 || i + 1 >= handles.size()) ? 0 : handles[i + 1];
    }
    void send(Handle window, const NowPlayingRecord& record) override
    {
        sent.append({window, record});
    }

    struct Delivery
    {
        Handle window;
        NowPlayingRecord record;
    };
    QList<Handle> handles;
    QList<Handle> searches;
    QList<Delivery> sent;
};

// A messenger whose reads succeed with the given values or fail with a code.
class FakeMessenger final : public Messenger
{
public:
    MessengerRead<QList<MessengerContact>> myContacts() override
    {
        reads << QStringLiteral("MyContacts");
        return contactsError ? MessengerRead<QList<MessengerContact>>::failure(contactsError)
                             : MessengerRead<QList<MessengerContact>>::success(contacts);
    }
    MessengerRead<QString> mySigninName() override
    {
        reads << QStringLiteral("MySigninName");
        return signinError ? MessengerRead<QString>::failure(signinError)
                           : MessengerRead<QString>::success(signinName);
    }

    QList<MessengerContact> contacts;
    QString signinName = QStringLiteral("ben@example.com");
    std::int32_t contactsError = 0;
    std::int32_t signinError = 0;
    QStringList reads;
};
