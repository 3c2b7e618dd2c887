/*
 * Carries out the note commands Save, Save As, Open, open-from-recent-list and new-tab-then-open
 * for the active tab of NoteTabs. Each command refuses while a macro runs, checks that a tab
 * exists, and synchronises the active tab. It then passes the file work to NoteFileIO and shows
 * errors through the Prompter. Only after a successful write or load does it record the tab's
 * file, clear the modified flag and refresh the captions. When an opened note's file name carries
 * a visit date that is not the default note date, it can update the date and age phrase in the
 * note and save it under a renamed file.
 */
#include "notes/note_files.h"

#include "app/workspace.h"
#include "macro/dry_run.h"
#include "macro/macro_commands.h"
#include "macro/table_rows.h"
#include "notes/note_file_io.h"
#include "notes/note_names.h"
#include "notes/note_tab_rules.h"
#include "notes/note_tabs.h"
#include "notes/old_note_refresh.h"
#include "platform/dates.h"
#include "platform/document_converter.h"
#include "platform/errors.h"
#include "platform/note_editor.h"
#include "platform/prompter.h"
#include "store/data_module.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>

namespace {
const QString NoTabHint = QStringLiteral("Choose a patient & Dx then click \"New\"");
const QString Untitled = QStringLiteral("Untitled");
const QString SaveFilter =
    QStringLiteral("Rich Text Encrypt (*.RTE);;Rich Text Format (*.RTF);;All files (*.*)");

// An inactive or empty patient table gives a Patient with empty names and no birth date. The birth
// date is stored as a day count and converted through Dates.
NoteNames::Patient registerPatient(Table& patients)
{
    NoteNames::Patient p;
    if (!patients.isActive() || patients.isEmpty())
        return p;
    p.lastName = patients.text(QStringLiteral("LastName"));
    p.firstName = patients.text(QStringLiteral("FirstName"));
    const QVariant born = patients.value(QStringLiteral("DateOfBirth"));
    if (!born.isNull())
        p.dateOfBirth = Dates::dateFromDayCount(born.toDouble());
    return p;
}

// The extensions Save Note writes as they are; a note read through a converter (".docx",
// ".html", ...) is saved under a note name instead of overwriting its source with rich text.
bool isNoteExtension(const QString& file)
{
    // For example, "a.RTE2" becomes "rte2", which starts with "rte" and counts, while "a.docx"
    // does not count, so FileSave turns that file into Save As.
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix.startsWith(QLatin1String("rte")) || suffix == QLatin1String("rtf")
        || suffix == QLatin1String("txt");
}

void previewNote(const QString& path, QTextDocument* document)
{
    NoteFileIO::loadPreview(path, document);
}
} // namespace

NoteFiles::NoteFiles(Workspace& workspace, TDataModule1& dm, NoteTabs& tabs, MacroCommands* macros,
                     QObject* parent)
    : QObject(parent), m_ws(workspace), m_dm(dm), m_tabs(tabs), m_macros(macros)
{
    // The tabs' own save path (such as their save question) comes back through FileSave, so the
    // same checks apply.
    m_tabs.setSaveHandler([this] { return FileSave(); });
}

NoteEditor* NoteFiles::activeEditor() const
{
    return m_tabs.editorAt(m_tabs.activeIndex());
}

bool NoteFiles::noTab(bool information)
{
    // There is a tab when it has an editor. Otherwise the caller chooses between the information
    // and the warning, the hint is shown, and true means there is nothing to act on.
    if (m_tabs.count() > 0 && activeEditor())
        return false;
    if (information)
        Prompter::current().information(QStringLiteral("You must first click on 'New' to select your patient."));
    else
        Prompter::current().warning(QStringLiteral("There is nothing to save."));
    m_ws.showHint(NoTabHint);
    return true;
}

QString NoteFiles::noteFolder()
{
    try {
        return NoteFileIO::noteFolder(m_ws.options().noteFolder);
    } catch (const MedrovaError& e) {
        // The dialog still opens, where the user's documents are, so the note can be kept.
        Prompter::current().warning(e.text());
        // Like NoteFileIO::noteFolder, this fallback also ends in a slash, so callers can append a
        // file name.
        return QDir::homePath() + QLatin1Char('/');
    }
}

FileDialogRequest NoteFiles::saveRequest(const QString& folder, const QString& fileName) const
{
    FileDialogRequest r;
    r.caption = QStringLiteral("Save As");
    r.folder = folder;
    r.fileName = fileName;
    r.filter = SaveFilter;
    // The first entry (RTE) is preselected, and filterSuffixes line up with the three filter
    // entries in order.
    r.selectedFilter = SaveFilter.section(QStringLiteral(";;"), 0, 0);
    r.filterSuffixes = {QStringLiteral("RTE"), QStringLiteral("RTF"), QString()};
    r.defaultSuffix = QStringLiteral("RTE");
    r.confirmOverwrite = false; // the question below is the one asked
    r.preview = previewNote;
    return r;
}

