// The scanner (tParseMacro), the command runner (tProcessList) and the nested runner
// (tProcessNested). They run one after the other on the caller's thread; every wait for the
// user is a blocking host call.

#include "macro/macro_interpreter.h"

#include "macro/age.h"
#include "macro/macro_text.h"
#include "platform/clock.h"
#include "platform/dates.h"

#include <QLocale>
#include <algorithm>
#include <exception>

namespace
{

// A failure of the scanner itself (unreadable number or slot, missing blank, failed paste).
struct RunFailure {
};
// A failure inside one command: that command produces nothing more.
struct CommandFailure {
};

// Shown by stoppedByErrors once a scan has counted its third error; the run then stops.
const QString kTooManyErrors = QStringLiteral("Too many errors to continue macro.");
// Shown when an in-line, per-line or every-other-line paste is asked for with no usable selection.
// apply then returns false, so the same list is shown again.
const QString kNoSelection = QStringLiteral("You have not made any selection(s).");

// Keyword matching compares the upper-cased command against upper-case literals, so every keyword
// is recognised in any letter case.
QString upper(const QString& s)
{
    return s.toUpper();
}

bool startsWithCI(const QString& text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// Accepts only the ASCII digits 0 to 9. Slot numbers are computed by subtracting '0' from the
// character, so a digit from another script would give a wrong slot.
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// One-based, to match the column positions the conditionals are parsed by. A position past the end
// returns a null QChar, which fails both isDigit and isOperator. For example, "{IfAge" has 6
// characters, so charAt(c, 7) is null and the operator message is shown instead of reading out of
// range.
QChar charAt(const QString& s, qsizetype oneBased)
{
    return oneBased >= 1 && oneBased <= s.size() ? s.at(oneBased - 1) : QChar();
}

// The four comparison operators of IfAge and IfListR. '~' means "not equal", as both evaluators
// test it.
bool isOperator(QChar c)
{
    return c == QLatin1Char('<') || c == QLatin1Char('=') || c == QLatin1Char('>') || c == QLatin1Char('~');
}

} // namespace

// Operations shared by the scanner and the runners.
class MacroOps
{
public:
    // Keeps a reference to the running interpreter. Scanners and runners are created as
    // temporaries for a single scan or a single command, so they never outlive the run.
    explicit MacroOps(MacroInterpreter& run) : r(run) {}

    MacroHost& host() { return r.m_host; }
    MacroSession& session() { return r.m_session; }
    // Checked before and after each blocking host call. A stop requested while the user was
    // answering therefore takes effect before anything else is pasted.
    bool stopped() const { return r.m_stop.load(); }

    // DoPaste: an empty text inserts nothing.
    bool doPaste(const QString& text)
    {
        // An empty text counts as a successful paste without calling the host. Pending text that
        // is empty, or an IfMale whose condition fails, therefore never fails the scan.
        if (text.isEmpty())
            return true;
        // Bold comes from the session, which BoldOn and BoldOff set. The session outlives each
        // scanner, so the setting carries across restarts of the same run.
        return r.m_host.paste(text, r.m_session.boldOn);
    }
    // An error box whose answer is ignored. The scanner uses it for syntax messages that do not by
    // themselves count as errors.
    void displayDialog(const QString& text) { r.m_host.message(MessageType::Error, Buttons::Ok, text); }
    void warning(const QString& text) { r.m_host.message(MessageType::Warning, Buttons::Ok, text); }

    // Setting m_stop ends the current scan at its next character and ends the restart loop in
    // MacroInterpreter::run.
    void stoppedByErrors()
    {
        warning(kTooManyErrors);
        r.m_stop.store(true);
    }
    // The count is reset at the start of every scan. The first two unrecognised commands only
    // warn; the third (count 3) also shows kTooManyErrors and stops the run.
    void countError()
    {
        if (++r.m_errorCount > 2)
            stoppedByErrors();
    }
    // The callers pass at most the first 8 characters. A top-level command keeps its brace, so
    // "{Foobarbaz" is shown as "{Foobarb".
    void unrecognized(const QString& shown)
    {
        warning(QStringLiteral("Unrecognized macro command: ") + shown + QLatin1Char('.'));
        countError();
    }

    // Top-level rule: only "MALE" or "M", in any case, gives "male". Every other value, including
    // an empty Sex field, gives "female".
    QString sexWordTop()
    {
        const QString s = upper(host().patient().text(QStringLiteral("Sex")));
        return s == QLatin1String("MALE") || s == QLatin1String("M") ? QStringLiteral("male")
                                                                     : QStringLiteral("female");
    }
    // Nested rule: "FEMALE" and "F" are recognised too, and any other stored value is returned
    // lower-cased. An empty Sex therefore yields an empty word, so neither nested IfMale nor
    // IfFemale matches.
    QString sexWordNested()
    {
        const QString stored = host().patient().text(QStringLiteral("Sex"));
        const QString s = upper(stored);
        if (s == QLatin1String("MALE") || s == QLatin1String("M"))
            return QStringLiteral("male");
        if (s == QLatin1String("FEMALE") || s == QLatin1String("F"))
            return QStringLiteral("female");
        return stored.toLower();
    }
    // Age is measured at the note's visit date rather than today, so an older note states the age
    // the patient had at that visit.
    QString age()
    {
        return agePhrase(host().patient().date(QStringLiteral("DateOfBirth")), host().defaultNoteDate());
    }
    // Converts to a 12-hour clock. Hour 0 shows as 12 AM, hour 12 as 12 PM, and hour 13 as 1 PM.
    static QString timeText(const QTime& t)
    {
        int h = t.hour() % 12;
        if (h == 0)
            h = 12;
        return QString::number(h) + QLatin1Char(':') + QString::number(t.minute()) +
               (t.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
    }

    // The value of an exact keyword shared by both positions; nullopt when `key` is not one.
    // `nestedSex` picks the nested sex rule.
    std::optional<QString> exactValue(const QString& key, bool nested)
    {
        // The patient row is read once here, even for keys that do not use it, such as ENTER or
        // TIME.
        const MacroRow p = host().patient();
        // Each key must match the whole command text, unlike the prefix tests in dispatch.
        // "{DateX}" is therefore not DATE.
        if (key == QLatin1String("SEX"))
            return nested ? sexWordNested() : sexWordTop();
        // A proper-case name that cannot be formed throws CommandFailure. At top level this drops
        // only the command; in a nested command the catch-all in tProcessNested::execute stops the
        // run.
        if (key == QLatin1String("FIRSTNAMEPROPER")) {
            auto v = MacroText::properFirstName(p.text(QStringLiteral("FirstName")));
            if (!v)
                throw CommandFailure{};
            return v;
        }
        if (key == QLatin1String("LASTNAMEPROPER")) {
            auto v = MacroText::properLastName(p.text(QStringLiteral("LastName")));
            if (!v)
                throw CommandFailure{};
            return v;
        }
        if (key == QLatin1String("AGE"))
            return age();
        if (key == QLatin1String("USERNAME"))
            return host().userName();
        // DATE is the note's visit date, while TIME further down reads the clock at the moment of
        // the paste.
        if (key == QLatin1String("DATE"))
            return Dates::shortDate(host().defaultNoteDate());
        if (key == QLatin1String("DOB"))
            return Dates::shortDate(p.date(QStringLiteral("DateOfBirth")));
        if (key == QLatin1String("LASTNAME"))
            return p.text(QStringLiteral("LastName"));
        if (key == QLatin1String("FIRSTNAME"))
            return p.text(QStringLiteral("FirstName"));
        // ENTER and TAB return control characters, which are pasted like any other text and so
        // follow the bold setting.
        if (key == QLatin1String("ENTER"))
            return QStringLiteral("\n");
        if (key == QLatin1String("TAB"))
            return QStringLiteral("\t");
        if (key == QLatin1String("TIME"))
            return timeText(Clock::current().now().time());
        // nullopt lets dispatch go on to the SMOKER test and then report the command as
        // unrecognised.
        return std::nullopt;
    }

    MacroInterpreter& r;
};

// ---------------------------------------------------------------------------------------
// tProcessList: one top-level command.

class tProcessList : public MacroOps
{
public:
    // The command arrives with its opening brace but without the closing one. m_key drops the
    // brace, so "{List a,b" has the key "LIST A,B".
    tProcessList(MacroInterpreter& run, QString command, QStringView textAfter)
        : MacroOps(run), m_cmd(std::move(command)), m_after(textAfter)
    {
        m_key = upper(m_cmd.mid(1));
    }

