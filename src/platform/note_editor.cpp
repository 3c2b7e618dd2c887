/*
 * NoteEditor is a QTextEdit whose notes are stored as RTF. Loading parses through RtfReader and
 * then clears the undo history and the modified flag. Saving serialises through RtfWriter, and
 * whole files go through SafeSave. Each character-attribute getter reads the current character
 * format and falls back to the document's default font. Each setter builds a format holding only
 * the changed property and merges it in. Copy writes RTF under every RTF mime type, plus HTML and
 * plain text. Paste prefers RTF, then a lone image, then QTextEdit's own handling, and copies
 * images between document resources.
 */
#include "platform/note_editor.h"

#include "platform/rich_text_format.h"
#include "platform/rich_text_reader.h"
#include "platform/rich_text_writer.h"
#include "platform/safe_paste.h"
#include "platform/safe_save.h"

#include <QEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QUrl>
#include <QUuid>

namespace {

// Images live in their document's resources: a copy into another document takes them along,
// under fresh names so they cannot clash with images already there.
void carryImages(const QTextDocument& from, QTextDocument& to, bool rename)
{
    // The cursor is only used when renaming, to reapply the changed image format over the
    // fragment's exact range. A fragment whose name yields no resource from `from` is left as it
    // is.
    QTextCursor c(&to);
    for (QTextBlock b = to.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.charFormat().isImageFormat())
                continue;
            QTextImageFormat f = frag.charFormat().toImageFormat();
            const QVariant res = from.resource(QTextDocument::ImageResource, QUrl(f.name()));
            if (!res.isValid())
                continue;
            if (rename) {
                // Each image fragment gets its own UUID name, so the same picture appearing twice
                // is registered twice under two names.
                f.setName(QStringLiteral("note-image:") + QUuid::createUuid().toString(QUuid::WithoutBraces));
                c.setPosition(frag.position());
                c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
                c.setCharFormat(f);
            }
            // Without renaming, the name is unchanged, and this just copies the resource into `to`
            // under the name it already has.
            to.addResource(QTextDocument::ImageResource, QUrl(f.name()), res);
        }
    }
}

} // namespace

NoteEditor::NoteEditor(QWidget* parent) : QTextEdit(parent)
{
    // Lines wrap at the widget width, so the horizontal scroll bar is never needed.
    setAcceptRichText(true);
    setTabChangesFocus(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Runs once here, and again from changeEvent whenever the palette or style changes.
    keepSelectionVisible();
}

const QStringList& NoteEditor::rtfMimeTypes()
{
    // Copy writes the same RTF bytes under each of these names. Paste takes the first name, in
    // this order, whose data passes RtfReader::isRtf.
    static const QStringList types{QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                                   QStringLiteral("text/richtext")};
    return types;
}

// ---- files and streams ------------------------------------------------------------------------

QByteArray NoteEditor::rtf() const
{
    return RtfWriter::write(*document());
}

void NoteEditor::setRtf(const QByteArray& bytes)
{
    // Resetting undo and the modified flag after reading makes the loaded text the unchanged
    // starting state, so it cannot be undone away.
    RtfReader::read(bytes, document());
    document()->clearUndoRedoStacks();
    document()->setModified(false);
}

bool NoteEditor::loadFromStream(QIODevice* device)
{
    QTextDocument* doc = document();
    // If reading fails, this returns before the undo stack, the modified flag or the cursor are
    // touched.
    if (!RtfReader::read(device, doc))
        return false;
    doc->clearUndoRedoStacks();
    doc->setModified(false);
    // Moving the cursor to the start makes the view open at the top of the note.
    moveCursor(QTextCursor::Start);
    return true;
}

bool NoteEditor::loadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return loadFromStream(&f);
}

bool NoteEditor::saveToStream(QIODevice* device) const
{
    return RtfWriter::write(*document(), device);
}

bool NoteEditor::saveToFile(const QString& path) const
{
    // Unlike saveToStream, which writes straight to the device, this builds the whole RTF in
    // memory and hands it to SafeSave.
    return SafeSave::save(path, rtf());
}

// ---- character attributes ---------------------------------------------------------------------

void NoteEditor::merge(const QTextCharFormat& format)
{
    // Only the properties set in `format` change, and the text keeps every other attribute it had.
    mergeCurrentCharFormat(format);
}

QString NoteEditor::selectionFontName() const
{
    // The name is looked up in three places, in this order: the family list, then the single
    // FontFamily property, then the document's default font.
    const QTextCharFormat f = currentCharFormat();
    const QStringList fams = f.fontFamilies().toStringList();
    if (!fams.isEmpty())
        return fams.first();
    if (f.hasProperty(QTextFormat::FontFamily))
        return f.stringProperty(QTextFormat::FontFamily);
    return defaultFontName();
}

void NoteEditor::setSelectionFontName(const QString& name)
{
    QTextCharFormat f;
    f.setFontFamilies({name});
    merge(f);
}

