/*
 * Implements the test prompter. Each message box is recorded first, then the optional hook runs,
 * then a pending failure is thrown. Only after that is the box answered, from the answer queue or
 * else with its first button. Input boxes, folder pickers and file dialogs all take their result
 * from one shared text queue, so a test must queue texts in the order the code asks for them. File
 * dialogs also keep a copy of each request and take their filter from a queue.
 */
#include "support/scripted_prompter.h"

#include "platform/errors.h"

#include <utility>

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Shown& s : m_shown)
        out << s.text;
    return out;
}

Answer ScriptedPrompter::messageWithAction(MessageType type, const QString& text, const QString& action)
{
    // Goes through message() with OK so the box is recorded and answered like any other. Any
    // answer but Yes then reads as OK, so a queued No or Cancel means the extra button was not
    // pressed.
    const Answer a = message(type, Buttons::Ok, text, QString());
    m_shown.last().action = action;
    return a == Answer::Yes ? Answer::Yes : Answer::Ok;
}

Answer ScriptedPrompter::message(MessageType type, Buttons buttons, const QString& text, const QString&)
{
    m_shown.append({type, buttons, text, QString()});
    if (onMessage)
        onMessage();
    // std::exchange clears the stored failure as it throws, so only one message fails.
    if (!m_failure.isEmpty())
        throw MedrovaError(std::exchange(m_failure, QString()));
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    return firstButton(buttons);
}

std::optional<QString> ScriptedPrompter::nextText()
{
    // An empty queue yields nullopt, which callers see as a cancelled prompt.
    return m_texts.isEmpty() ? std::nullopt : m_texts.dequeue();
}
std::optional<QString> ScriptedPrompter::inputBox(const QString&, const QString&, const QString&)
{
    return nextText();
}
std::optional<QString> ScriptedPrompter::fileDialog(const FileDialogRequest& request)
{
    m_fileDialogs.append(request);
    // The kept copy holds no pointer back into the caller's storage.
    m_fileDialogs.last().chosenFilter = nullptr;
    const QString entry = m_filters.isEmpty() ? request.selectedFilter : m_filters.dequeue();
    if (request.chosenFilter)
        *request.chosenFilter = entry;
    return nextText();
}
std::optional<QString> ScriptedPrompter::openFileName(const FileDialogRequest& request)
{
    return fileDialog(request);
}
std::optional<QString> ScriptedPrompter::saveFileName(const FileDialogRequest& request)
{
    return fileDialog(request);
}
std::optional<QString> ScriptedPrompter::folderName(const QString&, const QString&)
{
    return nextText();
}
