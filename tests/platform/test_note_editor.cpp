/*
 * Exercises NoteEditor, a QTextEdit with font, paragraph and bullet setters that act on the
 * selection, or with none on the text typed next. It also covers RTF load and save through files
 * and streams, a bounded find, and clipboard exchange in RTF, HTML and text. The Editor subclass
 * makes the protected clipboard hooks public, so tests can pass QMimeData directly. The helpers
 * select and formatAt work by document position. Most checks set text, select a range, apply an
 * attribute and read it back, sometimes after a save and load round trip.
 */
#include "support/test_case.h"
#include "platform/note_editor.h"
#include "platform/rich_text_format.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextList>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Opens the clipboard hooks, so tests exchange data without a system clipboard.
class Editor : public NoteEditor {
public:
    using NoteEditor::canInsertFromMimeData;
    using NoteEditor::createMimeDataFromSelection;
    using NoteEditor::insertFromMimeData;
};

// Selects from "from" to "to" by anchoring at from and moving to to; equal values just place the
// cursor.
void select(QTextEdit& e, int from, int to)
{
    QTextCursor c = e.textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
}

// A cursor's charFormat is that of the character before it, so the cursor is set to pos + 1 to
// read the character at pos.
QTextCharFormat formatAt(const QTextEdit& e, int pos)
{
    QTextCursor c(e.document());
    c.setPosition(pos + 1);
    return c.charFormat();
}
} // namespace

