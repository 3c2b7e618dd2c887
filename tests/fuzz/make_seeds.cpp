// Writes the fuzzers' seed corpora: small valid files made by the program's own writers.
// Usage: fuzz_seeds SOURCE_DIR OUTPUT_DIR (OUTPUT_DIR/<reader>/ gets the files).

#include "backup/backup_file.h"
#include "notes/note_codec.h"
#include "platform/code_page.h"
#include "platform/rich_text_reader.h"
#include "platform/rich_text_writer.h"
#include "store/data_module.h"
#include "store/lzh_container.h"
#include "store/table_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QtEndian>
#include <cstdio>

namespace
{

// Output root taken from the command line in main; put writes one subfolder per reader beneath it.
QString g_out;

// Any failure to open the file, or a short write, stops the program with qFatal, so an incomplete
// corpus is never left without notice.
void put(const char* reader, const QString& name, const QByteArray& bytes)
{
    const QString dir = g_out + QLatin1Char('/') + QLatin1String(reader);
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
}

// Unlike a plain read, this aborts on an unreadable file, so a missing source fixture stops seed
// generation.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// ---- tables -------------------------------------------------------------------------------

Row row(std::vector<QVariant> values)
{
    // Holds the values by position, one per field definition, with a null QVariant for an empty
    // field.
    Row r;
    r.values = std::move(values);
    return r;
}

// TableFile::write takes pointers to rows. The pointers refer to rows, which outlives the call, so
// they stay valid for the whole write.
QByteArray stream(const std::vector<FieldDef>& fields, const std::vector<IndexDef>& indexes,
                  const std::vector<Row>& rows)
{
    std::vector<const Row*> ptrs;
    for (const Row& r : rows)
        ptrs.push_back(&r);
    return TableFile::write(fields, indexes, ptrs);
}

// Each pair names a seed and holds a table stream. The patient seed mixes a full row with one that
// is mostly null, has non-ASCII names and holds a 1000-character text field.
std::vector<std::pair<QString, QByteArray>> tableStreams()
{
    std::vector<std::pair<QString, QByteArray>> out;
    const double dob = 29281; // 1980-03-01
    out.emplace_back(QStringLiteral("patient"),
                     stream(TDataModule1::patientFields(), TDataModule1::patientIndexes(),
                            {row({QStringLiteral("Doe"), QStringLiteral("Jane"), dob, QStringLiteral("F"),
                                  QStringLiteral("123-45-6789"), QStringLiteral("appendectomy 1999"), 45000.0,
                                  45300.0, QVariant(), 7, QStringLiteral("mammogram due")}),
                             row({QStringLiteral("Müller"), QStringLiteral("Zoë"), QVariant(),
                                  QStringLiteral("M"), QVariant(), QString(1000, QLatin1Char('x')),
                                  QVariant(), QVariant(), QVariant(), 8, QVariant()})}));
    // The vector is sized to the history field list, so every field not set below stays null.
    std::vector<QVariant> history(TDataModule1::historyFields().size());
    history[0] = 7;
    history[1] = QStringLiteral("asthma\r\nGERD");
    history[3] = true;
    history[7] = false;
    history[8] = 45123.0;
    out.emplace_back(QStringLiteral("history"), stream(TDataModule1::historyFields(), {}, {row(history)}));
    // "Heart" appears twice under the category index, so the reader meets duplicate keys.
    out.emplace_back(QStringLiteral("category"),
                     stream(TDataModule1::categoryFields(),
                            {IndexDef::make(QStringLiteral("Cat_Index"), QStringLiteral("CATEGORY"))},
                            {row({QStringLiteral("Heart")}), row({QStringLiteral("Lungs")}),
                             row({QStringLiteral("Heart")})}));
    out.emplace_back(
        QStringLiteral("dx"),
        stream(
            TDataModule1::dxFields(), {IndexDef::make(QStringLiteral("DXIndex"), QStringLiteral("Dx"), true)},
            {row({QStringLiteral("Cough"), QStringLiteral("{Header}\r\n{List dry,wet} cough for {Interval}."),
                  QStringLiteral("Acute")})}));
    // Field definitions with no rows and no indexes give the smallest valid table.
    out.emplace_back(QStringLiteral("empty"), stream(TDataModule1::insertsFields(), {}, {}));
    // Every type a file may declare, each with a value.
    std::vector<FieldDef> all = {FieldDef::make(QStringLiteral("S"), FieldType::String, 20),
                                 FieldDef::make(QStringLiteral("Si"), FieldType::SmallInt),
                                 FieldDef::make(QStringLiteral("W"), FieldType::Word),
                                 FieldDef::make(QStringLiteral("A"), FieldType::AutoInc),
                                 FieldDef::make(QStringLiteral("F"), FieldType::Float),
                                 FieldDef::make(QStringLiteral("C"), FieldType::Currency),
                                 FieldDef::make(QStringLiteral("L"), FieldType::LargeInt),
                                 FieldDef::make(QStringLiteral("T"), FieldType::Time),
                                 FieldDef::make(QStringLiteral("DT"), FieldType::DateTime),
                                 FieldDef::make(QStringLiteral("G"), FieldType::Guid, 38),
                                 FieldDef::make(QStringLiteral("B"), FieldType::Blob)};
    // The row gives one value per field, in declaration order. The index covers two fields, "F;S".
    out.emplace_back(
        QStringLiteral("types"),
        stream(all, {IndexDef::make(QStringLiteral("ByF"), QStringLiteral("F;S"), true, true)},
               {row({QStringLiteral("a"), -300, 65535, 5, 3.25, 12.3456, qint64(1) << 40, 0.5, 45000.75,
                     QStringLiteral("{00000000-0000-0000-0000-000000000000}"), QStringLiteral("raw")})}));
    return out;
}

// ---- rich text ----------------------------------------------------------------------------

std::vector<std::pair<QString, QByteArray>> richTexts(const QString& sourceDir)
{
    std::vector<std::pair<QString, QByteArray>> out;
    {
        // The first note covers a bold font run, non-ASCII punctuation, a superscript, a decimal
        // list and a tab.
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        bold.setFontFamilies({QStringLiteral("Arial")});
        bold.setFontPointSize(12);
        c.insertText(QStringLiteral("Doe, Jane  DOB: 3/1/1980  Visit Date: 6/15/2024"), bold);
        c.insertBlock();
        c.insertText(QStringLiteral("This 44 year old female presents with cough for 3 days. Temp 38\u00B0C, "
                                    "caf\u00E9, \u2013 \u201Cquoted\u201D."));
        QTextCharFormat sup;
        sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        c.insertText(QStringLiteral("2"), sup);
        c.insertBlock();
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDecimal);
        c.createList(lf);
        c.insertText(QStringLiteral("first"));
        c.insertBlock();
        c.insertText(QStringLiteral("second\tafter a tab"));
        out.emplace_back(QStringLiteral("note"), RtfWriter::write(doc));
    }
    {
        // The second note covers block margins, a negative first-line indent, centring, and a 2×2
        // table whose last cell holds an image stored as a document resource.
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextBlockFormat indented;
        indented.setLeftMargin(40);
        indented.setTextIndent(-20);
        indented.setAlignment(Qt::AlignHCenter);
        c.setBlockFormat(indented);
        c.insertText(QStringLiteral("Vitals"));
        QTextTable* t = c.insertTable(2, 2);
        t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("BP"));
        t->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("120/80"));
        t->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("Pulse"));
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("dot.png")), image);
        QTextImageFormat img;
        img.setName(QStringLiteral("dot.png"));
        t->cellAt(1, 1).firstCursorPosition().insertImage(img);
        out.emplace_back(QStringLiteral("table"), RtfWriter::write(doc));
    }
    // The reader's fixtures, as our writer writes them back.
    for (const QString& name :
         QDir(sourceDir + QStringLiteral("/tests/data/rtf")).entryList({QStringLiteral("*.rtf")})) {
        // Each RTF fixture is read and then written again by the program's own writer, and saved
        // under its base name.
        QTextDocument doc;
        RtfReader::read(readAll(sourceDir + QStringLiteral("/tests/data/rtf/") + name), &doc);
        out.emplace_back(QFileInfo(name).baseName(), RtfWriter::write(doc));
    }
    return out;
}

