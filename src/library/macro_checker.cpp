/*
 * Checks a macro's text the way the interpreter will read it, without running it, and reports
 * problems together with the kind of every character for colouring. analyse runs one Checker over
 * the whole text. The Checker walks the characters through a small state machine (note text, a
 * command, an IfAge or IfListR conditional), collects a command's text with each character's
 * source position, and dispatches it at its closing brace. Each conditional's text is scanned
 * again by a fresh Checker that shares the problem list, the per-character kinds and the ListR
 * slot counts, so a ListR seen earlier in text order informs a later IfListR. Last, the problems
 * are ordered and placed on lines, and runs of equal kind become spans.
 */
#include "library/macro_checker.h"

#include "macro/macro_text.h"

#include <QMap>
#include <algorithm>
#include <vector>

namespace
{
// Stands in the collected command text for the result of a nested command, which is only known
// when the macro runs: never empty, never a comma.
constexpr QChar NestedResult(0xFFFC);

// ASCII digits only, unlike QChar::isDigit, which also accepts digits of other scripts.
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The four comparison signs that IfAge and IfListR accept after their name or slot.
bool isOperator(QChar c)
{
    return c == QLatin1Char('<') || c == QLatin1Char('=') || c == QLatin1Char('>') || c == QLatin1Char('~');
}

// Reading past either end gives a null QChar instead of failing, so the index checks below can
// test a short command directly.
QChar at(const QString& s, qsizetype i)
{
    return i >= 0 && i < s.size() ? s.at(i) : QChar();
}

// The command names as the interpreter tries them, with the spelling a suggestion shows.
struct Keyword {
    const char* key;   // upper case, as matched (a trailing blank is part of a prefix keyword)
    const char* shown; // how a suggestion writes it
    bool exact;        // the whole command text must be the keyword
    bool nested;       // may stand inside a list
};

// Top-level order of the interpreter; SMOKER is tried after the exact keywords.
constexpr Keyword TopKeywords[] = {
    {"LISTR", "{ListR1 ...}", false, false},
    {"LIST ", "{List ...}", false, false},
    {"IFMALE ", "{IfMale ...}", false, true},
    {"IFFEMALE ", "{IfFemale ...}", false, true},
    {"IFSMOKER ", "{IfSmoker ...}", false, true},
    {"FHX", "{FHx}", false, true},
    {"SHX", "{SHx}", false, true},
    {"PMHX", "{PMHx}", false, true},
    {"PSHXHOSP", "{PSHxHosp}", false, true},
    {"SSNUM", "{SSNum}", false, true},
    {"ALLERGIES", "{Allergies}", false, true},
    {"FONTSIZE ", "{FontSize ...}", false, false},
    {"FONT ", "{Font ...}", false, false},
    {"CHNGPRINTER ", "{ChngPrinter ...}", false, false},
    {"BOLDON", "{BoldOn}", false, false},
    {"BOLDOFF", "{BoldOff}", false, false},
    {"LISTCHRONICMEDS", "{ListChronicMeds}", false, false},
    {"INTERVAL", "{Interval}", false, false},
    {"FUTURE", "{Future}", false, false},
    {"HEADER", "{Header}", true, false},
    {"SEX", "{Sex}", true, true},
    {"FIRSTNAMEPROPER", "{FirstNameProper}", true, true},
    {"AGE", "{Age}", true, true},
    {"USERNAME", "{UserName}", true, true},
    {"LASTNAMEPROPER", "{LastNameProper}", true, true},
    {"DATE", "{Date}", true, true},
    {"DOB", "{DOB}", true, true},
    {"LASTNAME", "{LastName}", true, true},
    {"FIRSTNAME", "{FirstName}", true, true},
    {"ENTER", "{Enter}", true, true},
    {"TIME", "{Time}", true, true},
    {"TAB", "{Tab}", true, true},
    {"SMOKER", "{Smoker}", false, true},
};
// Only offered as suggestions: they are read by the scanner before any command.
constexpr Keyword Conditionals[] = {
    {"IFAGE", "{IfAge<12 ...}", false, false},
    {"IFLISTR", "{IfListR1=2 ...}", false, false},
};

// The keyword a top-level command text (upper case, without the brace) runs as, or none.
const Keyword* topKeyword(const QString& key)
{
    // The first match in table order wins. Exact keywords must equal the whole text; the others
    // only need to start it, so "FHX ANYTHING" runs as FHX.
    for (const Keyword& k : TopKeywords) {
        const QLatin1StringView name(k.key);
        if (k.exact ? key == name : key.startsWith(name))
            return &k;
    }
    return nullptr;
}

// The same for a command nested in a list.
const Keyword* nestedKeyword(const QString& key)
{
    // Same order as topKeyword, but keywords without the nested flag are passed over, so a List
    // inside a list finds nothing here.
    for (const Keyword& k : TopKeywords) {
        if (!k.nested)
            continue;
        const QLatin1StringView name(k.key);
        if (k.exact ? key == name : key.startsWith(name))
            return &k;
    }
    return nullptr;
}

QString bare(const Keyword& k)
{
    // Drops the blank that ends a prefix keyword, so "LIST " compares as LIST with a word read
    // from the macro.
    return QString::fromLatin1(k.key).trimmed();
}

// Edit distance with transpositions, for spelling suggestions.
int distance(const QString& a, const QString& b)
{
    // Optimal string alignment distance. d[i][j] is the cost of turning the first i characters of
    // a into the first j of b: one for each insertion, deletion or substitution, and one for
    // swapping two adjacent characters. For example, DTAE to DATE costs 1 through the swap.
    const qsizetype n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1)));
    for (qsizetype i = 0; i <= n; ++i)
        d[size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            int v = std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                              d[size_t(i - 1)][size_t(j - 1)] + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                v = std::min(v, d[size_t(i - 2)][size_t(j - 2)] + 1);
            d[size_t(i)][size_t(j)] = v;
        }
    }
    return d[size_t(n)][size_t(m)];
}