class TestNoteEditor : public MedrovaTestCase {
    Q_OBJECT
private Q_SLOTS:
    void typedTextTakesDefaultAndCurrentAttributes()
    {
        Editor e;
        e.setDefaultFontName(QStringLiteral("DejaVu Sans"));
        e.setDefaultFontSize(10);
        // The window must be active for the key clicks to reach the editor.
        e.show();
        e.activateWindow();
        e.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        QTest::keyClicks(&e, QStringLiteral("ab"));
        QCOMPARE(e.toPlainText(), QStringLiteral("ab"));
        e.setSelectionBold(true); // no selection: the text typed next
        QVERIFY(e.selectionBold());
        QTest::keyClicks(&e, QStringLiteral("cd"));
        QCOMPARE(e.toPlainText(), QStringLiteral("abcd"));
        // Characters 0 and 2 are "a" and "c", typed before and after bold was set.
        QVERIFY(formatAt(e, 0).fontWeight() < QFont::DemiBold);
        QVERIFY(formatAt(e, 2).fontWeight() >= QFont::Bold);
        QCOMPARE(e.selectionFontName(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(e.selectionFontSize(), 10.0);
        // Tab is typed into the note.
        QTest::keyClick(&e, Qt::Key_Tab);
        QCOMPARE(e.toPlainText(), QStringLiteral("abcd\t"));
        QVERIFY(e.isModified());
        e.undo(); // typing merges into one step: the bold run goes with the tab
        QCOMPARE(e.toPlainText(), QStringLiteral("ab"));
    }

    void selectionAttributesSurviveSaveAndLoad()
    {
        QTemporaryDir dir;
        Editor e;
        e.setDefaultFontName(QStringLiteral("DejaVu Sans"));
        e.setDefaultFontSize(12);
        // "CO2" is 0 to 3 and the line break is at 14, so the second line starts at 15 and
        // positions 16 and 17 lie inside it.
        e.setPlainText(QStringLiteral("CO2 level high\nsecond line"));
        select(e, 0, 3);
        e.setSelectionFontName(QStringLiteral("DejaVu Serif"));
        e.setSelectionItalic(true);
        e.setSelectionUnderline(true);
        e.setSelectionColor(QColor(0, 128, 0));
        // Only the "2" gets the 8-point size and the -50 offset.
        select(e, 2, 3);
        e.setSelectionFontSize(8);
        e.setSelectionOffset(-50);
        QCOMPARE(e.selectionOffset(), -50);
        QCOMPARE(e.selectionFontSize(), 8.0);
        // Alignment applies to the paragraph holding the cursor, here the first line.
        e.setParagraphAlignment(Qt::AlignHCenter);
        select(e, 16, 16);
        e.setBullets(true);
        QVERIFY(e.hasBullets());

        const QString path = dir.filePath(QStringLiteral("n.rtf"));
        QVERIFY(e.saveToFile(path));
        Editor back;
        QVERIFY(back.loadFromFile(path));
        // A loaded file starts unmodified and with no undo history.
        QVERIFY(!back.isModified());
        QVERIFY(!back.document()->isUndoAvailable());
        QCOMPARE(back.toPlainText(), e.toPlainText());
        select(back, 0, 2);
        QCOMPARE(back.selectionFontName(), QStringLiteral("DejaVu Serif"));
        QVERIFY(back.selectionItalic());
        QVERIFY(back.selectionUnderline());
        QCOMPARE(back.selectionColor(), QColor(0, 128, 0));
        // The first two characters keep the 12-point default, since only "2" was set to 8.
        QCOMPARE(back.selectionFontSize(), 12.0);
        QCOMPARE(back.paragraphAlignment(), Qt::AlignHCenter);
        select(back, 2, 3);
        QCOMPARE(back.selectionOffset(), -50);
        QCOMPARE(back.selectionFontSize(), 8.0);
        select(back, 4, 4);
        // Position 4 is outside the shifted "2", so its offset reads 0.
        QCOMPARE(back.selectionOffset(), 0);
        select(back, 17, 17);
        QVERIFY(back.hasBullets());
        back.setBullets(false);
        QVERIFY(!back.hasBullets());
        // Turning bullets off also takes away the block's indent.
        QCOMPARE(back.textCursor().block().blockFormat().indent(), 0);
        // Clearing the offset writes no shift.
        select(back, 2, 3);
        back.setSelectionOffset(0);
        QVERIFY(!back.rtf().contains("\\dn"));
    }

    void loadsPlainTextAndStreams()
    {
        QTemporaryDir dir;
        Editor e;
        // A missing file makes loadFromFile return false.
        QVERIFY(!e.loadFromFile(dir.filePath(QStringLiteral("missing.rtf"))));
        // Input that is not RTF loads as plain text. The CRLF becomes one line break, and the byte
        // \xe9 comes back as U+00E9.
        QByteArray text("not rich\r\ntext \xe9");
        QBuffer in(&text);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QVERIFY(e.loadFromStream(&in));
        QCOMPARE(e.toPlainText(), QStringLiteral("not rich\ntext \u00e9"));
        QByteArray out;
        QBuffer outDev(&out);
        QVERIFY(outDev.open(QIODevice::WriteOnly));
        QVERIFY(e.saveToStream(&outDev));
        QVERIFY(out.startsWith("{\\rtf1"));
        // On save, that character is written as the RTF hex escape \'e9.
        QVERIFY(out.contains("text \\'e9"));
    }

    void find_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<int>("found");
        // "Pain and painful pain."
        QTest::newRow("any case") << "pain" << 0 << -1 << false << false << 0;
        // Matching case skips "Pain" at 0.
        QTest::newRow("match case") << "pain" << 0 << -1 << true << false << 9;
        // Whole words only, from 1, skips "painful" and finds 17.
        QTest::newRow("whole word") << "pain" << 1 << -1 << false << true << 17;
        // "Pain" only occurs at 0, before from = 1.
        QTest::newRow("case and word") << "Pain" << 1 << -1 << true << true << -1;
        // A match must end by "to": "pain" at 9 ends at 13, so to = 12 misses it and to = 13 fits.
        QTest::newRow("bounded end") << "pain" << 1 << 12 << false << false << -1;
        QTest::newRow("bounded, fits") << "pain" << 1 << 13 << false << false << 9;
        // An empty needle finds nothing.
        QTest::newRow("empty needle") << "" << 0 << -1 << false << false << -1;
    }
    void find()
    {
        QFETCH(QString, needle);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(int, found);
        Editor e;
        e.setPlainText(QStringLiteral("Pain and painful pain."));
        select(e, 3, 5);
        QCOMPARE(e.findText(needle, from, to, matchCase, wholeWord), found);
        // findText returns a position and leaves the user's selection where it was.
        QCOMPARE(e.textCursor().selectionStart(), 3);
    }

    void clipboardCarriesRichText()
    {
        Editor a;
        a.setPlainText(QStringLiteral("normal bold end"));
        select(a, 7, 11);
        a.setSelectionBold(true);
        a.setSelectionColor(Qt::red);
        // "bold" is 7 to 11, and the range 5 to 13 is "l bold e", with plain text on both sides of
        // the bold red run.
        select(a, 5, 13);
        std::unique_ptr<QMimeData> mime(a.createMimeDataFromSelection());
        QVERIFY(mime->hasFormat(QStringLiteral("text/rtf")));
        QVERIFY(mime->data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));
        QVERIFY(mime->hasHtml());
        QCOMPARE(mime->text(), QStringLiteral("l bold e"));

        Editor b;
        b.setPlainText(QStringLiteral("[]"));
        // Pasting at 1, between the brackets, puts the "b" of "bold" at 3, which must be bold and
        // red, while "l" at 1 stays normal.
        select(b, 1, 1);
        QVERIFY(b.canInsertFromMimeData(mime.get()));
        b.insertFromMimeData(mime.get());
        QCOMPARE(b.toPlainText(), QStringLiteral("[l bold e]"));
        QVERIFY(formatAt(b, 3).fontWeight() >= QFont::Bold);
        QCOMPARE(formatAt(b, 3).foreground().color(), QColor(Qt::red));
        QVERIFY(formatAt(b, 1).fontWeight() < QFont::DemiBold);

        // From another program: RTF only, then HTML only, then text only.
        QMimeData rtfOnly;
        // The application/rtf type is read as well as text/rtf.
        rtfOnly.setData(QStringLiteral("application/rtf"), "{\\rtf1\\ansi {\\i slanted}}");
        b.insertFromMimeData(&rtfOnly);
        QVERIFY(b.toPlainText().contains(QStringLiteral("slanted")));
        QVERIFY(b.document()->find(QStringLiteral("slanted")).charFormat().fontItalic());
        QMimeData htmlOnly;
        htmlOnly.setHtml(QStringLiteral("<u>under</u>"));
        b.insertFromMimeData(&htmlOnly);
        QVERIFY(b.document()->find(QStringLiteral("under")).charFormat().fontUnderline());
        QMimeData textOnly;
        textOnly.setText(QStringLiteral("plain"));
        b.insertFromMimeData(&textOnly);
        QVERIFY(b.toPlainText().contains(QStringLiteral("plain")));
    }

