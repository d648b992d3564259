#pragma once
// Stand-ins for the operator's dialogs and the system's print queues: the
// dialogs answer as scripted and record what they were asked; the queues
// record what was printed.

#include "print/ui/PrintDialogs.h"
#include "print/ui/PrintSystem.h"

#include <QFont>
#include <QStringList>

namespace printtest {

using namespace orvel;

struct ScriptedDialogs : PrintDialogs
{
    QStringList log; // "title|text" of every message and question
    Answer closeAnswer = Answer::No;
    bool resetAnswer = true;
    QString saveName; // empty: the save dialog is cancelled
    QStringList saveProposals;
    bool printAccept = true;
    PrintChoice printAnswer{{}, 1}; // empty queue: keep the one offered
    QStringList printOffered;
    bool fontAccept = true;
    QFont fontAnswer;
    QStringList fontOffered; // "family (size)"

    void message(QWidget *, const QString &title, const QString &text) override
    {
        log << title + QLatin1Char('|') + text;
    }
    Answer yesNoCancel(QWidget *, const QString &title, const QString &text) override
    {
        log << title + QLatin1Char('|') + text;
        return closeAnswer;
    }
    bool okCancel(QWidget *, const QString &title, const QString &text) override
    {
        log << title + QLatin1Char('|') + text;
        return resetAnswer;
    }
    QString saveFileName(QWidget *, const QString &proposed) override
    {
        saveProposals << proposed;
        return saveName;
    }
    bool printDialog(QWidget *, PrintChoice &choice) override
    {
        printOffered << choice.queue;
        if (!printAccept)
            return false;
        if (!printAnswer.queue.isEmpty())
            choice.queue = printAnswer.queue;
        choice.copies = printAnswer.copies;
        return true;
    }
    bool fontDialog(QWidget *, QFont &font) override
    {
        fontOffered << QStringLiteral("%1 (%2)").arg(font.family()).arg(font.pointSizeF());
        if (fontAccept)
            font = fontAnswer;
        return fontAccept;
    }
};

struct FakeQueues : PrintSystem
{
    QStringList names;
    QString defaultName;
    bool failPrinting = false;
    QList<PrintRequest> printed;

    QStringList queues() const override { return names; }
    QString defaultQueue() const override { return defaultName; }
    bool makeDefault(const QString &queue) override
    {
        if (!names.contains(queue))
            return false;
        defaultName = queue;
        return true;
    }
    bool printText(const PrintRequest &request) override
    {
        printed << request;
        return !failPrinting;
    }
};

} // namespace printtest