    // CommandFailure and any std::exception only cut the current command short, and the scan goes
    // on with the next character. A stopped run skips the command entirely.
    void execute()
    {
        if (stopped())
            return;
        try {
            dispatch();
        } catch (const CommandFailure&) {
        } catch (const HostCallFailed&) {
            throw; // not the command's own failure: it ends the run
        } catch (const std::exception&) {
        }
    }

private:
    // A prefix test, so any text after an argument-less keyword is ignored. For example,
    // "{AllergiesX}" still pastes the allergies.
    bool is(QLatin1StringView prefix) const { return m_key.startsWith(prefix); }
    // keywordLength counts characters after the brace, including any trailing blank. For "{List
    // a,b", argAfter(5) gives "a,b".
    QString argAfter(qsizetype keywordLength) const { return m_cmd.mid(1 + keywordLength); }

    // Drops the host's result, so a failed paste in a plain command is neither reported nor
    // retried. Nothing is pasted once the run is stopped.
    void paste(const QString& text)
    {
        if (!stopped())
            doPaste(text);
    }

    void dispatch()
    {
        // ListR needs its slot digit directly after the keyword, so it is tested on its own before
        // "LIST " with its blank.
        if (is(QLatin1String("LISTR")))
            return listR();
        if (is(QLatin1String("LIST ")))
            return pickList(MacroText::splitListItems(argAfter(5)), -1);
        // When the sex does not match, an empty string is pasted, which doPaste treats as nothing.
        if (is(QLatin1String("IFMALE ")))
            return paste(sexWordTop() == QLatin1String("male") ? argAfter(7) : QString());
        if (is(QLatin1String("IFFEMALE ")))
            return paste(sexWordTop() == QLatin1String("female") ? argAfter(9) : QString());
        // The smoker flag comes from the history row. With no history row for the note's patient,
        // IfSmoker pastes nothing.
        if (is(QLatin1String("IFSMOKER "))) {
            const auto h = host().synchronizeData();
            return paste(h && h->flag(QStringLiteral("Smoker")) ? argAfter(9) : QString());
        }
        if (is(QLatin1String("FHX")))
            return familyHistory();
        if (is(QLatin1String("SHX")))
            return socialHistory();
        if (is(QLatin1String("PMHX")))
            return pastMedicalHistory();
        // PSHXHOSP and SSNUM both require a history row to exist, yet the text they paste comes
        // from the patient row.
        if (is(QLatin1String("PSHXHOSP"))) {
            if (host().synchronizeData())
                paste(host().patient().text(QStringLiteral("Diagnosies")));
            return;
        }
        if (is(QLatin1String("SSNUM"))) {
            if (host().synchronizeData())
                paste(host().patient().text(QStringLiteral("SSNum")));
            return;
        }
        if (is(QLatin1String("ALLERGIES"))) {
            if (const auto h = host().synchronizeData())
                paste(h->text(QStringLiteral("Allergies")));
            return;
        }
        // A size that toInt cannot read is ignored without a message and without counting an
        // error.
        if (is(QLatin1String("FONTSIZE "))) {
            bool ok = false;
            const int size = argAfter(9).toInt(&ok);
            if (ok)
                host().setFontSize(size);
            return;
        }
        if (is(QLatin1String("FONT ")))
            return host().setFontName(argAfter(5));
        // A printer argument that matches no printer is ignored silently, because the boolean
        // result is dropped.
        if (is(QLatin1String("CHNGPRINTER "))) {
            host().pickPrinter(argAfter(12));
            return;
        }
        if (is(QLatin1String("BOLDON"))) {
            session().boldOn = true;
            return;
        }
        if (is(QLatin1String("BOLDOFF"))) {
            session().boldOn = false;
            return;
        }
        if (is(QLatin1String("LISTCHRONICMEDS")))
            return chronicMeds();
        if (is(QLatin1String("INTERVAL")))
            return interval();
        if (is(QLatin1String("FUTURE")))
            return future();
        // HEADER is an exact match, tested before exactValue. It produces "Last, First  DOB:
        // <date>  Visit Date: <date>", with two blanks before each label.
        if (m_key == QLatin1String("HEADER")) {
            const MacroRow p = host().patient();
            return paste(p.text(QStringLiteral("LastName")) + QStringLiteral(", ") +
                         p.text(QStringLiteral("FirstName")) + QStringLiteral("  DOB: ") +
                         Dates::shortDate(p.date(QStringLiteral("DateOfBirth"))) +
                         QStringLiteral("  Visit Date: ") + Dates::shortDate(host().defaultNoteDate()));
        }
        if (const auto v = exactValue(m_key, false))
            return paste(*v);
        // A bare SMOKER command is accepted and produces nothing. Only "IfSmoker " with its blank
        // does any work.
        if (is(QLatin1String("SMOKER")))
            return;
        // Anything else is counted as an error, and three errors in one scan stop the run.
        unrecognized(m_cmd.left(8));
    }

    // ---- pick lists ----