qreal NoteEditor::selectionFontSize() const
{
    const QTextCharFormat f = currentCharFormat();
    // A missing or non-positive point size, for example on pixel-sized text, reports the
    // document's default size.
    return f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0 ? f.fontPointSize()
                                                                                : defaultFontSize();
}

void NoteEditor::setSelectionFontSize(qreal points)
{
    // Zero and negative sizes are ignored, so nothing is merged.
    if (points <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(points);
    merge(f);
}

bool NoteEditor::selectionBold() const
{
    const QTextCharFormat f = currentCharFormat();
    // Text counts as bold from DemiBold (600) up. The setter writes Bold (700) or Normal (400).
    return f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::DemiBold
                                                  : document()->defaultFont().weight() >= QFont::DemiBold;
}

void NoteEditor::setSelectionBold(bool on)
{
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    merge(f);
}

// Unlike bold, there is no fallback to the default font; an unset property reads as false.
bool NoteEditor::selectionItalic() const { return currentCharFormat().fontItalic(); }

void NoteEditor::setSelectionItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    merge(f);
}

bool NoteEditor::selectionUnderline() const { return currentCharFormat().fontUnderline(); }

void NoteEditor::setSelectionUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    merge(f);
}

QColor NoteEditor::selectionColor() const
{
    const QBrush b = currentCharFormat().foreground();
    // NoBrush means the text has no colour of its own, so the palette's text colour is reported.
    return b.style() == Qt::NoBrush ? palette().color(QPalette::Text) : b.color();
}

void NoteEditor::setSelectionColor(const QColor& colour)
{
    QTextCharFormat f;
    f.setForeground(colour);
    merge(f);
}

int NoteEditor::selectionOffset() const { return RichText::verticalOffset(currentCharFormat()); }

void NoteEditor::setSelectionOffset(int twips)
{
    // Only the offset changes; the shift shown on screen follows the text's own size.
    QTextCharFormat f;
    // The size passed in is the current text's size, or the default size when the text has none,
    // as selectionFontSize decides.
    RichText::setVerticalOffset(f, twips, selectionFontSize());
    merge(f);
}

QString NoteEditor::defaultFontName() const
{
    const QFont f = document()->defaultFont();
    // Falls back to family() when the font carries no family list.
    return f.families().isEmpty() ? f.family() : f.families().first();
}

void NoteEditor::setDefaultFontName(const QString& name)
{
    QFont f = document()->defaultFont();
    f.setFamilies({name});
    document()->setDefaultFont(f);
    // Besides the document default, the name is merged into the selection, or the typing format
    // when nothing is selected.
    setSelectionFontName(name);
}

qreal NoteEditor::defaultFontSize() const
{
    const QFont f = document()->defaultFont();
    // Pixel-sized fonts report a point size of -1, so the pixel size is converted at 0.75 points
    // per pixel: 16 px gives 12 pt.
    return f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 0.75;
}

void NoteEditor::setDefaultFontSize(qreal points)
{
    if (points <= 0)
        return;
    QFont f = document()->defaultFont();
    f.setPointSizeF(points);
    document()->setDefaultFont(f);
    // As with the name, the new default size is also merged into the current selection.
    setSelectionFontSize(points);
}

// ---- paragraphs -------------------------------------------------------------------------------

Qt::Alignment NoteEditor::paragraphAlignment() const
{
    // The vertical alignment bits are masked off, so only the horizontal alignment is returned.
    return textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
}

void NoteEditor::setParagraphAlignment(Qt::Alignment alignment)
{
    setAlignment(alignment);
}

bool NoteEditor::hasBullets() const
{
    const QTextList* list = textCursor().currentList();
    if (!list)
        return false;
    const auto style = list->format().style();
    // Numbered lists do not count as bullets, so setBullets(true) on a numbered list moves its
    // blocks into a new disc list.
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

void NoteEditor::setBullets(bool on)
{
    QTextCursor c = textCursor();
    // The edit block makes the whole change a single undo step.
    c.beginEditBlock();
    if (on) {
        if (!hasBullets()) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            lf.setIndent(1);
            // createList turns every block the selection touches, or the cursor's block, into a
            // disc list at indent 1.
            c.createList(lf);
        }
    } else {
        // Walks from the block holding the selection start through the block holding the end,
        // inclusive. Each block in any list, numbered ones too, leaves it and has its indent reset
        // to 0.
        const QTextBlock first = document()->findBlock(c.selectionStart());
        const QTextBlock last = document()->findBlock(c.selectionEnd());
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            if (QTextList* list = b.textList()) {
                list->remove(b);
                QTextCursor bc(b);
                QTextBlockFormat bf = b.blockFormat();
                bf.setIndent(0);
                bc.setBlockFormat(bf);
            }
            if (b == last)
                break;
        }
    }
    c.endEditBlock();
}