// What to tell about a command the interpreter will not recognise: why, or the nearest name.
QString advice(const QString& text, bool nested)
{
    // Only the leading letters are compared, so digits and arguments after the name do not affect
    // the match: "Dat3" is judged as DAT.
    qsizetype letters = 0;
    while (letters < text.size() && text.at(letters).isLetter())
        ++letters;
    const QString word = text.left(letters).toUpper();
    // Text that starts with no letter gets no advice, except the empty pair of braces.
    if (word.isEmpty())
        return text.isEmpty() ? QStringLiteral("An empty pair of braces is not a command.") : QString();
    const auto usable = [nested](const Keyword& k) { return !nested || k.nested; };
    for (const Keyword& k : TopKeywords) {
        if (bare(k) != word)
            continue;
        // Takes the display name from the shown form: "{ListR1 ...}" gives ListR1 and "{Sex}"
        // gives Sex.
        const QString name =
            QString::fromLatin1(k.shown).mid(1).section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('}'));
        if (!usable(k))
            return QStringLiteral("%1 cannot stand inside a list.").arg(name);
        // The word is exactly an exact keyword, yet the text was not recognised, so something
        // follows the name, as in "{Date x}".
        if (k.exact)
            return QStringLiteral("{%1} takes nothing after its name.").arg(name);
        // A prefix keyword whose key ends in a blank was written without the blank, as in
        // "{List,a}".
        if (QLatin1StringView(k.key).endsWith(QLatin1Char(' ')))
            return QStringLiteral("%1 needs a blank after its name, as in %2.")
                .arg(name, QString::fromLatin1(k.shown));
    }
    // Conditionals are not in TopKeywords, so their use inside a list is caught here by name.
    if (nested && (word.startsWith(QLatin1String("IFAGE")) || word.startsWith(QLatin1String("IFLISTR"))))
        return QStringLiteral(
            "A conditional cannot stand inside a list; put the list inside the conditional.");
    // Finds the nearest usable keyword; the strict comparison keeps the earliest table entry on
    // ties.
    const Keyword* best = nullptr;
    int bestDistance = 0;
    const auto consider = [&](const Keyword& k) {
        if (!usable(k))
            return;
        const int d = distance(word, bare(k));
        if (!best || d < bestDistance) {
            best = &k;
            bestDistance = d;
        }
    };
    for (const Keyword& k : TopKeywords)
        consider(k);
    if (!nested)
        for (const Keyword& k : Conditionals)
            consider(k);
    // Allows about one edit per three letters, from 1 to 3. DTAE (4 letters) allows 1, so {Date}
    // is offered; a 12-letter word allows 3, not 4.
    const int allowed = std::clamp(int(word.size()) / 3, 1, 3);
    if (best && bestDistance <= allowed)
        return QStringLiteral("Did you mean %1?").arg(QString::fromLatin1(best->shown));
    return QString();
}

