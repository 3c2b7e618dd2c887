/*
 * Feeds raw fuzz input to one of the program's readers (table streams, LZH containers, rich-text
 * notes, backup archives, macros, INI settings) and checks invariants such as write-then-read
 * round trips and restores staying inside their folder. Each reader returns the parser's error
 * text, or an empty string when it accepted the input. readers() builds the named list once,
 * pairing each reader with regular expressions for the messages its parser may raise, and
 * isOwnError matches a returned message against them. Varying choices (restore modes, macro
 * answers) come from an FNV-1a hash of the input. initialize fixes the clock and points the
 * program directory and registry store into the scratch folder the settings readers write to.
 */
#include "reader_harness.h"

#include "app/settings_store.h"
#include "backup/backup_file.h"
#include "macro/macro_interpreter.h"
#include "notes/note_codec.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/ini_file.h"
#include "platform/program_dir.h"
#include "platform/rich_text_reader.h"
#include "platform/rich_text_writer.h"
#include "store/data_module.h"
#include "store/lzh_container.h"
#include "store/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ReaderHarness
{

namespace
{

// A broken invariant is a fault of its own: stop here so the fuzzer keeps the input.
[[noreturn]] void broken(const char* what, const char* file, int line)
{
    // The message is flushed before abort, since abort may leave stdio buffers unwritten.
    std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}
#define HARNESS_CHECK(cond) ((cond) ? void(0) : broken(#cond, __FILE__, __LINE__))

// Equal texts; when not, both are shown before the stop.
void checkSameText(const QString& expected, const QString& actual, const char* what)
{
    if (expected == actual)
        return;
    // Both texts are HTML-escaped, so a quote inside a text cannot be confused with the quotes
    // that frame it.
    std::fprintf(stderr, "expected: \"%s\"\nactual:   \"%s\"\n", qPrintable(expected.toHtmlEscaped()),
                 qPrintable(actual.toHtmlEscaped()));
    broken(what, __FILE__, __LINE__);
}

// One temporary folder per process, created on first call and removed with the static object at
// exit.
QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}
QString scratchPath(const QString& name)
{
    // The name may hold subfolders or a trailing slash, as the archive reader's "archive/" does.
    return scratch().filePath(name);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    HARNESS_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    HARNESS_CHECK(f.write(bytes) == bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file yields an empty array, so later comparisons fail through their
    // own checks.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// FNV-1a: choices the harness makes (answers, options) follow from the input alone, so a
// saved input replays the same run.
quint32 hashOf(const QByteArray& bytes)
{
    // 32-bit FNV-1a offset basis and prime. Each byte goes through quint8 so a negative char is
    // not sign-extended. An empty input hashes to the basis itself.
    quint32 h = 2166136261u;
    for (char c : bytes)
        h = (h ^ quint8(c)) * 16777619u;
    return h;
}

// ---- table files --------------------------------------------------------------------------

std::unique_ptr<Table> patientTable(bool memoCompression)
{
    auto t = std::make_unique<Table>(QStringLiteral("kbmTablePatient"));
    t->setFieldDefs(TDataModule1::patientFields());
    t->setIndexDefs(TDataModule1::patientIndexes());
    t->setMemoCompression(memoCompression);
    t->createTable();
    // A reload (the repair at start-up) finds the table sorted by the order it had before.
    t->setActiveIndex(QStringLiteral("NAME"));
    return t;
}

// Browses the rows in every order the file declares and reads every value.
void browse(Table& t)
{
    // Every declared index name plus an empty name, so the rows are also walked with no index set.
    // Because the empty name comes last, browse leaves the table in that order.
    QStringList orders;
    for (const IndexDef& d : t.indexDefs())
        orders << d.name;
    orders << QString();
    for (const QString& order : std::as_const(orders)) {
        try {
            t.setActiveIndex(order);
        } catch (const MedrovaError&) {
            continue; // an index naming a field the file does not have
        }
        // Each value is converted to text and dropped, only to make every field decode.
        for (t.first(); !t.eof(); t.next())
            for (int f = 0; f < t.fieldCount(); ++f)
                (void)t.value(f).toString();
    }
}

// compressed chooses whether the input is first unwrapped as an LZH table container.
QString readTable(const QByteArray& input, bool compressed)
{
    auto t = patientTable(compressed);
    try {
        t->loadPlainStream(compressed ? LzhContainer::decompressTable(input) : input);
    } catch (const MedrovaError& e) {
        HARNESS_CHECK(t->totalRowCount() == 0); // a refused file leaves the table as it was
        // The text goes back to the caller, to be matched against this reader's expected errors.
        return e.text();
    }
    browse(*t);
    // What the program writes back reads again, and writing that once more changes nothing.
    const QByteArray once = t->plainStream();
    const QByteArray packed = LzhContainer::compressTable(once);
    HARNESS_CHECK(LzhContainer::decompressTable(packed) == once);
    auto again = patientTable(compressed);
    // Not guarded: a stream the table wrote itself must load, and any exception escapes the
    // reader.
    again->loadPlainStream(once);
    // t was left on the empty order by browse, so both streams are written in the same order.
    again->setActiveIndex(QString());
    HARNESS_CHECK(again->totalRowCount() == t->totalRowCount());
    HARNESS_CHECK(again->plainStream() == once);
    return {};
}

QString tableFile(const QByteArray& input)
{
    return readTable(input, false);
}
QString tableContainer(const QByteArray& input)
{
    return readTable(input, true);
}

QString lzh(const QByteArray& input)
{
    // The table decode's error is kept, but the blob decode and the round trips still run.
    QString error;
    try {
        (void)LzhContainer::decompressTable(input);
    } catch (const MedrovaError& e) {
        error = e.text();
    }
    const QByteArray value = LzhContainer::decompressBlob(input);
    // The first four bytes are a little-endian declared size. Shorter inputs count as zero and
    // negative sizes clamp to zero. An input starting 0A 00 00 00 may decode to at most 10 bytes;
    // a three-byte input must decode to nothing.
    const qint32 declared = input.size() >= 4 ? qFromLittleEndian<qint32>(input.constData()) : 0;
    HARNESS_CHECK(value.size() <= std::max<qint32>(declared, 0));
    // The coder gives back any bytes it was given, in both encodings.
    HARNESS_CHECK(LzhContainer::decompressTable(LzhContainer::compressTable(input)) == input);
    HARNESS_CHECK(LzhContainer::decompressBlob(LzhContainer::compressBlob(input)) == input);
    return error;
}

// ---- rich text and notes ------------------------------------------------------------------

// The writer leaves out control characters other than tabs and line breaks.
QString withoutControls(QString text)
{
    // Carriage returns (0x0D) are removed too; only tab and line feed stay.
    text.removeIf(
        [](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n'); });
    return text;
}

void readRichText(const QByteArray& rtf)
{
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    // Laid out as a note editor would show it.
    doc.setTextWidth(600);
    (void)doc.size();
    // Controls are removed before the comparison because the writer drops them.
    const QString text = withoutControls(doc.toPlainText());
    // What the program writes for a note it read, it reads back with the same text.
    QTextDocument again;
    // The document is written, then read into a fresh document.
    RtfReader::read(RtfWriter::write(doc), &again);
    checkSameText(text, withoutControls(again.toPlainText()), "a written note reads back with its text");
}

QString rtf(const QByteArray& input)
{
    readRichText(input);
    return {};
}

QString note(const QByteArray& input)
{
    QByteArray rtf;
    try {
        // A refused input returns its text, which is matched against the two note messages.
        rtf = NoteCodec::decompress(input);
    } catch (const MedrovaError& e) {
        return e.text();
    }
    // Compressing the decoded bytes and decoding again must give the same bytes. The decoded text
    // then goes through the rich-text checks.
    HARNESS_CHECK(NoteCodec::decompress(NoteCodec::compress(rtf)) == rtf);
    readRichText(rtf);
    return {};
}

// ---- backup archives ----------------------------------------------------------------------

// Volumes of a multi-volume archive follow one another in the input, each after this mark.
const QByteArray kVolumeMark("@VOLUME@");

QString archive(const QByteArray& input)
{
    const QString dir = scratchPath(QStringLiteral("archive/"));
    // Clears the previous run's tree so every input starts from the same folders.
    QDir(dir).removeRecursively();
    HARNESS_CHECK(QDir().mkpath(dir + QStringLiteral("restore")));
    HARNESS_CHECK(QDir().mkpath(dir + QStringLiteral("outside/folder")));
    const QString archivePath = dir + QStringLiteral("in.bck");
    // For "AB@VOLUME@CD", volume 1 gets "AB" as in.bck and from moves to 10. Volume 2 gets "CD"
    // under VolumeName, and the loop ends. The fourth volume takes the whole rest, marks included.
    // An input ending in a mark writes an empty last volume.
    qsizetype from = 0;
    for (int volume = 1; volume <= 4; ++volume) {
        const qsizetype mark = input.indexOf(kVolumeMark, from);
        const qsizetype end = mark < 0 || volume == 4 ? input.size() : mark;
        writeFile(volume == 1 ? archivePath : TBackupFile::VolumeName(archivePath, volume),
                  input.mid(from, end - from));
        if (end == input.size())
            break;
        from = end + kVolumeMark.size();
    }
    // Links in the restore folder that lead outside it: a restore never writes through them.
    const QByteArray victim("kept outside the restore folder");
    // restore/patient.bin becomes a link to this file and restore/linked a link to outside/folder,
    // both leading out of the restore folder.
    writeFile(dir + QStringLiteral("outside/victim.bin"), victim);
    HARNESS_CHECK(
        QFile::link(dir + QStringLiteral("outside/victim.bin"), dir + QStringLiteral("restore/patient.bin")));
    HARNESS_CHECK(
        QFile::link(dir + QStringLiteral("outside/folder"), dir + QStringLiteral("restore/linked")));

    // The hash picks both restore modes, so a saved input replays them.
    const quint32 h = hashOf(input);
    TBackupFile b;
    b.ArchiveFlagStorePath = dir + QStringLiteral("flags.lst");
    // Errors are read back through LastErrorText, so the callback only swallows them.
    b.OnError = [](TBackupFile::ErrorCode, const QString&) {};
    b.OnNeedDisk = [&archivePath](int disk) {
        // A volume counts as inserted only when its file was written above.
        return QFileInfo::exists(TBackupFile::VolumeName(archivePath, disk));
    };

    QString error;
    // A failed contents read records its error, but both restores are still attempted.
    if (const auto contents = b.ReadArchiveContents(archivePath); !contents)
        error = b.LastErrorText();
    // Restored by bare names, then by full paths over what the first restore left.
    for (const bool fullPath : {false, true}) {
        b.RestoreFullPath = fullPath;
        // The first pass uses h % 4 and the second (h >> 2) % 4. For h = 6, the modes are 2 and
        // then 1.
        b.RestoreMode = TRestoreMode((fullPath ? h >> 2 : h) % 4);
        try {
            // An error is recorded only when the restore fails with a code other than NoError. A
            // later error replaces an earlier one.
            if (!b.RestoreArchive(archivePath, dir + QStringLiteral("restore")) &&
                b.LastError() != TBackupFile::NoError)
                error = b.LastErrorText();
        } catch (const MedrovaError& e) {
            error = e.text();
        }
    }
    // After both passes, the file behind the link is unchanged, the linked folder is still empty,
    // and outside holds only its original two entries, victim.bin and folder.
    HARNESS_CHECK(readFile(dir + QStringLiteral("outside/victim.bin")) == victim);
    HARNESS_CHECK(QDir(dir + QStringLiteral("outside/folder"))
                      .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    HARNESS_CHECK(QDir(dir + QStringLiteral("outside"))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                      .size() == 2);
    return error;
}

// ---- macros -------------------------------------------------------------------------------

// A host that answers every list and box at once, with answers that follow from the input.
class FuzzMacroHost final : public MacroHost
{
public:
    // Setting the low bit keeps the state nonzero, because xorshift stays at zero forever once
    // there.
    explicit FuzzMacroHost(quint32 seed) : m_state(seed | 1u)
    {
        static const char* const sexes[] = {"M", "F", "Male", "female", "", "x"};
        const QDate births[] = {QDate(1980, 3, 10),  QDate(2024, 6, 1), QDate(2020, 2, 29),
                                QDate(1899, 12, 30), QDate(1, 1, 1),    QDate(2030, 1, 1)};
        // The next() calls run in a fixed order, so one seed always gives the same patient. Each
        // name is empty when next() % 8 is zero, one time in eight.
        m_patient.fields = {
            {QStringLiteral("LastName"), next() % 8 ? QStringLiteral("o'neil-SMITH") : QString()},
            {QStringLiteral("FirstName"), next() % 8 ? QStringLiteral("mary ann") : QString()},
            {QStringLiteral("Sex"), QString::fromLatin1(sexes[next() % 6])},
            {QStringLiteral("DateOfBirth"), births[next() % 6]},
            {QStringLiteral("SSNum"), QStringLiteral("123-45-6789")},
            {QStringLiteral("Diagnosies"), QStringLiteral("appendectomy")}};
        // A history row exists three times in four. Otherwise synchronizeData returns nullopt.
        if (next() % 4) {
            const bool filled = next() % 2;
            m_history = MacroRow{};
            m_history->fields = {
                {QStringLiteral("FHx"), filled ? QStringLiteral("father with CAD") : QString()},
                {QStringLiteral("SHx"), filled ? QStringLiteral("nonsmoker") : QString()},
                {QStringLiteral("PMHx"), filled ? QStringLiteral("asthma") : QString()},
                {QStringLiteral("Allergies"), QStringLiteral("NKDA")},
                {QStringLiteral("MedList"), QStringLiteral("lisinopril 10 mg\r\nmetformin 500 mg\r\n")},
                {QStringLiteral("Smoker"), bool(next() % 2)}};
        }
        // Field mode is on one time in eight.
        m_fieldMode = next() % 8 == 0;
        // The starting text is what textBeforeCursor reports, and every successful paste extends
        // it.
        m_note = next() % 2 ? QStringLiteral("Symptoms for the last ") : QStringLiteral("Seen a ");
    }

    bool paste(const QString& text, bool) override
    {
        // One paste in 32 fails and leaves the note text unchanged.
        if (next() % 32 == 0)
            return false;
        m_note += text;
        return true;
    }
    Answer message(MessageType, Buttons buttons, const QString&) override
    {
        // Ok always answers Ok and OkCancel answers either way. Any other button set answers No
        // three times in four, otherwise Yes.
        switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::OkCancel:
            return next() % 2 ? Answer::Ok : Answer::Cancel;
        default:
            return next() % 4 ? Answer::No : Answer::Yes;
        }
    }
    MacroRow patient() override { return m_patient; }
    std::optional<MacroRow> synchronizeData() override { return m_history; }
    bool fieldMode() override { return m_fieldMode; }
    QDate defaultNoteDate() override { return QDate(2024, 6, 15); }
    QString userName() override { return QStringLiteral("drsmith"); }
    QString textBeforeCursor() override { return m_note; }
    void setFontSize(int) override {}
    void setFontName(const QString&) override {}
    bool pickPrinter(const QString&) override { return false; }
    PickAction pick(const PickRequest& request) override
    {
        // Asked again because the last answer could not be used: leave the list.
        if (request.repeated)
            return PickAction::skip();
        // Zero to three indices, each in -1..n. For n = 3, next() % 5 gives 0..4, so the indices
        // run from -1 to 3, and both -1 and 3 fall outside the list.
        const int n = int(request.items.size());
        QList<int> selection;
        for (quint32 k = next() % 4; k > 0; --k)
            selection << int(next() % quint32(n + 2)) - 1; // now and then beside the items
        // Cancel, skip and close each come one time in 16. In-line paste comes twice in 16,
        // per-line and every-other-line paste once each, and double click the remaining nine.
        switch (next() % 16) {
        case 0:
            return PickAction::cancel();
        case 1:
            return PickAction::skip();
        case 2:
            return PickAction::close();
        case 3:
        case 4:
            return PickAction::paste(PickAction::Kind::PasteInLine, selection);
        case 5:
            return PickAction::paste(PickAction::Kind::PastePerLine, selection);
        case 6:
            return PickAction::paste(PickAction::Kind::PasteEveryOtherLine, selection);
        default:
            // On an empty list the double click targets index -1.
            return PickAction::doubleClick(n > 0 ? int(next() % quint32(n)) : -1, selection);
        }
    }

private:
    // Xorshift32 with shifts 13, 17 and 5. The sequence depends only on the seed.
    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

    quint32 m_state;
    MacroRow m_patient;
    std::optional<MacroRow> m_history;
    bool m_fieldMode = false;
    QString m_note;
};

QString macro(const QByteArray& input)
{
    // The host is seeded with the input's hash, so every answer replays.
    FuzzMacroHost host(hashOf(input));
    MacroSession session;
    MacroInterpreter run(host, session);
    // The input bytes are decoded as Windows-1252 before they run.
    run.run(CodePage::fromCp1252(input));
    HARNESS_CHECK(run.stopRequested()); // the run has ended
    return {};
}

// ---- settings -----------------------------------------------------------------------------

QString mainIni(const QByteArray& input)
{
    // The same bytes become both the main INI and the registry store, so both readers see fuzzed
    // content.
    writeFile(mainIniPath(), input);
    writeFile(registryStorePath(), input);
    const IniFile ini = IniFile::load(mainIniPath());
    struct Entry {
        QString section, key;
        std::optional<QString> value;
    };
    std::vector<Entry> read;
    QString error;
    // Every section and key the file names (the first few), read the ways the program reads.
    const QStringList sections = ini.sections().mid(0, 6);
    for (const QString& section : sections) {
        (void)IniLoadList(section);
        const auto entries = ini.entries(section);
        for (size_t i = 0; i < entries.size() && i < 6; ++i) {
            const QString& key = entries[i].first;
            const std::optional<QString> stored = ini.value(section, key);
            const QString text = IniReadText(section, key, QStringLiteral("default"));
            // An empty stored value reads as the default. Any other value reads as its first 2047
            // characters, so a 3000-character value comes back cut to 2047.
            HARNESS_CHECK(text == (stored->isEmpty() ? QStringLiteral("default") : stored->left(2047)));
            (void)IniReadNumber(section, key, 7);
            (void)IniReadFlag(section, key, true);
            try {
                (void)IniReadDate(section, key, QDateTime(QDate(2024, 6, 15), QTime(8, 30)));
            } catch (const MedrovaError& e) {
                error = e.text();
            }
            // Each key read is remembered with its stored value, to be compared after the write.
            read.push_back({section, key, stored});
        }
    }
    (void)RegReadText(QStringLiteral("PASSWORD"), QStringLiteral("PWRD"), QString());
    (void)RegReadText(QStringLiteral("USERS"), QStringLiteral("GuestPWRD"), QString());

    // A write changes its own key and no other.
    IniWriteText(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("written"));
    const IniFile after = IniFile::load(mainIniPath());
    HARNESS_CHECK(after.value(QStringLiteral("Fuzz"), QStringLiteral("Key")) == QStringLiteral("written"));
    // Fuzz/Key is skipped, case-insensitively, since the write may replace it. Every other
    // remembered value must be unchanged, including values that were absent.
    for (const Entry& e : read)
        if (e.section.compare(QLatin1String("Fuzz"), Qt::CaseInsensitive) != 0 ||
            e.key.compare(QLatin1String("Key"), Qt::CaseInsensitive) != 0)
            HARNESS_CHECK(after.value(e.section, e.key) == e.value);
    return error;
}

QString iniDate(const QByteArray& input)
{
    // The input follows "LastBackup=", so an input with line breaks can add further lines and
    // sections.
    writeFile(mainIniPath(), "[User]\r\nLastBackup=" + input);
    QDateTime when;
    try {
        when = IniReadDate(QStringLiteral("User"), QStringLiteral("LastBackup"),
                           QDateTime(QDate(2024, 6, 15), QTime()));
    } catch (const MedrovaError& e) {
        return e.text();
    }
    // A date the program writes reads back as the same date and time (to the second).
    if (when.isValid()) {
        // Milliseconds are dropped before the round trip: 08:30:15.250 becomes 08:30:15.000.
        const QDateTime seconds = when.addMSecs(-when.time().msec());
        HARNESS_CHECK(Dates::parseDateTimeText(Dates::dateTimeText(seconds)) == seconds);
    }
    return {};
}

QRegularExpression exact(const QString& text)
{
    // \A and \z anchor the whole message, and escape makes the text literal, so a "." matches only
    // a dot.
    return QRegularExpression(QStringLiteral("\\A") + QRegularExpression::escape(text) +
                              QStringLiteral("\\z"));
}
QRegularExpression pattern(const QString& re)
{
    // The group keeps an alternation in re anchored as a whole. DotMatchesEverything lets ".*"
    // span line breaks in quoted text.
    return QRegularExpression(QStringLiteral("\\A(?:") + re + QStringLiteral(")\\z"),
                              QRegularExpression::DotMatchesEverythingOption);
}

std::vector<QRegularExpression> tableErrors()
{
    return {exact(QStringLiteral("Invalid stream format")),
            exact(QStringLiteral("Stream read error")),
            exact(QStringLiteral("Invalid property value")),
            pattern(QStringLiteral("Unknown field type \\(.*\\)")),
            exact(QStringLiteral("Couldnt determine field count for load.")),
            exact(QStringLiteral("Too many fielddefs. Please raise KBM_MAX_FIELDS value."))};
}

std::vector<QRegularExpression> containerErrors()
{
    return {exact(QStringLiteral("Stream read error")), exact(QStringLiteral("Not LZH Compressed !")),
            exact(QStringLiteral("Decompression Error: Size Mismatch !")),
            exact(QStringLiteral("CRC Decompression Error !"))};
}

std::vector<QRegularExpression> archiveErrors()
{
    std::vector<QRegularExpression> out;
    // Each code from ErrReadFile to ErrUnsafeName, inclusive, yields its text, optionally followed
    // by ": " and a detail. A text "X" matches both "X" and "X: in.bck".
    for (int code = TBackupFile::ErrReadFile; code <= TBackupFile::ErrUnsafeName; ++code)
        out.push_back(
            pattern(QRegularExpression::escape(TBackupFile::ErrorText(TBackupFile::ErrorCode(code))) +
                    QStringLiteral("(?:: .*)?")));
    return out;
}

} // namespace

const std::vector<Reader>& readers()
{
    // Built once, on the first call, by the lambda.
    static const std::vector<Reader> all = [] {
        // The container reader's input goes through container decoding and then table decoding, so
        // either set of messages may come back.
        std::vector<QRegularExpression> both = tableErrors();
        for (auto& e : containerErrors())
            both.push_back(e);
        return std::vector<Reader>{
            {"table_file", tableFile, tableErrors()},
            {"lzh", lzh, containerErrors()},
            {"table_container", tableContainer, both},
            {"rtf", rtf, {}, true},
            {"note",
             note,
             {exact(QStringLiteral("The file is not a valid compressed note.")),
              exact(QStringLiteral("The compressed note is too large to open."))},
             true},
            {"archive", archive, archiveErrors()},
            {"macro", macro, {}},
            {"main_ini", mainIni, {pattern(QStringLiteral("'.*' is not a valid date and time"))}},
            {"ini_date", iniDate, {pattern(QStringLiteral("'.*' is not a valid date and time"))}},
        };
    }();
    return all;
}

const Reader* find(const QString& name)
{
    // Exact, case-sensitive match on the name. nullptr when none matches.
    for (const Reader& r : readers())
        if (name == QLatin1String(r.name))
            return &r;
    return nullptr;
}

bool isOwnError(const Reader& reader, const QString& message)
{
    // A message may quote broken text (a lone surrogate from a wide text), which no regular
    // expression matches: compare its UTF-8 round trip, where such characters are replaced.
    const QString text = QString::fromUtf8(message.toUtf8());
    // True on the first matching expression, false for an empty list.
    for (const QRegularExpression& re : reader.errors)
        if (re.match(text).hasMatch())
            return true;
    return false;
}

void initialize()
{
    // A fixed clock, so code asking for the current time sees the same moment every run. It is
    // static so it outlives its install.
    static FixedClock clock(QDateTime(QDate(2024, 6, 15), QTime(9, 45)));
    Clock::install(&clock);
    // Fails at once if the temporary folder could not be created.
    HARNESS_CHECK(scratch().isValid());
    const QString home = scratchPath(QStringLiteral("home"));
    HARNESS_CHECK(QDir().mkpath(home));
    // The program directory becomes a fresh folder inside the scratch folder.
    ProgramDir::set(home);
    // The registry variable points at a scratch file. encodeName gives the path in the local 8-bit
    // encoding.
    qputenv("MEDROVA_REGISTRY", QFile::encodeName(scratchPath(QStringLiteral("registry.ini"))));
}

} // namespace ReaderHarness
