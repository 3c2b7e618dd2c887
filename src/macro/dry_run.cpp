/*
 * Runs a macro to its end without any window, feeding it prepared answers and list picks and
 * recording what it does. DryRunHost stands in for the real host: pastes append to a note string
 * that starts as textBefore, messages are logged with their type, and two queues supply answers
 * and picks in the order given. dryRunMacro runs the interpreter with a fresh session and reports
 * the newly pasted text, the logged messages, how many lists were shown and how many picks went
 * unused.
 */
#include "macro/dry_run.h"

#include "macro/macro_interpreter.h"

namespace
{

class DryRunHost final : public MacroHost
{
public:
    explicit DryRunHost(const DryRunInput& in) : in(in), note(in.textBefore)
    {
        for (const PickAction& p : in.picks)
            picks.enqueue(p);
        for (Answer a : in.answers)
            answers.enqueue(a);
    }

    // The bold flag is ignored and every paste succeeds.
    bool paste(const QString& text, bool) override
    {
        note += text;
        return true;
    }
    Answer message(MessageType type, Buttons buttons, const QString& text) override
    {
        messages << QLatin1Char('[') + messageTypeName(type) + QStringLiteral("] ") + text;
        // An Ok-only message consumes no queued answer; once the queue is empty, the negative
        // button is chosen: Cancel for OkCancel, otherwise No.
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        if (!answers.isEmpty())
            return answers.dequeue();
        return buttons == Buttons::OkCancel ? Answer::Cancel : Answer::No;
    }
    MacroRow patient() override { return in.patient; }
    std::optional<MacroRow> synchronizeData() override { return in.history; }
    bool fieldMode() override { return false; }
    QDate defaultNoteDate() override { return in.noteDate; }
    QString userName() override { return in.userName; }
    // Pastes always append, so the text before the cursor is the whole note.
    QString textBeforeCursor() override { return note; }
    void setFontSize(int) override {}
    void setFontName(const QString&) override {}
    bool pickPrinter(const QString&) override { return false; }
    PickAction pick(const PickRequest& request) override
    {
        ++lists;
        // An exhausted queue closes the list. LastItem is resolved against this list: with 5 items
        // it double-clicks index 4, and an empty list is closed instead.
        PickAction a = picks.isEmpty() ? PickAction::close() : picks.dequeue();
        if (a.kind == PickAction::Kind::DoubleClick && a.item == PickAction::LastItem) {
            const int last = int(request.items.size()) - 1;
            a = last >= 0 ? PickAction::doubleClick(last, {last}) : PickAction::close();
        }
        return a;
    }

    const DryRunInput& in;
    QString note;
    QStringList messages;
    QQueue<PickAction> picks;
    QQueue<Answer> answers;
    int lists = 0;
};

} // namespace

DryRunResult dryRunMacro(const DryRunInput& input)
{
    DryRunHost host(input);
    MacroSession session;
    MacroInterpreter(host, session).run(input.macro);
    DryRunResult r;
    // Drops the seeded text: with textBefore "Hi " and a final note "Hi there", the result is
    // "there".
    r.note = host.note.mid(input.textBefore.size());
    r.messages = host.messages;
    r.listsShown = host.lists;
    r.picksLeft = int(host.picks.size());
    return r;
}