// One scanner of the text: the state carried from character to character decides whether a
// character is note text, command text or nested command text.
class Checker
{
public:
    // Slot n -> the largest number of items a ListRn before this point offered.
    using Slots = QMap<int, int>;

    // All four references are kept, so every inner Checker created for a conditional writes into
    // the same analysis, kinds and slots; the text must outlive the Checker.
    Checker(const QString& text, MacroAnalysis& out, std::vector<signed char>& kinds, Slots& slotItems)
        : t(text), m_out(out), m_kinds(kinds), m_slots(slotItems)
    {
    }

    // Scans text[from, to) as one scanner of the interpreter would.
    void scan(qsizetype from, qsizetype to);

private:
    // Plain is note text; Command collects a brace command; IfAge and IfListR collect a
    // conditional up to the brace that balances the whole text.
    enum class State { Plain, Command, IfAge, IfListR };

    void problem(qsizetype offset, qsizetype length, const QString& message)
    {
        MacroProblem p;
        p.offset = int(offset);
        p.length = int(std::max<qsizetype>(1, length));
        p.message = message;
        m_out.problems << p;
    }
    void mark(qsizetype offset, qsizetype length, MacroSpan::Kind kind)
    {
        // Out-of-range positions are ignored. A later mark overwrites an earlier one, which the
        // dispatchers rely on to turn part of a keyword run into an argument.
        for (qsizetype i = offset; i < offset + length && i < qsizetype(m_kinds.size()); ++i)
            if (i >= 0)
                m_kinds[size_t(i)] = static_cast<signed char>(kind);
    }
    // Marks the command-text characters [from, to) by where they came from.
    void markCommand(qsizetype from, qsizetype to, MacroSpan::Kind kind)
    {
        // NestedResult characters are skipped: their position is the nested command's opening
        // brace, which dispatchNested has already marked as a brace.
        for (qsizetype i = from; i < to && i < m_cmd.size(); ++i)
            if (m_cmd.at(i) != NestedResult)
                mark(m_pos.at(i), 1, kind);
    }
    // Where the command's character `i` came from; past its end, the closing brace.
    qsizetype sourceAt(qsizetype i) const { return i < m_pos.size() ? m_pos.at(i) : m_closing; }

    void dispatchTop(qsizetype closing);
    void dispatchNested(qsizetype closing);
    void checkItems(qsizetype argumentStart, int slot);
    void checkIfAge(qsizetype closing);
    void checkIfListR(qsizetype closing);
    void scanConditionalText(qsizetype blank, qsizetype closing);

    const QString& t;
    MacroAnalysis& m_out;
    std::vector<signed char>& m_kinds;
    // Shared with every inner Checker, so slot counts carry between the outer text and conditional
    // texts.
    Slots& m_slots;

    State m_state = State::Plain;
    int m_depth = 0; // opening minus closing braces, over the whole scanned text
    // Braces open inside the current command: 1 while a nested command is being collected, above 1
    // for deeper ones, whose characters are dropped.
    int m_nesting = 0;
    qsizetype m_closing = 0; // the closing brace of the command being checked
    // Position of the opening brace of the current command or conditional.
    qsizetype m_commandStart = 0;
    QString m_cmd;          // "{" and the command text, nested results standing in
    QList<qsizetype> m_pos; // where each character of m_cmd came from
    // Opening brace and collected text of the level-1 nested command being read.
    qsizetype m_nestedStart = 0;
    QString m_nested;
    qsizetype m_strayBrace = -1; // the first "}" that closed nothing
};

