#pragma once

#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QByteArray>
#include <QList>
#include <QString>

// The transcript of one recording as SubRip, WebVTT, timestamped plain text or DOCX. The caller passes only
// that recording's segments; the speaker list may hold more speakers than the recording uses. Segments are
// listed by orderIndex (stable), each preceded by "<speaker name>: " when its speaker is in the list.
class TranscriptFormatter
{
public:
    TranscriptFormatter() = delete;

    // In the two subtitle forms a blank line ends a cue, so a segment's line breaks are folded: every run of
    // them becomes one line feed, and none stays at the start or end of the cue text. Unicode noncharacters are
    // dropped, a cue never ends before it starts, a segment whose start is no number gets the one millisecond where
    // the cue before it ends, and in SubRip, which has no escapes, every "-->" of the text becomes "->" so that no
    // text line reads as a timing line.
    static QString srt(const QList<Segment> &segments, const QList<Speaker> &speakers);
    // As srt(), except that "&", "<" and "-->" are escaped as WebVTT cue text requires.
    static QString vtt(const QList<Segment> &segments, const QList<Speaker> &speakers);
    // "[MM:SS] text" per segment (start time only, for a start that is no number the time its cue would have),
    // the text exactly as stored.
    static QString plainText(const QList<Segment> &segments, const QList<Speaker> &speakers);
    // Throws ExportError when the document cannot be packaged.
    static QByteArray docx(const QString &recordingTitle, const QList<Segment> &segments,
                           const QList<Speaker> &speakers);
};
