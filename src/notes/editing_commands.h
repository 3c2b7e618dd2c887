#pragma once
// EditingCommands: the commands that act on the active note editor from the Edit and Functions
// menus, the toolbar and the font size box: undo and the clipboard (with the patient grid's
// cell rules), bold, italic and underline, alignment and bullets, the font size box and the
// font dialog, subscript and superscript, case changes, find and replace and the spell check.
// The toolbar follows the selection; while it does, the handlers leave the text alone.

#include "notes/find_replace_dialog.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class CommandRegistry;
class FontSizeBox;
class MacroCommands;
class NoteEditor;
class PatientGrid;
class QWidget;
class Workspace;

class EditingCommands : public QObject
{
    Q_OBJECT
public:
    struct Widgets {
        FontSizeBox* fontSize;
        PatientGrid* patientGrid; // may be null
        QWidget* dialogParent;
    };
    EditingCommands(Workspace& workspace, CommandRegistry& commands, MacroCommands& macros,
                    const Widgets& widgets, QObject* parent = nullptr);
    ~EditingCommands() override;

    // The font dialog; tests answer it themselves. nullopt when cancelled.
    using FontChooser = std::function<std::optional<QFont>(const QFont& initial, QWidget* parent)>;
    void setFontChooser(FontChooser chooser) { m_chooseFont = std::move(chooser); }

    bool toolbarUpdating() const { return m_updating; }
    TFindReplaceDialog* findDialog() const { return m_find; }

    void EditUndo();
    void EditCut();
    void EditCopy();
    void EditPaste();
    void BoldMenuClick();
    void ItalicMenuClick();
    void UnderlineMenuClick();
    void BoldButtonClick();
    void ItalicButtonClick();
    void UnderlineButtonClick();
    void AlignButtonClick(int code);
    void BulletsButtonClick();
    void EditFontSizeChange(const QString& text);
    void miEditFontClick();
    void Subscript1Click();
    void Superscript1Click();
    void ChangeCaseSelected1Click(int code);
    void MenuFindReplaceClick();
    void ReplaceDialog1Find();
    void ReplaceDialog1Replace();
    void ReplaceDialog1ReplaceAll();
    void SpellCheck1Click();
    // The toolbar shows the selection's attributes.
    void SelectionChange();
    // The font size box shows a size (a new note, a tab change).
    void showFontSize(int size);

Q_SIGNALS:
    // Status panel 0: the selection's font name.
    void fontNameShown(const QString& name);

private:
    NoteEditor* editor() const;
    void editorChanged(QObject* editor);
    void flipAndApply(int command);
    void applyStyle(int command, bool on);
    void toggleScript(bool superscript);
    enum class Clip { Cut, Copy, Paste };
    void clipboard(Clip what);
    bool gridClipboard(Clip what, QWidget* focus);

    Workspace& m_ws;
    CommandRegistry& m_commands;
    MacroCommands& m_macros;
    Widgets m_widgets;
    QPointer<NoteEditor> m_editor;
    QPointer<TFindReplaceDialog> m_find;
    FontChooser m_chooseFont;
    bool m_updating = false; // the toolbar updating mark
};