void Checker::scan(qsizetype from, qsizetype to)
{
    // Depth is updated for every character before anything else, so it stays true across all
    // states.
    for (qsizetype p = from; p < to; ++p) {
        const QChar c = t.at(p);
        if (c == QLatin1Char('}'))
            --m_depth;
        else if (c == QLatin1Char('{'))
            ++m_depth;

        // Tested before the current character is added. Once the collected text is exactly
        // "{IfAge" or "{IfListR" (any case), the command becomes a conditional and this character
        // is the first one after the name, such as the '<' of {IfAge<12 x}.
        if (m_state == State::Command && m_nesting == 0) {
            const QString up = m_cmd.toUpper();
            if (up == QLatin1String("{IFAGE"))
                m_state = State::IfAge;
            else if (up == QLatin1String("{IFLISTR"))
                m_state = State::IfListR;
        }
        if (m_state == State::IfAge || m_state == State::IfListR) {
            // A conditional ends where the braces of the whole text balance again.
            if (m_depth == 0 && c == QLatin1Char('}')) {
                if (m_state == State::IfAge)
                    checkIfAge(p);
                else
                    checkIfListR(p);
                m_cmd.clear();
                m_pos.clear();
                m_state = State::Plain;
                continue;
            }
            // Everything inside a conditional, nested braces included, is collected with its
            // position for checkIfAge or checkIfListR, and its text is scanned again later.
            m_cmd += c;
            m_pos << p;
            continue;
        }

        if (c == QLatin1Char('{')) {
            // A brace inside a command opens a nested command and is not added to the command
            // text.
            if (m_state == State::Command) {
                ++m_nesting;
                if (m_nesting == 1) {
                    m_nestedStart = p;
                    m_nested.clear();
                } else {
                    problem(p, 1,
                            QStringLiteral("Nesting is only supported one level deep: this \"{\" and what it "
                                           "encloses are dropped."));
                }
                continue;
            }
            // A new command starts here. The '{' falls through and becomes m_cmd[0], so the
            // command's name starts at index 1.
            m_state = State::Command;
            m_commandStart = p;
            m_cmd.clear();
            m_pos.clear();
        }
        if (m_state == State::Command && c == QLatin1Char('}')) {
            // Only a level-1 closing brace ends the nested command; deeper ones just step back
            // out.
            if (m_nesting == 1) {
                m_nesting = 0;
                dispatchNested(p);
            } else if (m_nesting == 0) {
                dispatchTop(p);
                m_state = State::Plain;
            } else {
                --m_nesting;
            }
            continue;
        }
        if (m_state == State::Plain && c == QLatin1Char('}')) {
            problem(
                p, 1,
                QStringLiteral("This \"}\" closes no command: it goes into the note as text, and an IfAge "
                               "or IfListR after it is never closed."));
            // Only the first stray brace is kept; at the end it explains why a conditional after
            // it never closed.
            if (m_strayBrace < 0)
                m_strayBrace = p;
            continue;
        }
        // Characters of a level-1 nested command go to m_nested; deeper levels and plain note text
        // are dropped.
        if (m_nesting == 1) {
            m_nested += c;
            continue;
        }
        if (m_nesting > 0 || m_state == State::Plain)
            continue;
        m_cmd += c;
        m_pos << p;
    }

    // Reports whatever is still open when the text ends.
    switch (m_state) {
    case State::Plain:
        break;
    case State::Command:
        problem(m_commandStart, 1,
                QStringLiteral(
                    "This \"{\" is never closed: the rest of the macro is dropped without a message."));
        break;
    case State::IfAge:
    case State::IfListR: {
        // At most 30 characters of the conditional are quoted and underlined.
        const QString head = m_cmd.left(30);
        // A stray "}" leaves the depth at or below zero, so the conditional's closing brace can
        // never bring it back to 0: "} {IfAge<3 x}" ends at depth -1.
        if (m_strayBrace >= 0 && m_depth <= 0)
            problem(m_commandStart, head.size(),
                    QStringLiteral("\"%1\" is never closed because of the stray \"}\" before it: it and the "
                                   "rest of the macro produce nothing.")
                        .arg(head));
        else
            problem(m_commandStart, head.size(),
                    QStringLiteral("The macro is missing a \"}\" to close \"%1\".").arg(head));
        break;
    }
    }
}