// ---- find -------------------------------------------------------------------------------------

int NoteEditor::findText(const QString& text, int from, int to, bool matchCase, bool wholeWord) const
{
    // An empty search string never matches.
    if (text.isEmpty())
        return -1;
    QTextDocument::FindFlags flags;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    // The search runs forward from `from`, with negative values clamped to 0. A match counts only
    // if it ends at or before `to`, and a negative `to` means no limit. For example, with `to` =
    // 10, a match at 8–12 gives -1.
    const QTextCursor found = document()->find(text, qMax(0, from), flags);
    if (found.isNull() || (to >= 0 && found.selectionEnd() > to))
        return -1;
    return found.selectionStart();
}

bool NoteEditor::isModified() const { return document()->isModified(); }

void NoteEditor::setModified(bool modified) { document()->setModified(modified); }

// ---- clipboard --------------------------------------------------------------------------------

QMimeData* NoteEditor::createMimeDataFromSelection() const
{
    const QTextCursor c = textCursor();
    // The caller takes ownership of the returned object. Without a selection it carries no data.
    auto* mime = new QMimeData;
    if (!c.hasSelection())
        return mime;
    // The selection is copied into a scratch document with the same default font, so the RTF
    // writer sees the same base font. Its images are copied under their own names, since the
    // scratch document starts empty.
    QTextDocument copy;
    copy.setDefaultFont(document()->defaultFont());
    QTextCursor(&copy).insertFragment(QTextDocumentFragment(c));
    carryImages(*document(), copy, false);
    const QByteArray rtfBytes = RtfWriter::write(copy);
    for (const QString& type : rtfMimeTypes())
        mime->setData(type, rtfBytes);
    // HTML comes from the scratch copy; the plain text comes straight from the selection.
    mime->setHtml(copy.toHtml());
    mime->setText(c.selection().toPlainText());
    return mime;
}

bool NoteEditor::canInsertFromMimeData(const QMimeData* source) const
{
    // Everything is refused unless SafePasteRules accepts the data. Any RTF type is accepted here
    // without checking its content.
    if (!SafePasteRules::offersSomething(source))
        return false;
    if (source->hasImage())
        return true;
    for (const QString& type : rtfMimeTypes())
        if (source->hasFormat(type))
            return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void NoteEditor::insertFromMimeData(const QMimeData* source)
{
    // A read-only editor pastes nothing.
    if (!SafePasteRules::offersSomething(source) || isReadOnly())
        return;
    for (const QString& type : rtfMimeTypes()) {
        if (!source->hasFormat(type))
            continue;
        const QByteArray bytes = source->data(type);
        // Data that fails isRtf moves on to the next type. If no type passes, the image and
        // default handling below take over.
        if (!RtfReader::isRtf(bytes))
            continue;
        QTextDocument pasted;
        pasted.setDefaultFont(document()->defaultFont());
        // The RTF is parsed into a scratch document using this editor's default font.
        RtfReader::read(bytes, &pasted);
        // Rename in the pasted copy, then register under the new names in this document.
        QTextDocument staged;
        staged.setDefaultFont(document()->defaultFont());
        QTextCursor(&staged).insertFragment(QTextDocumentFragment(&pasted));
        carryImages(pasted, staged, true);
        // Only the staged copy, whose images now carry fresh names, is inserted, so pasted images
        // cannot replace images already in the note.
        textCursor().insertFragment(QTextDocumentFragment(&staged));
        carryImages(staged, *document(), false);
        ensureCursorVisible();
        return;
    }
    // A picture alone (a screenshot, an image copied from a browser) goes in as a picture.
    if (source->hasImage() && !source->hasHtml() && !source->hasText()) {
        // If the data gives no usable image, the paste does nothing and does not fall back to
        // QTextEdit.
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (image.isNull())
            return;
        const QString name =
            QStringLiteral("note-image:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat f;
        f.setName(name);
        // The width and height are set to the pixel size, so the picture is shown at its natural
        // size.
        f.setWidth(image.width());
        f.setHeight(image.height());
        textCursor().insertImage(f);
        ensureCursorVisible();
        return;
    }
    // Everything else, such as HTML or plain text, uses QTextEdit's default paste.
    QTextEdit::insertFromMimeData(source);
}

// ---- look -------------------------------------------------------------------------------------

void NoteEditor::keepSelectionVisible()
{
    // The selection stays visible while another control has the focus (find dialog, toolbar).
    m_adjustingPalette = true;
    // setPalette sends a PaletteChange event, and m_adjustingPalette stops changeEvent from
    // calling back in here. The inactive highlight colours are copied from the active ones.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    m_adjustingPalette = false;
}

void NoteEditor::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    // A palette or style change resets the inactive colours, so they are copied again. The flag
    // skips only the event that keepSelectionVisible's own setPalette sends.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && !m_adjustingPalette)
        keepSelectionVisible();
}