// ---- archives -----------------------------------------------------------------------------

// Renames the entry stored under `from` (the writer stores full paths).
QByteArray renameEntry(QByteArray archive, const QByteArray& from, const QByteArray& to)
{
    // Finds the first occurrence of the old name and needs at least four bytes before it. Those
    // four bytes are overwritten with the new name's length as a 32-bit little-endian integer. A
    // name that is not found gives -1, which fails the same check and aborts.
    const qsizetype at = archive.indexOf(from);
    if (at < 4)
        qFatal("entry not found");
    archive.replace(at, from.size(), to);
    qToLittleEndian(qint32(to.size()), archive.data() + at - 4);
    return archive;
}

void archives()
{
    QTemporaryDir dir;
    const QString base = dir.path() + QLatin1Char('/');
    // Unlike put, this helper does not check whether the open or the write succeeded.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(base + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    write(QStringLiteral("patient.bin"), "TPF0 patient rows");
    write(QStringLiteral("main.ini"), "[User]\r\nLastUserName=Guest\r\n");
    write(QStringLiteral("empty.txt"), QByteArray());
    QByteArray notes;
    // Lines are added until the text reaches at least 20000 bytes, giving repetitive content that
    // compresses well.
    for (int i = 0; notes.size() < 20000; ++i)
        notes += "Note line " + QByteArray::number(i) + " with some text\r\n";
    write(QStringLiteral("notes.txt"), notes);

    // OnNeedDisk always answers yes, so a split archive goes on to its next volume without a
    // prompt. Volumes from the second on are appended after an "@VOLUME@" marker and then deleted,
    // so the next call does not pick up stale volumes.
    auto make = [&](TCompressionLevel level, bool ids, const QStringList& files, qint64 maxSize = 0) {
        TBackupFile b;
        b.BackupTitle = QStringLiteral("Medrova backup 6/15/2024");
        b.CompressionLevel = level;
        b.SaveFileID = ids;
        b.MaxSize = maxSize;
        b.ArchiveFlagStorePath = base + QStringLiteral("flags.lst");
        b.OnNeedDisk = [](int) { return true; };
        QStringList patterns;
        for (const QString& f : files)
            patterns << base + f;
        const QString archive = base + QStringLiteral("out.bck");
        if (!b.WriteArchive(patterns, archive))
            qFatal("backup failed: %s", qPrintable(b.LastErrorText()));
        QByteArray bytes = readAll(archive);
        for (int v = 2; QFile::exists(TBackupFile::VolumeName(archive, v)); ++v) {
            bytes += "@VOLUME@" + readAll(TBackupFile::VolumeName(archive, v));
            QFile::remove(TBackupFile::VolumeName(archive, v));
        }
        return bytes;
    };
    // The temporary folder path in CP1252, the form searched for in the archive bytes when
    // renaming the stored full paths below.
    const QByteArray stored = CodePage::toCp1252(base);
    put("archive", QStringLiteral("list"),
        make(clDefault, true, {QStringLiteral("patient.bin"), QStringLiteral("main.ini")}));
    // An uncompressed archive that also holds an empty file.
    put("archive", QStringLiteral("stored"),
        make(clNone, false, {QStringLiteral("empty.txt"), QStringLiteral("main.ini")}));
    // Names as an older installation stored them, one in a folder the restore may recreate.
    put("archive", QStringLiteral("drive"),
        renameEntry(
            renameEntry(make(clFastest, false, {QStringLiteral("patient.bin"), QStringLiteral("main.ini")}),
                        stored + "patient.bin", "c:\\medrova\\patient.bin"),
            stored + "main.ini", "c:\\linked\\main.ini"));
    QFile::resize(base + QStringLiteral("notes.txt"), 0);
    QByteArray incompressible(20000, Qt::Uninitialized);
    // A fixed seed makes the random bytes, and so the corpus, the same on every run.
    QRandomGenerator random(22);
    for (char& c : incompressible)
        c = char(random.generate());
    write(QStringLiteral("notes.txt"), incompressible);
    // Random bytes barely compress, and the smallest volume limit is set, to produce the seed
    // named for volumes.
    put("archive", QStringLiteral("volumes"),
        make(clDefault, true, {QStringLiteral("notes.txt")}, TBackupFile::MinMaxSize));
}