void Checker::dispatchTop(qsizetype closing)
{
    // Kept for sourceAt, which points past the end of a short command at its closing brace.
    m_closing = closing;
    mark(m_commandStart, 1, MacroSpan::Brace);
    mark(closing, 1, MacroSpan::Brace);
    // Drops the brace, so the keyword lookup sees text such as "LISTR1 A,B".
    const QString text = m_cmd.mid(1);
    const QString key = text.toUpper();
    const Keyword* k = topKeyword(key);
    if (!k) {
        markCommand(1, m_cmd.size(), MacroSpan::Keyword); // still a command, not note text
        // left(8) quotes the brace and up to seven characters of the command.
        QString message = QStringLiteral("Unrecognized macro command: ") + m_cmd.left(8) + QLatin1Char('.');
        const QString tip = advice(text, false);
        if (!tip.isEmpty())
            message += QLatin1Char(' ') + tip;
        problem(m_commandStart, closing - m_commandStart + 1, message);
        return;
    }
    const QString name = QString::fromLatin1(k->key);
    const qsizetype nameLength = name.trimmed().size();
    // Marks only the name, without a prefix keyword's trailing blank.
    markCommand(1, 1 + nameLength, MacroSpan::Keyword);

    if (name == QLatin1String("LISTR")) {
        // Index 6 follows "{ListR". In "{ListR1 a,b}" it holds the slot 1, index 7 holds the
        // skipped blank, and the items start at 8.
        const QChar slot = at(m_cmd, 6);
        if (!isDigit(slot)) {
            problem(
                sourceAt(6), 1,
                QStringLiteral("Character following 'ListR' is not an integer between 0 and 9: the list is "
                               "not shown."));
            return;
        }
        markCommand(6, 7, MacroSpan::Keyword);
        const QChar skipped = at(m_cmd, 7);
        if (!skipped.isNull() && skipped != QLatin1Char(' '))
            problem(sourceAt(7), 1,
                    QStringLiteral("The character after ListR%1 is skipped, not offered: put a blank there.")
                        .arg(slot));
        checkItems(8, slot.unicode() - u'0');
        return;
    }
    if (name == QLatin1String("LIST ")) {
        // Items start after "{List ", at index 6; slot -1 records no count.
        checkItems(6, -1);
        return;
    }
    if (name == QLatin1String("FONTSIZE ")) {
        bool ok = false;
        // The text after "{FontSize " (10 characters) must parse as an integer; a nested result or
        // trailing letters make the parse fail. No return follows, so the argument is still marked
        // below.
        m_cmd.mid(10).toInt(&ok);
        if (!ok)
            problem(sourceAt(10), m_cmd.size() - 10,
                    QStringLiteral("FontSize needs a whole number of points, as in {FontSize 12}."));
    }
    // Everything after the name, including a prefix keyword's blank, is the argument. For {Font
    // Arial} the name "FONT " has 5 characters, so indices 6 and on are marked.
    if (m_cmd.size() > 1 + name.size())
        markCommand(1 + name.size(), m_cmd.size(), MacroSpan::Argument);
}

