/*
 * Turns what a decoder does into plain string lists that tests can compare. Input goes in through
 * packet and feedChunked; effects that leave during the feed land in the events of RecordingSink,
 * while changes held in the decoder come out later through takeChangeList. The sink must be set on
 * the decoder before the feed, or its events are not recorded.
 */
#pragma once

#include "hml/HmlDecoder.h"
#include "hml/HmlSink.h"

#include <QStringList>

using namespace orvel;

// Records what leaves the decoder through its sink, one line per effect.
class RecordingSink : public HmlSink
{
public:
    bool active = true;
    QStringList events;

    bool traceActive() const override { return active; }
    void traceText(const QByteArray &text) override
    {
        events << QStringLiteral("trace ") + QString::fromLatin1(text);
    }
    void channelTraceText(int channel, const QByteArray &text) override
    {
        events << QStringLiteral("channel %1 ").arg(channel) + QString::fromLatin1(text);
    }
    void compressionChanged(const QByteArray &caption, bool visible, const QByteArray &tooltip) override
    {
        // The three-argument arg fills all places in one pass, so a '%1' inside caption or tooltip
        // stays as it is.
        events << QStringLiteral("compression '%1' %2 '%3'")
                      .arg(QString::fromLatin1(caption),
                           visible ? QStringLiteral("shown") : QStringLiteral("hidden"),
                           QString::fromLatin1(tooltip));
    }
};

// Takes the pending changes in order, each as its name and the value it carries.
inline QStringList takeChangeList(HmlDecoder &decoder)
{
    QStringList out;
    // Both are references, so a line carries the value held when the change is taken, not the one
    // held when it was set.
    const ScreenChanges &c = decoder.changes();
    const ScreenModel &model = decoder.model();
    decoder.takeChanges([&](HmlChange change) {
        QString line = QString::fromLatin1(hmlChangeName(change));
        const auto with = [&](const QByteArray &value) {
            line += QLatin1Char(' ') + QString::fromLatin1(value);
        };
        // A change without a value stays a bare name, such as "Screen". A Time without date and
        // zone keeps both bars: "Time 12:30||".
        if (change == HmlChange::Tone)
            line += QStringLiteral(" %1").arg(c.toneValue);
        else if (change == HmlChange::Time)
            with(c.timeText + '|' + c.date.toString(Qt::ISODate).toLatin1() + '|' + c.zoneText);
        else if (change == HmlChange::Menu)
            with(model.menuRecord.title);
        else if (change == HmlChange::Choice)
            with(model.choiceRecord.title);
        else if (const QByteArray *text = c.textOf(change))
            with(*text);
        out << line;
    });
    return out;
}

inline QStringList strings(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromLatin1(item);
    return out;
}

// Feeds input in pieces of chunk bytes (0: all at once).
inline void feedChunked(HmlDecoder &decoder, const QByteArray &input, qsizetype chunk)
{
    if (chunk <= 0) {
        decoder.HmlFeed(input);
        return;
    }
    // mid cuts the last piece short: 5 bytes in chunks of 2 go in as 2, 2 and 1.
    for (qsizetype i = 0; i < input.size(); i += chunk)
        decoder.HmlFeed(input.mid(i, chunk));
}

inline QByteArray packet(const char *tagAndPayload)
{
    return QByteArrayLiteral("<hml>") + tagAndPayload + QByteArrayLiteral("</hml>");
}
