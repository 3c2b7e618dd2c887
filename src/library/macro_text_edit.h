#pragma once
// MacroTextEdit: the plain-text editing area for macro texts shared by the macro editor, the
// Insert menu editor and the import window: commands coloured as typed, problems underlined with
// their message as a tooltip, the user's note font, and the insertions of the Insert menus.

#include "platform/safe_paste.h"

#include <QPlainTextEdit>
#include <functional>

class MacroHighlighter;
class QMenu;
struct MacroInsertion;

class MacroTextEdit : public SafePaste<QPlainTextEdit>
{
    Q_OBJECT
public:
    explicit MacroTextEdit(QWidget* parent = nullptr);

    MacroHighlighter* highlighter() const { return m_highlighter; }
    // The note font of a user: FontName (default "Arial") and FontSize (default 12 points).
    void useFontOf(const QString& user);
    // Replaces the text without counting as a change of the user.
    void load(const QString& text);
    // Applies an Insert menu command as one edit; the insertion point follows the inserted text.
    void insert(const MacroInsertion& insertion);

Q_SIGNALS:
    // The user changed the text (typing, pasting, an insertion); never sent by load().
    void edited();

protected:
    bool viewportEvent(QEvent* event) override;

private:
    MacroHighlighter* m_highlighter = nullptr;
    bool m_loading = false;
};

// A menu caption shown exactly as stored: an "&" is a character, not an access key.
QString captionAsStored(QString caption);
// Fills an Insert menu: the "Note Sections" and "Text Formatting" submenus, a separator, then the
// menu's own commands. Each command calls `chosen` with its insertion.
void fillInsertMenu(QMenu& menu, const QList<MacroInsertion>& items,
                    const std::function<void(const MacroInsertion&)>& chosen);
// The command of such a menu (submenus included) that inserts `caption`, or none.
QAction* insertMenuAction(const QMenu& menu, const QString& caption);
