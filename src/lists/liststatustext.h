#pragma once

#include "lists/userlist.h"

#include <QDateTime>
#include <QString>

// The plain words the list window shows for a list's state, in the user's language:
// "12.345 kanal", "güncellendi: 3 saat önce; son deneme başarısız: …".
class ListStatusText
{
public:
    static QString channels(const UserListState& state, bool turkish);
    // How long ago `updated` was, as of `now`.
    static QString updated(const UserListState& state, const QDateTime& now, bool turkish);
    static QString error(const UserListState& state, bool turkish);
};