bool NoteFiles::write(NoteEditor* editor, const QString& file)
{
    try {
        // The tab is left untouched here; callers set the file name and clear the modified flag
        // only when this returns true.
        NoteFileIO::writeNote(*editor->document(), file);
    } catch (const MedrovaError& e) {
        // The note stays marked as changed: nothing claims it is on disk.
        Prompter::current().error(e.text());
        return false;
    }
    return true;
}

bool NoteFiles::FileSave()
{
    if (m_ws.macroRunning() || noTab(false))
        return false;
    // The tab is synchronised before the index and file are read, so they describe the current
    // active tab.
    m_tabs.SynchToActiveTab();
    const int index = m_tabs.activeIndex();
    // A tab with no recorded file counts as Untitled.
    const QString file = m_tabs.OpenNoteFiles().value(index, Untitled);
    // Save turns into Save As for an untitled note, an untitled tab file or a non-note extension,
    // so the source of a converted document is never overwritten with rich text.
    if (m_ws.noteFile() == Untitled || NoteTabRules::isUntitled(file) || !isNoteExtension(file))
        return FileSaveAs();
    NoteEditor* editor = m_tabs.editorAt(index);
    if (!write(editor, file))
        return false;
    editor->setModified(false);
    m_tabs.SetCaptions();
    return true;
}

bool NoteFiles::FileSaveAs()
{
    if (m_ws.macroRunning())
        return false;
    // The default date is refreshed before the proposal is built, because the proposed name
    // carries it.
    m_ws.defaultNoteDate().refreshIfToday();
    if (noTab(false))
        return false;
    m_tabs.SynchToActiveTab();
    Table& dx = m_dm.kbmTableDx();
    const QString dxName = dx.isActive() && !dx.isEmpty() ? dx.text(QStringLiteral("Dx")) : QString();
    // The proposed name is built from the current patient row, the default note date, the macro
    // run flag and the current Dx name, or an empty Dx when the Dx table has no row.
    const QString proposal = NoteNames::proposedName(registerPatient(m_dm.kbmTablePatient()),
                                                     m_ws.defaultNoteDate().date(), m_ws.macroRunFlag(), dxName);
    const QString folder = noteFolder();
    const std::optional<QString> chosen = Prompter::current().saveFileName(saveRequest(folder, proposal));
    if (!chosen || chosen->isEmpty())
        return false;
    // The chosen name is resolved against the note folder: a relative name lands in it and an
    // absolute name stays as it is.
    return saveAsChosen(QDir(folder).absoluteFilePath(*chosen));
}

bool NoteFiles::saveAsChosen(const QString& chosen)
{
    const int index = m_tabs.activeIndex();
    NoteEditor* editor = m_tabs.editorAt(index);
    if (!editor)
        return false;
    // The dialog has confirmOverwrite off, so this is the only overwrite question. Declining it
    // returns false with nothing written.
    const QString file = QDir::cleanPath(chosen);
    if (QFileInfo::exists(file)
        && Prompter::current().message(MessageType::Confirmation, Buttons::YesNo,
                                       QStringLiteral("OK to overwrite %1").arg(QDir::toNativeSeparators(file)))
            != Answer::Yes)
        return false;
    if (!write(editor, file))
        return false;
    // The tab takes the new name only once the write has succeeded.
    m_tabs.setOpenNoteFile(index, file);
    editor->setModified(false);
    m_tabs.SetCaptions();
    return true;
}

