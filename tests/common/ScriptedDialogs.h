#pragma once
// The operator's dialogs in a test: nothing is shown, every call is recorded
// (kind, title, text) and answered as scripted. Answers queued for a kind go
// first; then the kind's standing answer when one is set; then the box's own
// default button (so a careful question is answered No unless a test says
// otherwise).

#include "ui/OperatorDialogs.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <optional>

namespace orvel::testing {

class ScriptedDialogs : public OperatorDialogs
{
public:
    enum class Kind
    {
        Message,
        Question,
        YesNoCancel,
        OkCancel,
        Password,
        OpenFile,
        SaveFile
    };

    struct Call
    {
        Kind kind;
        QString title;
        QString text; // a file dialog's start
        Icon icon = Icon::None;
        Answer byDefault = Answer::Ok;
    };

    static Kind kindOf(const Box &box)
    {
        switch (box.buttons) {
        case Buttons::YesNo:
            return Kind::Question;
        case Buttons::YesNoCancel:
            return Kind::YesNoCancel;
        case Buttons::OkCancel:
            return Kind::OkCancel;
        case Buttons::Ok:
            break;
        }
        return Kind::Message;
    }

    // The record.
    QList<Call> calls;
    QList<Call> callsOf(Kind kind) const
    {
        QList<Call> of;
        for (const Call &call : calls) {
            if (call.kind == kind)
                of << call;
        }
        return of;
    }
    QStringList textsOf(Kind kind) const
    {
        QStringList of;
        for (const Call &call : calls) {
            if (call.kind == kind)
                of << call.text;
        }
        return of;
    }
    // The text of every call, in order (a file dialog's start).
    QStringList texts() const
    {
        QStringList all;
        for (const Call &call : calls)
            all << call.text;
        return all;
    }
    // "title|text" of every box (messages and questions), in order.
    QStringList titledTexts() const
    {
        QStringList all;
        for (const Call &call : calls) {
            if (call.kind != Kind::Password && call.kind != Kind::OpenFile && call.kind != Kind::SaveFile)
                all << call.title + QLatin1Char('|') + call.text;
        }
        return all;
    }
    // Where each file dialog started, in order.
    QStringList fileStarts() const
    {
        QStringList all;
        for (const FileChoice &choice : fileChoices)
            all << choice.start;
        return all;
    }

    // The script.
    QMap<Kind, QList<Answer>> queued;
    QMap<Kind, Answer> standing;
    QList<std::optional<QString>> passwords; // queued; then standingPassword
    std::optional<QString> standingPassword;
    QStringList files; // queued; then standingFile ("" cancels)
    QString standingFile;
    void queue(Kind kind, Answer answer) { queued[kind] << answer; }

    QCoro::Task<Answer> ask(QWidget *, Box box) override { co_return answer(box); }
    Answer askNow(QWidget *, const Box &box) override { return answer(box); }
    QDialog *open(QWidget *, const Box &box, std::function<void(Answer)> answered = {}) override
    {
        const Answer given = answer(box);
        if (answered)
            answered(given);
        return nullptr;
    }
    QCoro::Task<std::optional<QString>> password(QWidget *, PasswordRequest request) override
    {
        co_return typed(request.title, request.text);
    }
    std::optional<QString> passwordNow(QWidget *, const PasswordRequest &request) override
    {
        return typed(request.title, request.text);
    }
    QString openFile(QWidget *, const FileChoice &choice) override { return chosen(Kind::OpenFile, choice); }
    QString saveFile(QWidget *, const FileChoice &choice) override { return chosen(Kind::SaveFile, choice); }

    // The file dialogs' choices as asked, for tests that check the filter
    // and the suffix.
    QList<FileChoice> fileChoices;

private:
    Answer answer(const Box &box)
    {
        const Kind kind = kindOf(box);
        calls << Call{kind, box.title, box.text, box.icon, box.byDefault};
        QList<Answer> &next = queued[kind];
        if (!next.isEmpty())
            return next.takeFirst();
        return standing.value(kind, box.byDefault);
    }
    std::optional<QString> typed(const QString &title, const QString &text)
    {
        calls << Call{Kind::Password, title, text};
        if (!passwords.isEmpty())
            return passwords.takeFirst();
        return standingPassword;
    }
    QString chosen(Kind kind, const FileChoice &choice)
    {
        calls << Call{kind, choice.title, choice.start};
        fileChoices << choice;
        if (!files.isEmpty())
            return files.takeFirst();
        return standingFile;
    }
};

} // namespace orvel::testing
