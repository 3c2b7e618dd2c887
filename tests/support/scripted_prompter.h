#pragma once
// A Prompter for tests: answers come from a queue, every message is recorded with its type,
// buttons and text. A box with no queued answer gets its first button.

#include "platform/prompter.h"

#include <QList>
#include <QQueue>
#include <functional>

class ScriptedPrompter final : public Prompter
{
public:
    struct Shown {
        MessageType type;
        Buttons buttons;
        QString text;
        QString action; // the extra button of a box with OK and a next step
    };
    ScriptedPrompter() { Prompter::install(this); }
    ~ScriptedPrompter() override { Prompter::install(nullptr); }

    void queueAnswer(Answer a) { m_answers.enqueue(a); }
    // Runs as each message box is shown, before it is answered (as events would while it is open).
    std::function<void()> onMessage;
    // The next message box fails with this error instead of showing (after it is recorded).
    void failNextMessage(const QString& error) { m_failure = error; }
    void queueText(std::optional<QString> t) { m_texts.enqueue(std::move(t)); }
    const QList<Shown>& shown() const { return m_shown; }
    // File dialogs: every request is kept; the entry the user "chooses" in the next dialog's
    // filter (its selected entry when none is queued) is written to the request's chosenFilter.
    const QList<FileDialogRequest>& fileDialogs() const { return m_fileDialogs; }
    void queueFilter(const QString& entry) { m_filters.enqueue(entry); }
    QStringList texts() const;

    Answer message(MessageType type, Buttons buttons, const QString& text, const QString& caption) override;
    // Answers from the queue too: Yes presses the extra button.
    Answer messageWithAction(MessageType type, const QString& text, const QString& action) override;
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override;
    std::optional<QString> openFileName(const FileDialogRequest&) override;
    std::optional<QString> saveFileName(const FileDialogRequest&) override;
    std::optional<QString> folderName(const QString&, const QString&) override;

private:
    std::optional<QString> nextText();
    std::optional<QString> fileDialog(const FileDialogRequest& request);
    QList<FileDialogRequest> m_fileDialogs;
    QQueue<QString> m_filters;
    QQueue<Answer> m_answers;
    QString m_failure;
    QQueue<std::optional<QString>> m_texts;
    QList<Shown> m_shown;
};
