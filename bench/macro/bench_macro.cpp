// Interpreter time for one run of the "Skeleton Note" template, with a host that answers
// every list at once (first item) and keeps the note as a string.

#include "macro/macro_interpreter.h"

#include <benchmark/benchmark.h>

namespace {

// Whatever the interpreter pastes is appended to the host's note, so the note_chars counter shows
// how much of this template reached the note.
const QString kSkeletonNote = QStringLiteral(
    "{Header}\n\nSUBJECTIVE:\nThis {age} {sex} presents for\n\nOBJECTIVE:\nGENERAL:{List Healthy appearing,Adequately "
    "nourished,Overweight,Underweight,Comfortable} {sex} in no distress\n\nASSESSMENT:\n\nPLAN:\n{FirstNameProper} is "
    "instructed to call the office for reevaluation if not improved in {interval} or if condition worsens. The "
    "diagnosis was discussed with {IfMale him}{IfFemale her} and all instructions were understood.\n\n{USERNAME}\n\n");

// Every callback returns a fixed answer straight away, so the timing covers the interpreter alone,
// with no waiting on dialogs or a real editor.
class InstantHost final : public MacroHost {
public:
    InstantHost()
    {
        // These are the patient fields the template's fields can read from.
        row.fields = {{QStringLiteral("LastName"), QStringLiteral("Doe")},
                      {QStringLiteral("FirstName"), QStringLiteral("Jane")},
                      {QStringLiteral("Sex"), QStringLiteral("F")},
                      {QStringLiteral("DateOfBirth"), QDate(1980, 3, 10)}};
    }
    // The text is appended and success is reported; the flag argument is ignored.
    bool paste(const QString& text, bool) override
    {
        note += text;
        return true;
    }
    // Each message is counted and answered Ok; the count is reported so an unexpected dialog shows
    // up in the results.
    Answer message(MessageType, Buttons, const QString&) override
    {
        ++messages;
        return Answer::Ok;
    }
    MacroRow patient() override { return row; }
    std::optional<MacroRow> synchronizeData() override { return MacroRow{}; }
    bool fieldMode() override { return false; }
    QDate defaultNoteDate() override { return QDate(2024, 6, 15); }
    QString userName() override { return QStringLiteral("drsmith"); }
    // Text is only ever appended at the end, so the whole note is what lies before the cursor.
    QString textBeforeCursor() override { return note; }
    void setFontSize(int) override {}
    void setFontName(const QString&) override {}
    bool pickPrinter(const QString&) override { return false; }
    // Each pick is answered at once with a double click on item 0.
    PickAction pick(const PickRequest&) override { return PickAction::doubleClick(0, {0}); }

    MacroRow row;
    QString note;
    int messages = 0;
};

void BM_SkeletonNote(benchmark::State& state)
{
    // The session outlives the loop and is shared by every run, while each iteration gets a new
    // host with an empty note.
    MacroSession session;
    qsizetype noteLength = 0;
    int messages = 0;
    // Building the host is inside the timed loop.
    for (auto _ : state) {
        InstantHost host;
        MacroInterpreter(host, session).run(kSkeletonNote);
        noteLength = host.note.size();
        messages = host.messages;
        // Keeps the result in use so the run cannot be optimised away.
        benchmark::DoNotOptimize(noteLength);
    }
    // Both counters hold the values from the last iteration.
    state.counters["note_chars"] = double(noteLength);
    state.counters["messages"] = messages;
}
BENCHMARK(BM_SkeletonNote)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