    // Shows a list and applies the user's action. Returns when the action has been applied.
    void pickList(const QStringList& items, int slot)
    {
        // m_slot tells apply and rememberFromPaste which slot to record the choice into; -1 means
        // the list has no slot memory.
        m_slot = slot;
        PickRequest request;
        request.items = items;
        // The host sees the same items again, with repeated set, until apply accepts the action or
        // the run is stopped.
        while (!stopped()) {
            const PickAction action = host().pick(request);
            // An action answered after a stop was requested is discarded rather than applied.
            if (stopped())
                break;
            if (apply(action, items))
                break;
            request.repeated = true;
        }
        // The list is closed on every exit from the loop, including after a stop.
        host().closePickList();
    }

    // Drops indexes that are out of range or repeated, then sorts the rest. Pasting therefore
    // follows list order, not click order: selection {3, 1, 3, 9} over 4 items becomes {1, 3}.
    QList<int> validSelection(const QList<int>& selection, qsizetype count) const
    {
        QList<int> s;
        for (int i : selection)
            if (i >= 0 && i < count && !s.contains(i))
                s << i;
        std::sort(s.begin(), s.end());
        return s;
    }

    // False when the list stays open (nothing selected, or a field paste that failed).
    bool apply(const PickAction& action, const QStringList& items)
    {
        SlotMemory& mem = session().slots;
        const QList<int> sel = validSelection(action.selection, items.size());
        switch (action.kind) {
        // A double click picks one item. Its index becomes the slot's marker, and both the
        // selection and the clicked item are remembered in the slot.
        case PickAction::Kind::DoubleClick: {
            const int i = action.item;
            // Returning true closes the list with nothing pasted, and the scan continues after the
            // command.
            if (i < 0 || i >= items.size())
                return true; // a double click beside the items picks nothing
            m_pickedIndex = i;
            if (m_slot >= 0) {
                // The marker stores the picked index. listR later checks it against the size of
                // the slot's next list.
                mem.marker[m_slot] = int16_t(i);
                for (int s : sel)
                    mem.remember(m_slot, s, items.at(s));
                // The picked item is the choice, selected or not: Enter on an item that has the
                // focus frame but no highlight, or a double click after a Ctrl+click took it out
                // of the selection, must still be recalled by the slot's next list.
                mem.remember(m_slot, i, items.at(i));
            }
            // A failed paste in field mode returns false, which keeps the list open for another
            // try.
            return pasteFromList(items.at(i));
        }
        case PickAction::Kind::PasteInLine:
            return pasteInLine(sel, items);
        case PickAction::Kind::PastePerLine:
        // A feed goes after each selected item except the list's last item. With items a, b, c:
        // selecting 0 and 2 gives "a\nc", while selecting 0 and 1 gives "a\nb\n".
        case PickAction::Kind::PasteEveryOtherLine: {
            if (sel.isEmpty()) {
                host().message(MessageType::Information, Buttons::Ok, kNoSelection);
                return false;
            }
            const QString feed =
                action.kind == PickAction::Kind::PastePerLine ? QStringLiteral("\n") : QStringLiteral("\n\n");
            QString text;
            for (int i : sel) {
                text += items.at(i);
                if (i != items.size() - 1) // the list's last item, not the last selected one
                    text += feed;
                rememberFromPaste(i, items.at(i));
            }
            return pasteFromList(text);
        }
        // Skip and Close close the list with nothing pasted and let the run continue. Cancel
        // instead requests a stop, which ends the scan at its next check.
        case PickAction::Kind::Skip:
        case PickAction::Kind::Close:
            return true;
        case PickAction::Kind::Cancel:
            r.requestStop();
            return true;
        }
        // Reached only by a kind value outside the listed cases; the list is then closed.
        return true;
    }

    // Only positions below SlotMemory::Positions are remembered. The marker becomes FromPaste,
    // which listR recalls by position without checking the new list's size.
    void rememberFromPaste(int index, const QString& text)
    {
        if (m_slot >= 0 && index < SlotMemory::Positions) {
            session().slots.remember(m_slot, index, text);
            session().slots.marker[m_slot] = SlotMemory::FromPaste;
        }
    }

    // A single selection is treated like a pick, so m_pickedIndex is set. The marker set next is
    // replaced by FromPaste inside rememberFromPaste whenever the index is below
    // SlotMemory::Positions.
    bool pasteInLine(const QList<int>& sel, const QStringList& items)
    {
        if (sel.isEmpty()) {
            host().message(MessageType::Information, Buttons::Ok, kNoSelection);
            return false;
        }
        if (sel.size() == 1) {
            const int i = sel.first();
            m_pickedIndex = i;
            if (m_slot >= 0)
                session().slots.marker[m_slot] = int16_t(i);
            rememberFromPaste(i, items.at(i));
            return pasteFromList(items.at(i));
        }
        // With several items selected, m_pickedIndex keeps its earlier value. The items are joined
        // by MacroText::joinInLine, and each one is remembered in the slot.
        QStringList chosen;
        for (int i : sel) {
            chosen << items.at(i);
            rememberFromPaste(i, items.at(i));
        }
        return pasteFromList(MacroText::joinInLine(chosen));
    }

    // DoPaste from the dialog: a failed paste into the patient form's field keeps the list.
    bool pasteFromList(const QString& text)
    {
        // Outside field mode a failed paste still closes the list, with no message.
        if (doPaste(text))
            return true;
        if (host().fieldMode()) {
            warning(QStringLiteral("Unable to paste the diagnosies"));
            return false;
        }
        return true;
    }

    // In "{ListR3 a,b", 1-based position 7 is '3', and mid(8) skips the blank to give the items
    // "a,b".
    void listR()
    {
        const QChar slotChar = charAt(m_cmd, 7);
        if (!isDigit(slotChar)) {
            warning(QStringLiteral("Character following 'ListR' is not an integer between 0 and 9"));
            countError();
            return;
        }
        const int slot = slotChar.unicode() - u'0';
        const QStringList items = MacroText::splitListItems(m_cmd.mid(8));
        SlotMemory& mem = session().slots;
        // The marker decides what ListR does. Unset means the slot's first use, so the list is
        // shown. FromPaste means recall by position. An index m means recall only if the new list
        // has at least m+1 items; for example, marker 4 with a 3-item list warns and shows the
        // list instead.
        const int m = mem.marker[slot];
        if (m != SlotMemory::Unset && m != SlotMemory::FromPaste && items.size() < m + 1) {
            warning(QStringLiteral("Macro error. The original ListRn instance has more choices than this "
                                   "one. It will be treated as 'List' function"));
            return pickList(items, slot);
        }
        if (m == SlotMemory::Unset)
            return pickList(items, slot);
        // Recall by position: the new list's items where the slot remembers a choice.
        m_slot = slot;
        // Recall uses the new list's items at the remembered positions, not the remembered texts.
        // For example, remembered positions 0 and 2 in a 5-item list paste new items 0 and 2
        // joined in line; pasteInLine then records them again.
        QList<int> sel;
        for (int i = 0; i < std::min<qsizetype>(items.size(), SlotMemory::Positions); ++i)
            if (!mem.texts[slot][i].isEmpty())
                sel << i;
        if (!sel.isEmpty()) // nothing to recall: no list is open to keep, so nothing is pasted
            pasteInLine(sel, items);
    }