void NoteFiles::FileOpenCmdExecute()
{
    if (m_ws.macroRunning() || noTab(true))
        return;
    m_ws.defaultNoteDate().refreshIfToday();
    m_tabs.SynchToActiveTab();
    // The guard clears the macro run flag on every exit except the cancelled save question, which
    // dismisses it.
    auto clearRunFlag = qScopeGuard([this] { m_ws.setMacroRunFlag(false); });

    const QList<DocumentType> types = DocumentConverter::types();
    QString chosenFilter;
    FileDialogRequest request;
    request.caption = QStringLiteral("Open");
    request.folder = noteFolder();
    request.fileName = NoteNames::openPattern(registerPatient(m_dm.kbmTablePatient()));
    request.filter = DocumentConverter::filter(types);
    request.selectedFilter = types.constFirst().filterEntry();
    request.chosenFilter = &chosenFilter;
    request.preview = previewNote;

    NoteEditor* editor = activeEditor();
    // noTab has already ruled out a missing editor. The cancel flag is reset before and after the
    // question, so an earlier true cannot abort this open and the next caller starts clean.
    if (editor->isModified()) {
        m_tabs.saveQuestionCancelled = false;
        m_tabs.CheckFileSave();
        if (m_tabs.saveQuestionCancelled) {
            m_tabs.saveQuestionCancelled = false;
            clearRunFlag.dismiss();
            return;
        }
    }
    const std::optional<QString> chosen = Prompter::current().openFileName(request);
    if (!chosen || chosen->isEmpty())
        return;
    // Lets the dialog close and pending events run before the load starts.
    QCoreApplication::processEvents();
    // The save question may have moved the active tab's patient on; the note is this tab's.
    const int index = m_tabs.activeIndex();
    editor = m_tabs.editorAt(index);
    if (!editor)
        return;
    const QString file = QDir::cleanPath(QDir(request.folder).absoluteFilePath(*chosen));
    // The type comes from the filter entry the user left selected. An entry that is not recognised
    // falls back to the first type.
    const DocumentType type =
        DocumentConverter::typeOfFilterEntry(types, chosenFilter).value_or(types.constFirst());
    {
        // An external converter can take a while: the user sees that the program is at work.
        const auto external = [](const std::optional<DocumentType>& t) {
            return t && (t->via == DocumentType::Via::Pandoc || t->via == DocumentType::Via::Office);
        };
        // The wait cursor and hint appear when either the chosen filter or the file's own
        // extension names an external converter, because loadOldNote may use either one.
        const bool converting = external(type) || external(DocumentConverter::typeOfFile(types, file));
        if (converting) {
            m_ws.showHint(QStringLiteral("Converting %1...").arg(QFileInfo(file).fileName()));
            QApplication::setOverrideCursor(Qt::WaitCursor);
            QCoreApplication::processEvents();
        }
        // The guard restores the cursor and the hint on every exit of this block, including the
        // error return below.
        const auto restore = qScopeGuard([this, converting] {
            if (!converting)
                return;
            QApplication::restoreOverrideCursor();
            m_ws.showHint(QStringLiteral("Hints"));
        });
        try {
            NoteFileIO::loadOldNote(file, type, editor->document());
        } catch (const MedrovaError& e) {
            Prompter::current().error(e.text());
            // After a failed load, the tab's file name and modified state stay as they were.
            return;
        }
    }
    m_tabs.setOpenNoteFile(index, file);
    editor->setModified(false);
    m_tabs.SetCaptions();
    editor->setFocus();
    // visitDateCheck may paste into the note and save it under a new name, so the captions are set
    // again after it.
    visitDateCheck(editor, file);
    m_tabs.SetCaptions();
    editor->viewport()->update();
}

