#pragma once

#include "vocabulary/localisedtext.h"

#include <QByteArray>
#include <QString>

namespace zavrek::server {

// What an answer from a list or guide address holds, judged from its first bytes:
// providers answer a wrong password or an expired subscription with a login page,
// a JSON error or nothing at all, and still say "200 OK".
enum class AnswerKind
{
    Empty,
    Playlist, // #EXTM3U or #EXTINF first
    Guide,    // an XML document whose root is <tv>
    Html,
    Json,
    Xml,    // XML, but not a guide
    Binary, // control bytes: an image, an archive, a video stream
    Text,   // anything else; a list without a header looks so
};

// `head`: the first bytes of the answer (a few kilobytes are enough), gzip
// compressed or not.
AnswerKind classifyAnswer(const QByteArray& head);

// What a kind means to a user, when a list (`forGuide` false) or a guide was
// expected, in both languages: empty when it is what was expected.
LocalisedText answerProblem(AnswerKind kind, bool forGuide);

} // namespace zavrek::server
