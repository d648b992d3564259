#pragma once
// Stand-ins for the print and font choosers and the system's print queues:
// the choosers answer as scripted and record what they were offered; the
// queues record what was printed. The operator's dialogs are the common
// scripted ones.

#include "common/ScriptedDialogs.h"
#include "print/ui/PrintChoosers.h"
#include "print/ui/PrintSystem.h"

#include <QFont>
#include <QStringList>

namespace printtest {

using namespace orvel;
using orvel::testing::ScriptedDialogs;

struct ScriptedChoosers : PrintChoosers
{
    bool printAccept = true;
    PrintChoice printAnswer{{}, 1}; // empty queue: keep the one offered
    QStringList printOffered;
    bool fontAccept = true;
    QFont fontAnswer;
    QStringList fontOffered; // "family (size)"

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

// The printout windows' questions as the tests script them by default: a
// window with unsaved text that is closed is answered No (close without
// saving).
inline void answerCloseNo(ScriptedDialogs &dialogs)
{
    dialogs.standing[ScriptedDialogs::Kind::YesNoCancel] = OperatorDialogs::Answer::No;
}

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