void Checker::dispatchNested(qsizetype closing)
{
    mark(m_nestedStart, 1, MacroSpan::Brace);
    mark(closing, 1, MacroSpan::Brace);
    // Length counts both braces of the nested command.
    const qsizetype length = closing - m_nestedStart + 1;
    const QString key = m_nested.toUpper();
    const QString outer = m_cmd.mid(1).toUpper();
    // Only the part of the outer command collected so far decides whether the nested command
    // stands in a list.
    const bool inList = outer.startsWith(QLatin1String("LIST ")) || outer.startsWith(QLatin1String("LISTR"));
    bool runs = !m_nested.isEmpty();
    if (key.startsWith(QLatin1String("LIST ")) || key.startsWith(QLatin1String("LISTR")) ||
        key.startsWith(QLatin1String("LISTCHRONICMEDS")) || key.startsWith(QLatin1String("INTERVAL"))) {
        problem(m_nestedStart, length, QStringLiteral("A List within a list may not be used."));
        runs = false;
    }
    if (!inList) {
        problem(m_nestedStart, length,
                QStringLiteral("A Nested function may only be used inside a 'List' function."));
        runs = false;
    }
    // A nested command's text is a command, not note text, unless it is the text of an IfMale
    // and the like that will run.
    mark(m_nestedStart + 1, length - 2, MacroSpan::Keyword);
    if (runs) {
        if (const Keyword* k = nestedKeyword(key)) {
            const qsizetype name = QString::fromLatin1(k->key).trimmed().size();
            // For {IfMale he}, the key IFMALE has 6 letters, so the 9 inner characters become 6 of
            // keyword and 3 of argument: the blank and "he".
            mark(m_nestedStart + 1 + name, length - 2 - name, MacroSpan::Argument);
        } else {
            QString message =
                QStringLiteral("Unrecognized macro command: ") + m_nested.left(8) + QLatin1Char('.');
            const QString tip = advice(m_nested, true);
            if (!tip.isEmpty())
                message += QLatin1Char(' ') + tip;
            problem(m_nestedStart, length, message);
        }
    } else if (m_nested.isEmpty() && inList) {
        problem(m_nestedStart, length, QStringLiteral("An empty pair of braces is not a command."));
    }
    if (inList) {
        // In a list, the nested result stands in as one non-empty, non-comma character, so the
        // item it sits in is not empty. Outside a list nothing is added to the outer command.
        m_cmd += NestedResult;
        m_pos << m_nestedStart;
    }
    m_nested.clear();
}

void Checker::checkItems(qsizetype argumentStart, int slot)
{
    QList<qsizetype> starts, separators;
    // starts and separators come back as offsets within the argument, so argumentStart is added
    // before they are mapped to source positions.
    const QStringList items = MacroText::splitListItems(m_cmd.mid(argumentStart), &starts, &separators);
    markCommand(argumentStart, m_cmd.size(), MacroSpan::Argument);
    // Overwrites the argument mark laid just before on each comma.
    for (qsizetype comma : separators)
        mark(sourceAt(argumentStart + comma), 1, MacroSpan::Separator);

    const auto blank = [](const QString& s) { return s.trimmed().isEmpty(); };
    // A single blank item means the list has no items.
    if (items.size() == 1 && blank(items.first())) {
        // The span runs from the opening brace through the character after the last collected one.
        // For "{List }" starting at 0, the blank is at 5, so the span is 7 characters.
        problem(m_commandStart, m_pos.isEmpty() ? 1 : m_pos.last() - m_commandStart + 2,
                QStringLiteral("This list has no items."));
    } else {
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString& item = items.at(i);
            const bool last = i == items.size() - 1;
            // Only a final empty item and items made only of blanks are reported; item numbers in
            // messages start at 1.
            if (item.isEmpty() && last) {
                problem(sourceAt(argumentStart + separators.last()), 1,
                        QStringLiteral("The list ends in a comma, which adds an empty last item."));
            } else if (!item.isEmpty() && blank(item)) {
                problem(sourceAt(argumentStart + starts.at(i)), item.size(),
                        QStringLiteral("Item %1 of this list is only blanks.").arg(i + 1));
            }
        }
    }

    if (slot < 0)
        return;
    const int count = int(items.size());
    const auto filled = m_slots.constFind(slot);
    // The first list of a slot records its count, and later lists are only compared with it, never
    // stored. A ListR1 with 3 items after one with 5 is reported over the 7 characters "{ListR1".
    if (filled == m_slots.constEnd()) {
        m_slots.insert(slot, count);
    } else if (count < *filled) {
        problem(
            m_commandStart, 1 + 6,
            QStringLiteral("ListR%1 repeats a choice made from a list of %2 items, but this list has only "
                           "%3: a choice after item %3 is lost.")
                .arg(slot)
                .arg(*filled)
                .arg(count));
    }
}

