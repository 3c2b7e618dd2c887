// One keystroke in a 50-page note with live spelling marks: the highlighter checks only the
// paragraph that changed, so a keystroke must stay far under 2 ms. Each keystroke puts a
// random letter into (or takes it out of) a word in the middle of the note, so most words
// checked are new to the checker's cache. The same keystrokes without live marking are the
// baseline the ratio is taken against.

#include "platform/spell_checker.h"
#include "platform/spell_highlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{

// About 50 pages: 600 paragraphs of some 45 words, a misspelling now and then.
void buildNote(QTextDocument& doc)
{
    const QStringList words =
        QStringLiteral("patient reports worsening dyspnea on exertion with orthopnea and mild pedal "
                       "edema hyperlipidemia treated with atorvastatin metformin continued for type "
                       "diabetes lungs show bibasilar crackles heart regular rate rhythm without "
                       "murmur abdomen soft nontender plan furosemide daily follow up one week "
                       "return sooner for chest pain palpitatons fever or worsning symptoms")
            .split(QLatin1Char(' '));
    QTextCursor c(&doc);
    QRandomGenerator rng(7);
    for (int p = 0; p < 600; ++p) {
        QString para;
        for (int w = 0; w < 45; ++w) {
            if (w)
                para += w % 9 == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
            para += words[int(rng.bounded(words.size()))];
        }
        if (p)
            c.insertBlock();
        c.insertText(para + QLatin1Char('.'));
    }
}

struct Note {
    QTextDocument doc;
    std::unique_ptr<SpellChecker> checker;
    Note(bool live)
    {
        buildNote(doc);
        doc.documentLayout(); // laid out as in an editor
        if (live) {
            checker = std::make_unique<SpellChecker>(SpellChecker::findDictionaries(), QString());
            new SpellHighlighter(&doc, *checker);
            QCoreApplication::processEvents(); // the first marking of the whole note
        }
    }
};

void keystrokes(benchmark::State& state, bool live)
{
    Note note(live);
    QRandomGenerator rng(11);
    const QTextBlock middle = note.doc.findBlockByNumber(300);
    QTextCursor c(&note.doc);
    bool inserted = false;
    int at = 0;
    for (auto _ : state) {
        if (!inserted) {
            at = middle.position() + int(rng.bounded(middle.length() - 1));
            c.setPosition(at);
            c.insertText(QString(QChar(u'a' + rng.bounded(26))));
        } else {
            c.setPosition(at + 1);
            c.deletePreviousChar(); // the letter just typed, as Backspace
        }
        inserted = !inserted;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_KeystrokeLiveMarking(benchmark::State& state)
{
    keystrokes(state, true);
}
void BM_KeystrokeBaseline(benchmark::State& state)
{
    keystrokes(state, false);
}
BENCHMARK(BM_KeystrokeLiveMarking)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