    // ---- history phrases ----

    void familyHistory()
    {
        // A non-empty FHx is pasted as stored. An empty one leads to the lead-in phrase and a
        // list, and with no history row nothing is pasted.
        const auto h = host().synchronizeData();
        if (!h)
            return;
        const QString fhx = h->text(QStringLiteral("FHx"));
        if (!fhx.isEmpty())
            return paste(fhx);
        // The lead-in is pasted before the list is shown, so it stays in the note even if the user
        // skips or cancels.
        paste(QStringLiteral("Is remarkable for "));
        pickList({QStringLiteral("no significant hereditary diseases."), QStringLiteral("a brother with"),
                  QStringLiteral("a sister with"), QStringLiteral("father with"),
                  QStringLiteral("mother with"), QStringLiteral("paternal grandfather with"),
                  QStringLiteral("paternal grandmother with"), QStringLiteral("maternal grandfather with"),
                  QStringLiteral("maternal grandmother with")},
                 -1);
    }

    void socialHistory()
    {
        const auto h = host().synchronizeData();
        if (!h)
            return;
        const QString shx = h->text(QStringLiteral("SHx"));
        if (!shx.isEmpty())
            return paste(shx);
        // Two lists are shown in turn. The stop check between them means that Cancel on the
        // tobacco list also skips the pronoun and the alcohol list.
        paste(QStringLiteral("The patient "));
        pickList(
            {QStringLiteral("smokes. "), QStringLiteral("chews. "), QStringLiteral("denies tobacco use. ")},
            -1);
        if (stopped())
            return;
        // The pronoun uses the top-level sex rule, so an unknown or empty Sex gives "She ".
        paste(sexWordTop() == QLatin1String("male") ? QStringLiteral("He ") : QStringLiteral("She "));
        pickList({QStringLiteral("uses alcohol in moderation."), QStringLiteral("Uses alcohol heavily."),
                  QStringLiteral("admits to past problems with alcohol."),
                  QStringLiteral("denies alcohol or drugs, ")},
                 -1);
    }

    void pastMedicalHistory()
    {
        const auto h = host().synchronizeData();
        if (!h)
            return;
        const QString pmhx = h->text(QStringLiteral("PMHx"));
        // In field mode a stored PMHx is not pasted; the problem list is shown instead.
        if (!pmhx.isEmpty() && !host().fieldMode())
            return paste(pmhx);
        static const QStringList problems = {QStringLiteral("no significant chronic health problems."),
                                             QStringLiteral("ADHD"),
                                             QStringLiteral("alcoholic"),
                                             QStringLiteral("allergic rhinitis"),
                                             QStringLiteral("anxiety"),
                                             QStringLiteral("asthma"),
                                             QStringLiteral("bipolar disorder"),
                                             QStringLiteral("cancer of the"),
                                             QStringLiteral("colon cancer"),
                                             QStringLiteral("colon polyps"),
                                             QStringLiteral("COPD"),
                                             QStringLiteral("coronary artery disease"),
                                             QStringLiteral("Crohn's Disease"),
                                             QStringLiteral("CVA"),
                                             QStringLiteral("dementia"),
                                             QStringLiteral("depression"),
                                             QStringLiteral("drug abuse"),
                                             QStringLiteral("drug seeking behavior"),
                                             QStringLiteral("type I DM"),
                                             QStringLiteral("type II DM"),
                                             QStringLiteral("DJD"),
                                             QStringLiteral("fibromyalgia"),
                                             QStringLiteral("GERD"),
                                             QStringLiteral("glaucoma"),
                                             QStringLiteral("gout"),
                                             QStringLiteral("hypertension"),
                                             QStringLiteral("hyperthyroidism"),
                                             QStringLiteral("hypothroidism"),
                                             QStringLiteral("irritable bowl syndrome"),
                                             QStringLiteral("lipid disorder"),
                                             QStringLiteral("migraines"),
                                             QStringLiteral("obesity"),
                                             QStringLiteral("osteoporosis"),
                                             QStringLiteral("peptic ulcer disease"),
                                             QStringLiteral("prostate cancer"),
                                             QStringLiteral("rheumatic fever"),
                                             QStringLiteral("rheumatoid arthritis"),
                                             QStringLiteral("seizure disorder"),
                                             QStringLiteral("sleep apnea"),
                                             QStringLiteral("ulcerative colitis")};
        pickList(problems, -1);
    }

    // Splits MedList into list items. Only a carriage return ends a line, and line feeds are
    // dropped. For example, "A\r\nB\r\n" gives the items A and B, with no empty third item.
    void chronicMeds()
    {
        const auto h = host().synchronizeData();
        if (!h)
            return;
        const QString meds = h->text(QStringLiteral("MedList"));
        if (meds.isEmpty())
            return;
        QStringList lines;
        QString current;
        for (qsizetype i = 0; i < meds.size(); ++i) {
            const QChar c = meds.at(i);
            const bool lineEnd = c == QLatin1Char('\r') || c == QLatin1Char('\n');
            if (i == meds.size() - 1) {
                // A final line break does not start one more, empty line.
                if (!lineEnd)
                    current += c;
                if (!(lineEnd && current.isEmpty()))
                    lines << current;
            } else if (c == QLatin1Char('\r')) {
                lines << current;
                current.clear();
            } else if (c != QLatin1Char('\n')) {
                current += c;
            }
        }
        pickList(lines, -1);
    }

    // ---- interval wording ----

    static QStringList numbered(QStringList items, const QString& prefix, int from = 1)
    {
        for (int n = from; n <= 12; ++n)
            items << prefix + QString::number(n);
        return items;
    }