void NoteFiles::pasteOver(NoteEditor* editor, qsizetype start, qsizetype length, const QString& text)
{
    QTextCursor c(editor->document());
    // The range becomes the editor's selection first, because the macro paste replaces the
    // editor's selection.
    c.setPosition(int(start));
    c.setPosition(int(start + length), QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    if (m_macros) {
        // The replaced text keeps its weight.
        QTextCursor at(editor->document());
        // A cursor's charFormat is that of the character before its position. So a replacement
        // samples its first replaced character: replacing 5 characters at 40 reads the character
        // at 40. An insertion reads the character before start.
        at.setPosition(int(start + (length > 0 ? 1 : 0)));
        m_macros->paste(text, at.charFormat().fontWeight() >= QFont::Bold);
    } else {
        c.insertText(text);
    }
}

void NoteFiles::visitDateCheck(NoteEditor* editor, const QString& file)
{
    // Nothing happens when the name carries no visit date, or when it already equals the default
    // note date written without slashes.
    const std::optional<QString> inName = NoteNames::visitDateInName(file);
    if (!inName)
        return;
    const QDate noteDate = m_ws.defaultNoteDate().date();
    if (*inName == NoteNames::NoSlash(noteDate))
        return;
    if (Prompter::current().message(MessageType::Information, Buttons::YesNo,
                                    QStringLiteral("Do you want to set the visit date in the file name \r\nand "
                                                   "note to the default date (usually today)?"))
        != Answer::Yes)
        return;

    const QString shortDate = Dates::shortDate(noteDate);
    // The date is pasted only where the note's text has a visit date range.
    if (const auto range = OldNoteRefresh::visitDateRange(editor->document()->toPlainText(), shortDate))
        pasteOver(editor, range->start, range->length, shortDate);

    // The age phrase: "{age}" run over it, for the patient of this tab. The run is the
    // interpreter's own, on this thread, so the note is whole before the rename below.
    try {
        // The text is read again after the date paste, so the age range's positions match the note
        // as it now stands.
        const QString text = editor->document()->toPlainText();
        if (const auto range = OldNoteRefresh::agePhraseRange(text)) {
            Table& patients = m_dm.kbmTablePatient();
            const int id = m_tabs.patientIdOf(m_tabs.activeIndex());
            DryRunInput in;
            in.macro = QStringLiteral("{age}");
            // The patient row is the one with this tab's patient id, or the table's current row
            // when that id is not found. The history row may be absent.
            in.patient = macroRowWithId(patients, id).value_or(macroRowOf(patients));
            in.history = macroRowWithId(m_dm.kbmTablePtHistory(), id);
            in.noteDate = noteDate;
            in.textBefore = text.left(range->start);
            in.userName = m_ws.currentUser();
            const DryRunResult age = dryRunMacro(in);
            // An empty result leaves the age phrase as it was.
            if (!age.note.isEmpty())
                pasteOver(editor, range->start, range->length, age.note);
        }
    } catch (...) {
        // The age is a courtesy; the note stays as it is.
    }

    // The rename is only proposed. A cancelled dialog leaves the edited note unsaved under its old
    // name.
    const QString proposal = NoteNames::renamedForVisitDate(file, noteDate);
    const QString folder = noteFolder();
    const std::optional<QString> chosen =
        Prompter::current().saveFileName(saveRequest(folder, QFileInfo(proposal).fileName()));
    if (!chosen || chosen->isEmpty())
        return;
    saveAsChosen(QDir(folder).absoluteFilePath(*chosen));
}

void NoteFiles::OpenPatientTabAndNote()
{
    if (m_ws.macroRunning())
        return;
    m_tabs.FileNewCmdExecute();
    // Lets the new tab's events run before the open dialog appears.
    QCoreApplication::processEvents();
    FileOpenCmdExecute();
}

void NoteFiles::MRUFileListMRUItemClick(const QString& entry)
{
    if (m_ws.macroRunning())
        return;
    const NoteNames::RecentEntry split =
        NoteNames::splitRecentEntry(entry, [](const QString& file) { return QFileInfo::exists(file); });
    Table& patients = m_dm.kbmTablePatient();
    // Filtering is switched off and the table refreshed, so that locate searches every patient.
    // Controls are disabled during the refresh.
    patients.disableControls();
    patients.setFiltered(false);
    patients.refresh();
    patients.enableControls();
    bool ok = false;
    const int id = split.patientId.toInt(&ok);
    // A failed lookup only warns. The code carries on with whatever row is current and stops only
    // when the table is empty.
    if (!ok || !patients.locate({QStringLiteral("ID")}, {id}))
        Prompter::current().warning(QStringLiteral("This patient can not be found in the database."));
    if (patients.isEmpty())
        return;
    const int current = patients.value(QStringLiteral("ID")).toInt();
    Table& history = m_dm.kbmTablePtHistory();
    if (history.isActive())
        history.locate({QStringLiteral("ID")}, {current});
    // The names are remembered and the first-name filter switched on before filtering again. The
    // same ID is then located once more, because filtering can move the current row.
    m_dm.rememberedPatient.lastName = patients.text(QStringLiteral("LastName"));
    m_dm.rememberedPatient.firstName = patients.text(QStringLiteral("FirstName"));
    m_dm.firstNameFilter = true;
    patients.setFiltered(true);
    patients.locate({QStringLiteral("ID")}, {current});

    const int before = m_tabs.count();
    m_tabs.FileNewCmdExecute();
    // When FileNewCmdExecute added no tab, nothing is opened.
    if (m_tabs.count() == before)
        return;
    // The file is recorded on the tab before the load, so the caption shows it. PerformFileOpen
    // replaces it with Untitled when the load fails.
    m_tabs.setOpenNoteFile(m_tabs.activeIndex(), split.file);
    m_tabs.SetCaptions();
    PerformFileOpen(split.file);
}

bool NoteFiles::PerformFileOpen(const QString& file)
{
    const int index = m_tabs.activeIndex();
    NoteEditor* editor = m_tabs.editorAt(index);
    if (!editor)
        return false;
    try {
        // A document first opened through a converter comes back through it too, not as its bytes.
        const auto type = DocumentConverter::typeOfFile(DocumentConverter::types(), file);
        // Only external converters get the wait cursor. The guard restores it even when
        // loadAnyDocument raises.
        const bool external =
            type && (type->via == DocumentType::Via::Pandoc || type->via == DocumentType::Via::Office);
        if (external)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([external] {
            if (external)
                QApplication::restoreOverrideCursor();
        });
        NoteFileIO::loadAnyDocument(file, editor->document());
    } catch (const MedrovaError& e) {
        Prompter::current().error(e.text());
        // An empty note must not go out over a file that is there but could not be read.
        m_tabs.setOpenNoteFile(index, Untitled);
        m_tabs.SetCaptions();
        return false;
    }
    // The tab takes the file name only after the load succeeded, and the freshly loaded note
    // starts unmodified.
    m_tabs.setOpenNoteFile(index, file);
    editor->setModified(false);
    m_tabs.SetCaptions();
    editor->setFocus();
    return true;
}
