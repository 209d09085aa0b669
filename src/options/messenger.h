#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// One entry of the messenger's contact list.
struct MessengerContact
{
    QString signinName;
    bool blocked = false;
};

// A property read of the messenger: the value, or the messenger's error code.
template <typename T> struct MessengerRead
{
    std::optional<T> value;
    std::int32_t error = 0;

    static MessengerRead success(T v) { return {std::move(v), 0}; }
    static MessengerRead failure(std::int32_t code) { return {std::nullopt, code}; }
    bool ok() const { return value.has_value(); }
};

// The instant messenger's automation object: the user's contacts and own
// sign-in address. Any read may fail, for instance when the messenger is not
// running or the user is signed out.
class Messenger
{
public:
    // Reported when there is no messenger object at all (the code an automation
    // client gets for an unset object).
    static constexpr std::int32_t kNoObjectError = 91;

    virtual ~Messenger() = default;
    // The contacts in the messenger's own order.
    virtual MessengerRead<QList<MessengerContact>> myContacts() = 0;
    virtual MessengerRead<QString> mySigninName() = 0;
};