    // The wording list is chosen from the note text before the cursor. The tests run in the order
    // written and the first match wins; each size check keeps a test from running on text too
    // short for its window.
    void interval()
    {
        using MacroText::occursInLast;
        const QString t = host().textBeforeCursor();
        const qsizetype p = t.size();
        QStringList items;
        if (p > 3 && occursInLast(t, QStringLiteral("a"), 4)) {
            items = numbered({QStringLiteral("few hour"), QStringLiteral("few day"), QStringLiteral("week"),
                              QStringLiteral("few week"), QStringLiteral("month"),
                              QStringLiteral("few month"), QStringLiteral("few year")},
                             QString());
        } else if (p >= 7 && (occursInLast(t, QStringLiteral("last"), 5) ||
                              occursInLast(t, QStringLiteral("every"), 6))) {
            items = numbered({QStringLiteral("few hours"), QStringLiteral("few days"), QStringLiteral("week"),
                              QStringLiteral("few weeks"), QStringLiteral("month"),
                              QStringLiteral("few months"), QStringLiteral("few years")},
                             QString());
        } else if (p > 6 && occursInLast(t, QStringLiteral("with"), 7)) {
            items =
                numbered({QStringLiteral("a few hour"), QStringLiteral("a few day"), QStringLiteral("a week"),
                          QStringLiteral("a few week"), QStringLiteral("a month"),
                          QStringLiteral("a few month"), QStringLiteral("a few year")},
                         QStringLiteral("a "));
        } else if (p > 6 && (occursInLast(t, QStringLiteral(" for "), 5, true) ||
                             occursInLast(t, QStringLiteral("since"), 7))) {
            items = numbered({QStringLiteral("a few hours"), QStringLiteral("a few days"),
                              QStringLiteral("about a week"), QStringLiteral("a few weeks"),
                              QStringLiteral("a few months"), QStringLiteral("about a year"),
                              QStringLiteral("a few years"), QStringLiteral("many")},
                             QString());
        } else {
            // Looks at the macro text after the closing brace. If it begins with " ago" in any
            // case, the numbers carry no "a " prefix. Either way they start at 2, after the fixed
            // "a" entry.
            const bool ago = m_after.left(4).compare(QLatin1String(" AGO"), Qt::CaseInsensitive) == 0;
            items = numbered({QStringLiteral("a few hours"), QStringLiteral("a few days"),
                              QStringLiteral("about a week"), QStringLiteral("a few weeks"),
                              QStringLiteral("a few months"), QStringLiteral("about a year"),
                              QStringLiteral("a few years"), QStringLiteral("many"), QStringLiteral("a")},
                             ago ? QString() : QStringLiteral("a "), 2);
        }
        withUnits(items);
    }

    // Works like interval, but with follow-up wording. The bare numbers get the "in " prefix only
    // in the final branch.
    void future()
    {
        using MacroText::occursInLast;
        const QString t = host().textBeforeCursor();
        const qsizetype p = t.size();
        QStringList items;
        if (p > 6 && occursInLast(t, QStringLiteral(" for a "), 7, true)) {
            items = numbered({QStringLiteral("1 day"), QStringLiteral("1 week"), QStringLiteral("1 month"),
                              QStringLiteral("3 month"), QStringLiteral("4 month"), QStringLiteral("6 month"),
                              QStringLiteral("1 year")},
                             QString());
        } else if (p > 2 && occursInLast(t, QStringLiteral("a"), 3)) {
            items = numbered({QStringLiteral("few days"), QStringLiteral("week"), QStringLiteral("few weeks"),
                              QStringLiteral("month"), QStringLiteral("few months"), QStringLiteral("year"),
                              QStringLiteral("few years")},
                             QString());
        } else if (p >= 7 &&
                   (occursInLast(t, QStringLiteral("in"), 4) || occursInLast(t, QStringLiteral("by"), 4) ||
                    occursInLast(t, QStringLiteral("within"), 8) ||
                    occursInLast(t, QStringLiteral("for"), 5))) {
            items =
                numbered({QStringLiteral("a few days"), QStringLiteral("1 week"),
                          QStringLiteral("a few weeks"), QStringLiteral("1 month"),
                          QStringLiteral("3 months"), QStringLiteral("6 months"), QStringLiteral("1 year")},
                         QString());
        } else {
            items = numbered({QStringLiteral("as needed"), QStringLiteral("in 1 week"),
                              QStringLiteral("in 1 month"), QStringLiteral("in 3 months"),
                              QStringLiteral("in 6 months"), QStringLiteral("in 1 year"),
                              QStringLiteral("when able")},
                             QStringLiteral("in "));
        }
        withUnits(items);
    }

    // The units list follows only when the first choice's index is 7 or more: the numbers and, in
    // some lists, "many" or "a". It also follows when no single item was picked, because
    // m_pickedIndex then keeps its starting value 999. For example, picking "3" at index 9 opens
    // the units list.
    void withUnits(const QStringList& items)
    {
        pickList(items, -1);
        if (m_pickedIndex < 7 || stopped())
            return;
        pickList({QStringLiteral(" hour"), QStringLiteral(" hours"), QStringLiteral(" day"),
                  QStringLiteral(" days"), QStringLiteral(" week"), QStringLiteral(" weeks"),
                  QStringLiteral(" month"), QStringLiteral(" months"), QStringLiteral(" year"),
                  QStringLiteral(" years")},
                 -1);
    }

    QString m_cmd;   // "{" and the command text
    QString m_key;   // the command text upper-cased
    // The view points into the text being scanned. This is valid because the runner is a temporary
    // that lives only inside dispatchTop.
    QStringView m_after; // the macro text after the closing brace (a view: no copy per command)
    int m_slot = -1;
    // 999 means no single item has been picked yet. It is at least 7, so withUnits treats it as a
    // number choice and offers the units.
    int m_pickedIndex = 999;
};

// ---------------------------------------------------------------------------------------
// tProcessNested: one command nested in a list; its value joins the list being collected.

class tProcessNested : public MacroOps
{
public:
    using MacroOps::MacroOps;