// "{IfAge" + operator + number + blank + text; the closing brace is at `closing`.
void Checker::checkIfAge(qsizetype closing)
{
    mark(m_commandStart, 1, MacroSpan::Brace);
    mark(closing, 1, MacroSpan::Brace);
    const QString& c = m_cmd;
    // The blank after the number ends the head; the search starts at 7, after "{IfAge" and the
    // operator.
    const qsizetype blank = c.indexOf(QLatin1Char(' '), 7);
    markCommand(1, blank < 0 ? c.size() : blank, MacroSpan::Conditional);
    const qsizetype headLength = (blank < 0 ? c.size() : blank);
    const QChar op = at(c, 6);
    if (!isOperator(op)) {
        problem(m_commandStart, headLength,
                QStringLiteral("IfAge needs one of the operators =, ~, <, > right after its name, as in "
                               "{IfAge<12 text}: as written the text is never inserted."));
    } else if (!isDigit(at(c, 7))) {
        problem(
            m_commandStart, headLength,
            QStringLiteral("IfAge needs a whole number right after its operator, as in {IfAge<12 text}."));
    }
    if (blank < 0) {
        problem(m_commandStart, headLength,
                QStringLiteral("IfAge needs a blank between its number and its text: the macro stops here."));
        return;
    }
    bool ok = false;
    // For {IfAge<12 x}: operator '<' at index 6, first digit at 7, blank at 9, number "12".
    const QString number = c.mid(7, blank - 7);
    number.toInt(&ok);
    // Reported only when the operator and first digit passed, so one fault is not reported twice;
    // "{IfAge<1a x}" gives number "1a".
    if (!ok && isOperator(op) && isDigit(at(c, 7)))
        problem(
            m_commandStart, headLength,
            QStringLiteral("IfAge compares with \"%1\", which is not a whole number: the macro stops here.")
                .arg(number));
    scanConditionalText(blank, closing);
}

// "{IfListR" + slot digit + operator + value + blank + text.
void Checker::checkIfListR(qsizetype closing)
{
    mark(m_commandStart, 1, MacroSpan::Brace);
    mark(closing, 1, MacroSpan::Brace);
    const QString& c = m_cmd;
    // Layout is "{IfListR", slot at 8, operator at 9, value from 10 up to the blank: "{IfListR1=2
    // x}" has slot 1, '=', value "2" and the blank at 11.
    const qsizetype blank = c.indexOf(QLatin1Char(' '), 10);
    const qsizetype headLength = (blank < 0 ? c.size() : blank);
    markCommand(1, headLength, MacroSpan::Conditional);
    const QChar slotChar = at(c, 8);
    const QChar op = at(c, 9);
    const QString value = c.mid(10, blank < 0 ? -1 : blank - 10);
    // A numeric value may hold signs and points here, so toInt below still rejects "1.5".
    const bool numeric = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar ch) {
        return isDigit(ch) || ch == QLatin1Char('+') || ch == QLatin1Char('-') || ch == QLatin1Char('.');
    });
    const bool quoted =
        value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''));
    // Drops to false on any fault in the head; the range and slot checks below run only on a
    // well-formed head.
    bool readable = true;
    if (!isDigit(slotChar)) {
        problem(m_commandStart, headLength,
                QStringLiteral("IfListR needs a slot digit 0 to 9 right after its name, as in {IfListR1=2 "
                               "text}: the macro stops here."));
        readable = false;
    }
    if (!isOperator(op)) {
        problem(
            m_commandStart, headLength,
            QStringLiteral("IfListR%1 needs one of the operators =, ~, <, > after its slot: as written the "
                           "text is never inserted.")
                .arg(slotChar));
        readable = false;
    }
    if (!numeric && !quoted) {
        problem(m_commandStart, headLength,
                QStringLiteral("IfListR compares with a list position or a text in single quotes without "
                               "blanks, as in {IfListR1=2 text} or {IfListR1='left' text}."));
        readable = false;
    }
    if (blank < 0) {
        problem(
            m_commandStart, headLength,
            QStringLiteral("IfListR needs a blank between its value and its text: the macro stops here."));
        return;
    }
    int position = 0;
    if (numeric && readable) {
        bool ok = false;
        position = value.toInt(&ok);
        // ">0" holds when anything at all was chosen: the one use of position 0.
        const int lowest = op == QLatin1Char('>') ? 0 : 1;
        if (!ok || position < lowest || position > 254) {
            problem(m_commandStart, headLength,
                    QStringLiteral("IfListR compares with list position \"%1\"; positions run from 1 to 254.")
                        .arg(value));
            readable = false;
        }
    }
    if (quoted && (op == QLatin1Char('<') || op == QLatin1Char('>')))
        problem(m_commandStart, headLength,
                QStringLiteral("A text in quotes is only compared with = or ~: as written the text is never "
                               "inserted."));
    if (readable) {
        const int slot = slotChar.unicode() - u'0';
        // Slots come from ListR commands scanned earlier in text order, including those in
        // conditional texts already scanned again.
        const auto filled = m_slots.constFind(slot);
        if (filled == m_slots.constEnd())
            problem(m_commandStart, headLength,
                    QStringLiteral("IfListR%1 tests slot %1, but no {ListR%1 ...} before it fills that slot: "
                                   "the test is always false.")
                        .arg(slot));
        else if (numeric && position > *filled)
            problem(m_commandStart, headLength,
                    QStringLiteral("IfListR%1 tests position %2, but the ListR%1 list has only %3 items.")
                        .arg(slot)
                        .arg(position)
                        .arg(*filled));
    }
    scanConditionalText(blank, closing);
}

