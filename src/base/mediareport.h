#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// What the page's media element is doing, as the media-control script sees it.
struct MediaState
{
    enum class Status
    {
        // The page has no media element (an error page, an empty player).
        None,
        // Stopped by the user, or the element has nothing to play.
        Stopped,
        Playing,
        Paused,
        // Meant to play, waiting for data.
        Waiting,
        Ended,
        Error,
    };

    Status status = Status::None;
    // The element's own volume, 0..1, and whether it is muted.
    double volume = 1.0;
    bool muted = false;
    // A stream without an end (live broadcast): it cannot be sought.
    bool live = false;
    // A picture plays (a video element), not sound alone.
    bool video = false;
    // Tells documents apart: a new page is a new programme even when its
    // element reports the same status.
    QString document;

    bool hasElement() const { return status != Status::None; }
    friend bool operator==(const MediaState&, const MediaState&) = default;
};

// One report of the media-control script. A report is a kind letter followed by
// its data: "m" and a JSON object for the media element
// ({"status":"playing","volume":0.5,"muted":false,"live":true,"doc":"..."}),
// "e" and "1" or "0" when a text field of the page gains or loses the focus,
// "s" and "1" or "0" once the document is read: whether the page switches
// channels on request, "c" and "p" and a JSON object: an answer of the page to a
// channel or player request.
struct MediaReport
{
    enum class Kind
    {
        Media,
        Editing,
        Support,
        ChannelAnswer,
        PlayerAnswer
    };

    Kind kind = Kind::Media;
    MediaState media;
    bool editing = false;
    bool supported = false;
    QJsonObject answer;

    friend bool operator==(const MediaReport&, const MediaReport&) = default;

    // std::nullopt for anything that is not a well-formed report.
    static std::optional<MediaReport> parse(const QString& text);
    static std::optional<MediaState::Status> statusFromName(const QString& name);
};