    // Appends the value to `commandText`. A failure ends the run.
    void execute(const QString& nested, QString& commandText)
    {
        // Unlike a top-level command, any failure here except HostCallFailed requests a stop of
        // the whole run.
        if (stopped())
            return;
        try {
            run(nested, commandText);
        } catch (const HostCallFailed&) {
            throw;
        } catch (...) {
            r.requestStop();
        }
    }

private:
    void run(const QString& nested, QString& commandText)
    {
        // The sex word is computed on every call, so each nested command reads the patient row at
        // least once.
        const QString key = upper(nested);
        const QString sex = sexWordNested();
        const auto after = [&nested](qsizetype n) { return nested.mid(n); };
        // A conditional that does not hold falls through the checks below and is finally caught by
        // the silent list, so nothing is appended.
        if (startsWithCI(nested, QLatin1String("IfMale ")) && sex == QLatin1String("male"))
            return void(commandText += after(7));
        if (startsWithCI(nested, QLatin1String("IfFemale ")) && sex == QLatin1String("female"))
            return void(commandText += after(9));
        if (startsWithCI(nested, QLatin1String("IfSmoker "))) {
            const auto h = host().synchronizeData();
            if (h && h->flag(QStringLiteral("Smoker")))
                return void(commandText += after(9));
        }
        // In a nested command the stored history text is appended even when it is empty; no pick
        // list is shown as it is at top level.
        static const std::pair<QLatin1StringView, QLatin1StringView> historyFields[] = {
            {QLatin1String("FHX"), QLatin1String("FHx")},
            {QLatin1String("SHX"), QLatin1String("SHx")},
            {QLatin1String("PMHX"), QLatin1String("PMHx")}};
        for (const auto& [prefix, field] : historyFields) {
            if (key.startsWith(prefix)) {
                if (const auto h = host().synchronizeData())
                    return void(commandText += h->text(QString(field)));
            }
        }
        // The SSNUM prefix selects the SSNum field, and PSHXHOSP selects Diagnosies, both read
        // from the patient row.
        if (key.startsWith(QLatin1String("PSHXHOSP")) || key.startsWith(QLatin1String("SSNUM"))) {
            if (host().synchronizeData())
                return void(commandText += host().patient().text(key.startsWith(QLatin1String("SSNUM"))
                                                                     ? QStringLiteral("SSNum")
                                                                     : QStringLiteral("Diagnosies")));
        }
        if (key.startsWith(QLatin1String("ALLERGIES"))) {
            if (const auto h = host().synchronizeData())
                return void(commandText += h->text(QStringLiteral("Allergies")));
        }
        // value_or only satisfies the optional type, since exactValue answers every key in this
        // table. A failing proper-case name throws instead and stops the run.
        static const char* const exact[] = {
            "FIRSTNAMEPROPER", "FIRSTNAME",      "ENTER",    "DATE", "TIME", "TAB", "DOB", "AGE",
            "LASTNAME",        "LASTNAMEPROPER", "USERNAME", "SEX"};
        for (const char* k : exact) {
            if (key == QLatin1String(k)) {
                commandText += exactValue(key, true).value_or(QString());
                return;
            }
        }
        // Recognised keywords whose condition failed or that found no history row append nothing
        // and count no error.
        static const char* const silent[] = {"IFMALE ",  "IFFEMALE ", "FHX",    "SHX",       "PMHX",
                                             "PSHXHOSP", "SSNUM",     "SMOKER", "IFSMOKER ", "ALLERGIES"};
        for (const char* k : silent)
            if (key.startsWith(QLatin1String(k)))
                return;
        // Unrecognised nested commands count toward the three-error stop, just as top-level ones
        // do.
        unrecognized(nested.left(8));
    }
};

// ---------------------------------------------------------------------------------------
// tParseMacro: one scan of a text. Returns the text to continue with after a splice or a
// recovered failure; nullopt when the run has ended.

class tParseMacro : public MacroOps
{
public:
    using MacroOps::MacroOps;

    std::optional<QString> scan(const QString& text);

private:
    // Plain gathers text to paste and Command gathers a command. Dispatched lasts from a top-level
    // dispatch until the next character, which turns it back to Plain. IfAge and IfListR last
    // until the conditional's braces balance.
    enum class State { Plain, Command, Dispatched, IfListR, IfAge };

    // Result of evaluating a conditional: the text to splice, if any.
    std::optional<QString> evaluateIfAge();
    std::optional<QString> evaluateIfListR();
    std::optional<QString> takeConditionalText(const QString& afterBlank);
    std::optional<QString> splice(const QString& conditionalText, const QString& text, qsizetype p);
    void dispatchTop(const QString& text, qsizetype p);
    void dispatchNested();
    // The pending text is cleared before the paste, so a failed paste is never repeated. The
    // RunFailure it throws is handled by scan's catch block.
    void pastePending()
    {
        const QString t = m_pending;
        m_pending.clear();
        if (!doPaste(t))
            throw RunFailure{};
    }
    // Only the first 30 characters of the collected command are quoted, so a long list does not
    // flood the message.
    QString missingBrace() const
    {
        return QStringLiteral("The macro terminated as it is missing a \"}\" to close \"") +
               m_commandText.left(30) + QStringLiteral("\" function.");
    }