    void pastedPicturesKeepTheirOwnImage()
    {
        // Builds RTF holding a 2 by 2 PNG of one colour, hex-encoded in a \pict group.
        const auto pictureRtf = [](QColor colour) {
            QImage img(2, 2, QImage::Format_RGB32);
            img.fill(colour);
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
            return "{\\rtf1\\ansi{\\pict\\pngblip " + png.toHex() + "}}";
        };
        Editor e;
        e.setRtf(pictureRtf(Qt::red)); // its image is named like the one pasted below
        e.moveCursor(QTextCursor::End);
        QMimeData mime;
        mime.setData(QStringLiteral("text/rtf"), pictureRtf(Qt::blue));
        e.insertFromMimeData(&mime);
        QList<QRgb> colours;
        // Walks the first block's fragments and reads the first pixel of each image resource by
        // name. If the pasted image had replaced the loaded one under its name, both would read
        // blue.
        for (auto it = e.document()->begin().begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                colours << e.document()
                               ->resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()))
                               .value<QImage>()
                               .pixel(0, 0);
        }
        // The loaded picture comes first and the pasted one second, each with its own colour.
        QCOMPARE(colours, QList<QRgb>({QColor(Qt::red).rgb(), QColor(Qt::blue).rgb()}));
    }

    void notificationsAndModifiedFlag()
    {
        Editor e;
        // Content set through setRtf leaves the editor unmodified.
        e.setRtf("{\\rtf1 loaded}");
        QVERIFY(!e.isModified());
        QSignalSpy changed(&e, &QTextEdit::textChanged);
        QSignalSpy selection(&e, &QTextEdit::selectionChanged);
        select(e, 0, 3);
        // Moving the selection emits selectionChanged once.
        QCOMPARE(selection.count(), 1);
        e.setSelectionBold(true);
        // Formatting a selection counts as a text change and sets the modified flag.
        QVERIFY(changed.count() >= 1);
        QVERIFY(e.isModified());
        e.setModified(false);
        QVERIFY(!e.isModified());
    }

    void lookAndScrolling()
    {
        QWidget window;
        // The window owns the layout and, through addWidget, both child widgets.
        auto* layout = new QVBoxLayout(&window);
        auto* e = new Editor;
        auto* other = new QLineEdit;
        layout->addWidget(e);
        layout->addWidget(other);
        // One long line with spaces: since there is no horizontal bar, it must wrap, which the
        // vertical bar shows at 200 by 200.
        e->setPlainText(QString(QStringLiteral("a very long line without a break ")).repeated(50));
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(e->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!e->horizontalScrollBar()->isVisible());
        QVERIFY(e->verticalScrollBar()->isVisible());
        const QPalette p = e->palette();
        // The selection highlight looks the same whether or not the editor is active.
        QCOMPARE(p.color(QPalette::Inactive, QPalette::Highlight), p.color(QPalette::Active, QPalette::Highlight));
        QPalette grey = e->palette();
        grey.setColor(QPalette::Inactive, QPalette::Highlight, Qt::gray);
        // Even a palette set later with a different inactive highlight is brought back in line
        // with the active one.
        e->setPalette(grey);
        QCOMPARE(e->palette().color(QPalette::Inactive, QPalette::Highlight),
                 e->palette().color(QPalette::Active, QPalette::Highlight));
        e->setDoubleBuffered(true);
        QVERIFY(e->isDoubleBuffered());
    }
};

MEDROVA_TEST_MAIN(TestNoteEditor)
#include "test_note_editor.moc"