// ---- macros -------------------------------------------------------------------------------

void macros(const QString& sourceDir)
{
    // One presentation from each starter file, and the commands the starter set leaves out.
    const QString folder = sourceDir + QStringLiteral("/data/starter/macros/");
    // Each starter file is split on lines that begin with "=== ". The text after the first such
    // line has its heading line dropped, is cut to 2000 characters and is stored as CP1252. Files
    // with no such line are skipped.
    int n = 0;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.txt")})) {
        const QString text = QString::fromUtf8(readAll(folder + name));
        const QStringList parts = text.split(QStringLiteral("\n=== "));
        if (parts.size() < 2)
            continue;
        QString body = parts.at(1);
        body = body.mid(body.indexOf(QLatin1Char('\n')) + 1);
        put("macro", QStringLiteral("starter%1").arg(++n), CodePage::toCp1252(body.left(2000)));
    }
    // Hand-written commands covering nesting, conditions, empty list items, unknown commands and
    // case variants. The last entry leaves conditions and braces unclosed.
    const char* const extra[] = {
        "{ListR3 left,right} side. {IfListR3=2 {List mild,severe} on the right.}{IfListR3='left' left side.}"
        "{ListR3 left-sided,right-sided}{IfListR3~1 not one}{IfListR3>1 more}{IfListR3<2 less}",
        "{IfAge<18 Parents were present.}{IfAge>12 teen {IfAge=13 thirteen}}{IfAge~5 {Age}}",
        "{List {FirstNameProper} is improving,{FirstNameProper} is unchanged,a,,b,}",
        "{List {FirstNameProper{Sex}} is here,absent}{Foo}{Hello world}{List {List a}}{Sex {Age}}",
        "{FHx} {SHx} {PMHx} {PShxHosp} {SSNum} {Allergies} {ListChronicMeds} {IfSmoker quit}{Smoker}",
        "{IfMale He}{IfFemale She} {LastNameProper}, {FirstName} {LastName} {DOB} {Date} {Time} {UserName}"
        "{Enter}{Tab}{Header}",
        "Seen a {Interval} ago. Return in {Future}. Symptoms every {Interval}.",
        "{FontSize 14}{Font Courier New}{BoldOn}Bold{BoldOff}{ChngPrinter 0}{ChngPrinter HP}",
        "{IfAge>12} {IfListR1=x} {IfAge>5 open",
    };
    n = 0;
    for (const char* m : extra)
        put("macro", QStringLiteral("commands%1").arg(++n), QByteArray(m));
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is set before QGuiApplication is created, so the image and
    // text-document work needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds SOURCE_DIR OUTPUT_DIR\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    g_out = QString::fromLocal8Bit(argv[2]);

    // Each table stream is saved twice: raw for the table reader and compressed for the container
    // reader.
    for (const auto& [name, bytes] : tableStreams()) {
        put("table_file", name, bytes);
        put("table_container", name, LzhContainer::compressTable(bytes));
    }
    // The lzh seeds cover a short string, runs of repeated bytes, the blob form and a whole table.
    put("lzh", QStringLiteral("check"), LzhContainer::compressTable("123456789"));
    put("lzh", QStringLiteral("spaces"),
        LzhContainer::compressTable(QByteArray(300, ' ') + QByteArray(1000, 'a')));
    put("lzh", QStringLiteral("blob"), LzhContainer::compressBlob("Past medical history: asthma, GERD"));
    put("lzh", QStringLiteral("table"), LzhContainer::compressTable(tableStreams().front().second));

    // Every rich text is written as plain RTF and also in the compressed note form.
    for (const auto& [name, rtf] : richTexts(source)) {
        put("rtf", name, rtf);
        put("note", name, NoteCodec::compress(rtf));
    }
    archives();
    macros(source);

    // The settings seed uses CRLF lines, several sections, a comment line and backslashes in
    // values. The placement seed below uses LF line ends only.
    put("main_ini", QStringLiteral("settings"),
        "[User]\r\nLastUserName=Dr Smith\r\nLastUser=0\r\n\r\n[MenuUserList]\r\n0=~Dr "
        "Smith\r\n1=~Guest\r\n\r\n"
        "[PtDataFile]\r\nENCRYPTED=TRUE\r\n\r\n[Dr Smith]\r\nMacroFile=Dx.dxm\r\nNoteFolder=C:\\My "
        "Documents\\\r\n"
        "FontSize=10\r\nLastBackup=6/1/2024 8:30:00 AM\r\nShowHints=False\r\n; a comment\r\n\r\n"
        "[MRU Items]\r\nF0=c:\\notes\\Doe, Jane  DOB 03-01-80  Visit Date 06-15-24.RTE7\r\n");
    put("main_ini", QStringLiteral("placement"),
        "[MenuPosition]\nFlags=0\nShowCmd=1\nPixelsPerInch=96\nMinMaxPos=-1,-1,-1,-1\nNormPos=10,20,410,"
        "320\n");
    // The date seeds cover a date alone, a date with a 12-hour time and seconds, and a 24-hour
    // time without seconds.
    put("ini_date", QStringLiteral("date"), "6/1/2024");
    put("ini_date", QStringLiteral("datetime"), "12/30/1899 11:59:59 PM");
    put("ini_date", QStringLiteral("short"), "2/29/2024 13:05");
    return 0;
}