    State m_state = State::Plain;
    QString m_commandText;
    QString m_nestedText;
    QString m_pending;
    // Counts every brace seen in this scan's text, not just those inside commands. A conditional
    // closes at the '}' that brings it back to 0.
    int m_braceDepth = 0;
    // Counts braces opened inside the current command. At level 1 characters go to m_nestedText;
    // deeper levels are dropped.
    int m_nestingLevel = 0;
    // Set only while splice pastes the pending text, so a failure there gets its own message and
    // resume point.
    bool m_inSplice = false;
};

// A body that contains a brace still holds commands, so it is returned to be spliced and
// rescanned. A plain body is added to the pending text, and scanning continues after the
// conditional.
std::optional<QString> tParseMacro::takeConditionalText(const QString& afterBlank)
{
    if (afterBlank.contains(QLatin1Char('{')))
        return afterBlank;
    m_pending += afterBlank;
    return std::nullopt;
}

// In "{IfAge>17 Adult", 1-based position 7 is '>' and position 8 is the first digit. The number is
// mid(7, blank-7), which is "17", and the body is "Adult".
std::optional<QString> tParseMacro::evaluateIfAge()
{
    const QString& c = m_commandText;
    if (!isDigit(charAt(c, 8)))
        displayDialog(
            QStringLiteral("An integer between 0 and 9 must follow \"IfAge\" and a logical operator."));
    const QChar op = charAt(c, 7);
    const bool goodOp = isOperator(op);
    // The digit and operator messages do not stop parsing. A missing blank or an unreadable number
    // throws RunFailure, while a bad operator only drops the body.
    if (!goodOp)
        displayDialog(QStringLiteral("A logical operator =, ~, <, or > must follow \"IfAge\"."));
    const qsizetype blank = c.indexOf(QLatin1Char(' '), 7);
    if (blank < 0)
        throw RunFailure{};
    bool ok = false;
    const int n = c.mid(7, blank - 7).toInt(&ok);
    if (!ok)
        throw RunFailure{};
    if (!goodOp)
        return std::nullopt;
    // Age in whole years at the note's visit date, compared with the number.
    const int a = ageInYears(host().patient().date(QStringLiteral("DateOfBirth")), host().defaultNoteDate());
    const bool holds = (op == QLatin1Char('=') && a == n) || (op == QLatin1Char('<') && a < n) ||
                       (op == QLatin1Char('>') && a > n) || (op == QLatin1Char('~') && a != n);
    if (!holds)
        return std::nullopt;
    return takeConditionalText(c.mid(blank + 1));
}

// In "{IfListR2=3 text", 1-based position 9 is the slot '2', position 10 is the operator, and the
// value "3" runs from 0-based index 10 up to the blank.
std::optional<QString> tParseMacro::evaluateIfListR()
{
    const QString& c = m_commandText;
    const QChar slotChar = charAt(c, 9);
    if (!isDigit(slotChar))
        displayDialog(QStringLiteral("An integer between 0 and 9 must follow \"IfListR\"."));
    const QChar op = charAt(c, 10);
    const bool goodOp = isOperator(op);
    if (!goodOp)
        displayDialog(QStringLiteral("A logical operator =, ~, <, or > must follow \"IfListRn\"."));
    const qsizetype blank = c.indexOf(QLatin1Char(' '), 10);
    const QString value = c.mid(10, blank < 0 ? -1 : blank - 10);
    // The locale's decimal point passes this character test. A value such as 1.5 then fails toInt
    // below and ends the scan with RunFailure.
    const QChar decimal = QLocale().decimalPoint().at(0);
    const bool numeric = !value.isEmpty() && std::all_of(value.begin(), value.end(), [decimal](QChar ch) {
        return isDigit(ch) || ch == QLatin1Char('+') || ch == QLatin1Char('-') || ch == decimal;
    });
    // A value in single quotes compares remembered texts. Any other non-numeric value only shows a
    // message and is then treated as text.
    if (!numeric &&
        !(value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))))
        displayDialog(QStringLiteral("Illegal Value follwing \"IfListRn\"."));
    // The slot and blank checks come after all the messages, so the user sees every problem before
    // the scan fails.
    if (!isDigit(slotChar))
        throw RunFailure{};
    if (blank < 0)
        throw RunFailure{};
    const int slot = slotChar.unicode() - u'0';
    const SlotMemory& mem = session().slots;
    // Positions that hold a remembered text, numbered from 1 so they match the number written in
    // the macro.
    QList<int> chosen; // 1-based positions
    for (int i = 0; i < SlotMemory::Positions; ++i)
        if (!mem.texts[slot][i].isEmpty())
            chosen << i + 1;
    bool holds = false;
    if (numeric) {
        bool ok = false;
        const int n = value.toInt(&ok);
        // Numbers outside 0 to 255 end the scan with RunFailure rather than being compared.
        if (!ok || n < 0 || n > 255)
            throw RunFailure{};
        // An empty slot makes every operator false, including '~'.
        if (goodOp && !chosen.isEmpty()) {
            // '<' and '>' hold when any remembered position lies on that side of n. For example,
            // with chosen {1, 4} and n = 3: '<' and '>' both hold, '=' fails and '~' holds.
            const bool any = std::any_of(chosen.begin(), chosen.end(),
                                         [&](int pos) { return op == QLatin1Char('>') ? pos > n : pos < n; });
            if (op == QLatin1Char('='))
                holds = chosen.contains(n);
            else if (op == QLatin1Char('~'))
                holds = !chosen.contains(n);
            else
                holds = any;
        }
    } else if (goodOp && !chosen.isEmpty()) {
        // Strips the quotes and compares case-insensitively against each remembered text. With a
        // quoted value, '<' and '>' never hold.
        const QString wanted = value.mid(1, value.size() - 2);
        bool equal = false;
        for (int pos : chosen)
            if (mem.texts[slot][pos - 1].compare(wanted, Qt::CaseInsensitive) == 0)
                equal = true;
        holds = (op == QLatin1Char('=') && equal) || (op == QLatin1Char('~') && !equal);
    }
    if (!holds)
        return std::nullopt;
    return takeConditionalText(c.mid(blank + 1));
}

// Pastes the text gathered before the conditional, then returns the body followed by the rest of
// the text. run rescans that with a fresh scanner. For example, "Hi {IfAge>5 {Age}} ok" at age 7
// pastes "Hi " and rescans "{Age} ok".
std::optional<QString> tParseMacro::splice(const QString& conditionalText, const QString& text, qsizetype p)
{
    m_inSplice = true;
    pastePending();
    m_inSplice = false;
    return conditionalText + text.mid(p + 1);
}

// Pending plain text is pasted before the command runs, so the output keeps the order of the
// macro.
void tParseMacro::dispatchTop(const QString& text, qsizetype p)
{
    if (!m_pending.isEmpty() && !stopped())
        pastePending();
    m_pending.clear();
    // With no collected command text there is nothing to run; only the pending text has been
    // handled.
    if (m_commandText.isEmpty())
        return;
    const QString command = m_commandText;
    m_state = State::Dispatched;
    m_commandText.clear();
    // The runner is handed the text after the closing brace, which interval uses to look ahead for
    // " ago".
    tProcessList(r, command, QStringView(text).mid(p + 1)).execute();
}

// The nested command's value is appended to the outer command text, so it becomes part of the list
// items. For example, "{List a,{FirstName} b}" reaches dispatch as "{List a,Jane b".
void tParseMacro::dispatchNested()
{
    const QString key = upper(m_nestedText);
    // A list nested in a list only shows a message and is dropped; no error is counted.
    if (key.startsWith(QLatin1String("LIST ")) || key.startsWith(QLatin1String("LISTR")) ||
        key.startsWith(QLatin1String("LISTCHRONICMEDS")) || key.startsWith(QLatin1String("INTERVAL"))) {
        displayDialog(QStringLiteral("A List within a list may not be used."));
        m_nestedText.clear();
    }
    // The keyword alone: the list text collected so far may be long.
    const QString outer = upper(m_commandText.mid(1, 5));
    if (!outer.startsWith(QLatin1String("LIST ")) && !outer.startsWith(QLatin1String("LISTR"))) {
        displayDialog(QStringLiteral("A Nested function may only be used inside a 'List' function"));
        m_nestedText.clear();
    }
    if (!m_nestedText.isEmpty())
        tProcessNested(r).execute(m_nestedText, m_commandText);
    m_nestedText.clear();
}

