#pragma once

#include <QByteArray>
#include <QString>

// What the user opened (a file or address on the command line, through "Open with",
// dropped on the window): a channel list to add, or one stream to play at once.
class OpenTarget
{
public:
    enum class Kind
    {
        ChannelList,
        SingleStream,
        // Neither: an HTML page, a file that is no list, nothing at all.
        Unusable,
    };

    // Normalises what came from outside: a file:// address becomes its local path,
    // a relative path is taken from `workingFolder`; addresses stay as given.
    static QString normalise(const QString& argument, const QString& workingFolder);

    // False for an address or path holding a line break, a NUL or any other
    // control character (C0, DEL, C1, the Unicode line and paragraph separators):
    // such a location would break the lists it is written into, and no stream
    // or list needs one.
    static bool isClean(const QString& location);
    // Why a location that is not clean is not opened, for the log and the caller.
    static QString uncleanText();

    // Decides from the first bytes of the content (up to a few kilobytes), the
    // content type the server sent (empty for a file) and the address or path.
    // HLS playlists (#EXT-X- tags) are one stream; extended M3U without them is a
    // channel list; audio, video and binary content is one stream.
    static Kind classify(const QByteArray& head, const QString& contentType,
                         const QString& location);

    // The name the "Opened addresses" list shows: the file name of the path or
    // address, else its host.
    static QString displayName(const QString& location);
};