// A conditional's text is scanned afresh when it holds, with the choices made so far.
void Checker::scanConditionalText(qsizetype blank, qsizetype closing)
{
    // Nothing after the blank means there is no text to scan.
    if (blank + 1 >= m_cmd.size())
        return;
    // A fresh Checker starts in Plain at depth 0, so commands in the text are read as top-level
    // ones. It scans source positions from the character after the blank up to, but not including,
    // the closing brace.
    Checker inner(t, m_out, m_kinds, m_slots);
    inner.scan(m_pos.at(blank + 1), closing);
}

void placeOnLines(const QString& text, QList<MacroProblem>& problems)
{
    for (MacroProblem& p : problems) {
        const qsizetype before = std::clamp<qsizetype>(p.offset, 0, text.size());
        p.line = 1 + int(QStringView(text).left(before).count(QLatin1Char('\n')));
        const qsizetype lineStart = before == 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), before - 1) + 1;
        p.column = int(before - lineStart) + 1;
    }
}
} // namespace

namespace MacroChecker
{
MacroAnalysis analyse(const QString& macro)
{
    MacroAnalysis out;
    // -1 marks characters no check claimed, that is plain note text; they produce no span.
    std::vector<signed char> kinds(size_t(macro.size()), -1);
    Checker::Slots slotItems;
    Checker(macro, out, kinds, slotItems).scan(0, macro.size());

    // Stable, so problems at the same offset keep the order in which they were found.
    std::stable_sort(out.problems.begin(), out.problems.end(),
                     [](const MacroProblem& a, const MacroProblem& b) { return a.offset < b.offset; });
    placeOnLines(macro, out.problems);

    // Merges runs of equal kind: the kinds Brace, Keyword, Keyword, Brace, -1 become three spans,
    // of lengths 1, 2 and 1.
    for (qsizetype i = 0; i < qsizetype(kinds.size());) {
        const signed char k = kinds[size_t(i)];
        qsizetype j = i + 1;
        while (j < qsizetype(kinds.size()) && kinds[size_t(j)] == k)
            ++j;
        if (k >= 0)
            out.spans << MacroSpan{int(i), int(j - i), static_cast<MacroSpan::Kind>(k)};
        i = j;
    }
    return out;
}

QString describe(const MacroProblem& problem)
{
    // Formats a problem as line, colon, column, colon, then the message.
    return QStringLiteral("%1:%2: %3").arg(problem.line).arg(problem.column).arg(problem.message);
}

QString savedWithProblems(const QList<MacroProblem>& problems)
{
    // At most five problems are listed, each on a new line after CR LF; with 7 problems the text
    // ends "... and 2 more.". Exactly one problem gets the singular sentence, and any other count
    // goes into the plural one.
    constexpr int Shown = 5;
    QString text =
        problems.size() == 1
            ? QStringLiteral("The macro was saved, but it has a problem that will show when it runs:")
            : QStringLiteral("The macro was saved, but it has %1 problems that will show when it runs:")
                  .arg(problems.size());
    for (qsizetype i = 0; i < problems.size() && i < Shown; ++i)
        text += QStringLiteral("\r\nLine ") + describe(problems.at(i));
    if (problems.size() > Shown)
        text += QStringLiteral("\r\n... and %1 more.").arg(problems.size() - Shown);
    return text;
}
} // namespace MacroChecker