std::optional<QString> tParseMacro::scan(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype p = 0;
    for (; p < n; ++p) {
        if (stopped())
            break;
        // Cleared for every character, so only a failure inside splice is reported as a splice
        // failure.
        m_inSplice = false;
        try {
            const QChar c = text.at(p);
            if (m_state == State::Dispatched)
                m_state = State::Plain;
            // The depth is updated before the conditional tests, so a conditional's own closing
            // brace already reads as depth 0.
            if (c == QLatin1Char('}'))
                --m_braceDepth;
            else if (c == QLatin1Char('{'))
                ++m_braceDepth;

            // Conditionals: recognised by their keyword, closed when the braces balance.
            bool consumed = false;
            for (const State cond : {State::IfAge, State::IfListR}) {
                const auto keyword =
                    cond == State::IfAge ? QLatin1String("{IFAGE") : QLatin1String("{IFLISTR");
                // The keyword is recognised at the character after it, when the command holds
                // exactly "{IfAge" or "{IfListR" in any case. From then on the state stays on the
                // conditional.
                if (m_commandText.size() == keyword.size() && upper(m_commandText) == keyword)
                    m_state = cond;
                if (m_state != cond)
                    continue;
                // The last character was reached with a brace still open. Setting p to n ends the
                // loop, and the pending text is pasted after it.
                if (p == n - 1 && m_braceDepth > 0) {
                    displayDialog(missingBrace());
                    p = n; // leave the loop; the pending text is still pasted
                    consumed = true;
                    break;
                }
                if (m_braceDepth == 0 && c == QLatin1Char('}')) {
                    const auto spliced = cond == State::IfAge ? evaluateIfAge() : evaluateIfListR();
                    if (spliced)
                        return splice(*spliced, text, p);
                    // A false condition drops the whole conditional, and scanning continues after
                    // its closing brace.
                    m_commandText.clear();
                    m_state = State::Plain;
                    consumed = true;
                    break;
                }
            }
            if (consumed)
                continue;

            // A '{' inside a command only raises the nesting level and is not collected. A second
            // level shows the message, and its text is skipped.
            if (c == QLatin1Char('{')) {
                if (m_state == State::Command) {
                    ++m_nestingLevel;
                    if (m_nestingLevel > 1)
                        displayDialog(QStringLiteral("Nesting is only supported one level deep."));
                    continue;
                }
                if (m_state == State::Plain)
                    m_state = State::Command;
            }
            // A '}' inside a command closes a nested command, closes the top-level command, or
            // steps back out of deeper nesting.
            if (m_state == State::Command && c == QLatin1Char('}')) {
                if (m_nestingLevel == 1) {
                    m_nestingLevel = 0;
                    dispatchNested();
                    continue;
                }
                if (m_nestingLevel == 0) {
                    dispatchTop(text, p);
                    continue;
                }
                --m_nestingLevel;
                continue;
            }
            if (m_nestingLevel == 1) {
                m_nestedText += c;
                continue;
            }
            if (m_nestingLevel > 0)
                continue;
            // In Dispatched state the character is neither pasted nor collected.
            if (m_state == State::Plain)
                m_pending += c;
            else if (m_state != State::Dispatched)
                m_commandText += c;
        } catch (const RunFailure&) {
            // Shows a message and stops if a stop is already requested. Otherwise the pending text
            // is pasted once, and a fresh scan resumes after the failing character, or inside the
            // conditional when the failure happened during a splice.
            displayDialog(m_inSplice
                              ? QStringLiteral("The macro halted in IfListR containing a nested function")
                              : QStringLiteral("The macro was interrupted due to an exception"));
            if (stopped())
                return std::nullopt;
            // The text pasted so far stays; a failed paste of it is not retried.
            QString pending = m_pending;
            m_pending.clear();
            doPaste(pending);
            // A failure at the last character leaves nothing to resume, so the run ends.
            if (p >= n - 1)
                return std::nullopt;
            if (m_inSplice) {
                // Resume inside the conditional, after its opening brace, so that a failing
                // conditional cannot restart itself forever.
                qsizetype start = p;
                // If neither keyword is found, start reaches 0 and the rescan begins at the text's
                // second character.
                while (start > 0 &&
                       !QStringView(text).mid(start).startsWith(QLatin1String("{IFLISTR"),
                                                                Qt::CaseInsensitive) &&
                       !QStringView(text).mid(start).startsWith(QLatin1String("{IFAGE"), Qt::CaseInsensitive))
                    --start;
                return text.mid(start + 1);
            }
            return text.mid(p + 1);
        }
    }
    // Pastes the trailing plain text at the end of a scan. A failure of this last paste is
    // ignored.
    if (!stopped()) {
        const QString pending = m_pending;
        m_pending.clear();
        doPaste(pending);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------

MacroInterpreter::MacroInterpreter(MacroHost& host, MacroSession& session) : m_host(host), m_session(session)
{
}

// Incomplete means sex, first name or last name is empty, or the date of birth equals
// Dates::epoch().
static bool patientIncomplete(const MacroRow& p)
{
    return p.text(QStringLiteral("Sex")).isEmpty() || p.text(QStringLiteral("FirstName")).isEmpty() ||
           p.text(QStringLiteral("LastName")).isEmpty() ||
           p.date(QStringLiteral("DateOfBirth")) == Dates::epoch();
}

// Why a macro text cannot be run at all, or nothing. Without these bounds the text would
// choose what a run costs: every restart copies and rescans what is left of it.
static QString refusal(const QString& text)
{
    // The length is checked before the nesting, and a text refused here is never scanned.
    if (text.size() > MacroInterpreter::kMaxLength)
        return QStringLiteral(
                   "The macro is too long to run: it has %1 characters, and a macro may have at most %2.")
            .arg(text.size())
            .arg(MacroInterpreter::kMaxLength);
    // The deepest nesting that any scan of the text, or of a part spliced from it, can reach.
    int depth = 0;
    // Closing braces without a match never take the depth below zero. For example, "}}{{" reaches
    // depth 2, while "{}{}" reaches depth 1.
    int deepest = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('{'))
            deepest = std::max(deepest, ++depth);
        else if (c == QLatin1Char('}') && depth > 0)
            --depth;
    }
    if (deepest > MacroInterpreter::kMaxBraceDepth)
        return QStringLiteral("The macro cannot be run: its braces are nested more than %1 deep.")
            .arg(MacroInterpreter::kMaxBraceDepth);
    // An empty string means the text may be run.
    return {};
}

void MacroInterpreter::run(const QString& macroText)
{
    // The slot memory is cleared once per run, not per restart, so ListR and IfListR see choices
    // made before a splice.
    m_session.slots.clear();
    std::optional<QString> text = macroText;
    if (const QString why = refusal(macroText); !why.isEmpty()) {
        m_host.message(MessageType::Error, Buttons::Ok, why);
        text.reset();
    }
    // Allows the first scan plus kMaxRestarts restarts. A scan that returns nullopt, or a stop,
    // ends the loop.
    for (int scans = 0; text && !m_stop.load(); ++scans) {
        if (scans > kMaxRestarts) {
            m_host.message(
                MessageType::Error, Buttons::Ok,
                QStringLiteral("The macro was stopped: its conditionals and errors restarted it more "
                               "than %1 times.")
                    .arg(kMaxRestarts));
            break;
        }
        // tRunRemainder: each restart is a new scanner that keeps the slot memory.
        m_errorCount = 0;
        // Asked before every scan, restarts included. Yes ends the run so the user can complete
        // the patient data, while No goes on with the scan.
        if (patientIncomplete(m_host.patient()) &&
            m_host.message(
                MessageType::Warning, Buttons::YesNo,
                QStringLiteral("The patient data is incomplete. Do you want to enter a first name, "
                               "last name, sex and date of birth before \r\nproceding.")) == Answer::Yes)
            break;
        text = tParseMacro(*this).scan(*text);
    }
    // The run is marked stopped once it ends, however it ended.
    m_stop.store(true);
}
