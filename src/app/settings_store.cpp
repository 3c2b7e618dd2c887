/*
 * Reads and writes program settings in Main.ini in the program folder and in a per-user store read
 * through QSettings in INI format. It also offers a few text, drive and printer helpers. Every INI
 * read or write takes one process-wide mutex and loads the whole file afresh. Writes go through
 * change(), which loads, edits and saves under that lock and throws MedrovaError if saving fails.
 * Lists are stored as keys "0" to "n-1", each value prefixed with a tilde that IniLoadList strips.
 */
#include "app/settings_store.h"

#include "platform/code_page.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/printers.h"
#include "platform/program_dir.h"
#include "platform/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>

namespace {
// The longest value any INI read returns; longer stored values are cut to this many characters.
constexpr qsizetype kMaxValueLength = 2047;
const QString kTitle = QStringLiteral("Medrova");

// A function-local static, so the mutex exists before its first use whatever the order of static
// initialisation.
QMutex& iniMutex()
{
    static QMutex m;
    return m;
}

// Returns nullopt only when the key is absent, so callers can tell a missing key from a present
// empty value.
std::optional<QString> readValue(const QString& section, const QString& key)
{
    QMutexLocker lock(&iniMutex());
    auto v = IniFile::load(mainIniPath()).value(section, key);
    if (v)
        *v = v->left(kMaxValueLength);
    return v;
}

// Load, edit and save happen under one lock, so two writers in this process cannot lose each
// other's changes between the load and the save.
template <typename Change>
void change(Change&& fn)
{
    QMutexLocker lock(&iniMutex());
    const QString path = mainIniPath();
    IniFile ini = IniFile::load(path);
    fn(ini);
    if (!ini.save(path))
        throw MedrovaError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
}

// Whole decimal numbers with an optional sign; anything else is not a number.
std::optional<int> parseWhole(const QString& text)
{
    bool ok = false;
    // Base 10 only: "12" gives 12 and "-3" gives -3, while "12a" or "" give nullopt.
    const int v = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

QSettings registry() { return QSettings(registryStorePath(), QSettings::IniFormat); }
} // namespace

QString mainIniPath() { return ProgramDir::file(QStringLiteral("Main.ini")); }

QString IniReadText(const QString& section, const QString& key, const QString& defaultText)
{
    const auto v = readValue(section, key);
    // An empty stored value counts as absent: a key present with "" returns defaultText.
    return (v && !v->isEmpty()) ? *v : defaultText;
}

void IniWriteText(const QString& section, const QString& key, const QString& value)
{
    change([&](IniFile& ini) { ini.setValue(section, key, value); });
}

void IniWriteTexts(const QString& section, const QList<QPair<QString, QString>>& values)
{
    change([&](IniFile& ini) {
        for (const auto& [key, value] : values)
            ini.setValue(section, key, value);
    });
}

int IniReadNumber(const QString& section, const QString& key, int defaultValue)
{
    const auto v = readValue(section, key);
    if (!v)
        return defaultValue;
    // A stored value that is not a whole number, such as "abc", also yields defaultValue.
    return parseWhole(*v).value_or(defaultValue);
}

void IniWriteNumber(const QString& section, const QString& key, int value)
{
    IniWriteText(section, key, QString::number(value));
}

bool IniReadFlag(const QString& section, const QString& key, bool defaultValue)
{
    const auto v = readValue(section, key);
    // Only "true" in any letter case reads as true, so "Yes" or "1" read as false; a missing key
    // uses defaultValue.
    const QString text = v ? *v : (defaultValue ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    return text.toUpper() == QLatin1String("TRUE");
}

void IniWriteFlag(const QString& section, const QString& key, bool value)
{
    // Writes "TRUE" or "False"; IniReadFlag compares upper-cased text, so the mixed case reads
    // back correctly.
    IniWriteText(section, key, value ? QStringLiteral("TRUE") : QStringLiteral("False"));
}

QDateTime IniReadDate(const QString& section, const QString& key, const QDateTime& defaultValue)
{
    const QString text = IniReadText(section, key, Dates::dateTimeText(defaultValue));
    if (text.isEmpty())
        return defaultValue;
    // A stored value that does not parse throws rather than falling back to defaultValue.
    if (auto dt = Dates::parseDateTimeText(text))
        return *dt;
    throw MedrovaError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

QStringList IniLoadList(const QString& section)
{
    QMutexLocker lock(&iniMutex());
    const IniFile ini = IniFile::load(mainIniPath());
    const auto entries = ini.entries(section);
    // One pass over the section (a lookup per item would cost the square of its length); the
    // first entry of a key counts, as for single reads. Decimal keys have no letter case.
    QHash<QString, QString> byKey;
    byKey.reserve(qsizetype(entries.size()));
    for (const auto& [key, value] : entries)
        if (!byKey.contains(key))
            byKey.insert(key, value);
    // count is the number of entries, including duplicate and non-numeric keys; an index with no
    // key gives an empty item. For example, keys "0", "1" and "x" give three items, the third
    // empty.
    const qsizetype count = qsizetype(entries.size());
    QStringList out;
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        out << byKey.value(QString::number(i)).left(kMaxValueLength).mid(1);
    return out;
}

void IniSaveList(const QString& section, const QStringList& items)
{
    change([&](IniFile& ini) {
        // Erasing first removes the items beyond the new length that an earlier, longer list left
        // behind.
        ini.eraseSection(section);
        for (qsizetype i = 0; i < items.size(); ++i)
            ini.setValue(section, QString::number(i), QLatin1Char('~') + items.at(i));
    });
}

QString registryStorePath()
{
    // A non-empty MEDROVA_REGISTRY names the store file directly.
    const QString env = qEnvironmentVariable("MEDROVA_REGISTRY");
    if (!env.isEmpty())
        return env;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.config");
    return folder + QStringLiteral("/Medrova/registry.ini");
}

QString RegReadText(const QString& section, const QString& key, const QString& defaultText)
{
    QSettings s = registry();
    // A store that QSettings cannot read yields an empty string, not defaultText.
    if (s.status() != QSettings::NoError)
        return QString();
    return s.value(section + QLatin1Char('/') + key, defaultText).toString();
}

bool RegWriteText(const QString& section, const QString& key, const QString& value)
{
    // The store's folder is made first; a failure there or in sync() shows a warning and returns
    // false.
    bool ok = QDir().mkpath(QFileInfo(registryStorePath()).absolutePath());
    if (ok) {
        QSettings s = registry();
        s.setValue(section + QLatin1Char('/') + key, value);
        s.sync();
        ok = s.status() == QSettings::NoError;
    }
    if (!ok)
        Prompter::current().warning(QStringLiteral("Unable to write to registry key ") + kTitle +
                                    QLatin1Char('\\') + section + QLatin1Char('\\') + key);
    return ok;
}

void RegDeleteValue(const QString& section, const QString& key)
{
    QSettings s = registry();
    s.remove(section + QLatin1Char('/') + key);
    s.sync(); // a failed delete is ignored
}

QByteArray ComplementBytes(const QByteArray& bytes)
{
    // Complements each byte; applying it twice gives the input back, for example 0x41 becomes 0xBE
    // and then 0x41 again.
    QByteArray out(bytes);
    for (char& c : out)
        c = static_cast<char>(~static_cast<unsigned char>(c));
    return out;
}

QString ComplementBytes(const QString& text)
{
    // The complement is taken on the text's Windows-1252 bytes, and the result is read back as
    // Windows-1252.
    return CodePage::fromCp1252(ComplementBytes(CodePage::toCp1252(text)));
}

QString StripPathChars(const QString& text)
{
    // Each of these characters is removed: "a/b:c" gives "abc".
    static const QString kDrop = QStringLiteral("\\/:*\"><");
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!kDrop.contains(c))
            out += c;
    return out;
}

bool DriveHasDisk(QChar drive)
{
    const char16_t c = drive.unicode();
    // Only ASCII letters are accepted; anything else throws before any probing.
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!letter)
        throw MedrovaError(QStringLiteral("Not a valid drive ID"));
    // Probing a folder never raises a system prompt here, so there is no error mode to switch.
    const auto folder = Paths::driveFolder(drive.toUpper());
    if (!folder || !QFileInfo(*folder).isDir())
        return false;
    const QStorageInfo info(*folder);
    // A folder that exists but reports zero total bytes counts as having no disk.
    return info.isValid() && info.bytesTotal() > 0;
}

QString NthWord(const QString& text, int n)
{
    const auto isWordChar = [](QChar c) {
        return c != QLatin1Char(' ') && c != QLatin1Char('\t') && c.unicode() != 20;
    };
    // The appended space makes the last word end inside the loop. For NthWord("ab  cd", 2), word
    // two starts at index 4 and ends at the added space, giving "cd". An n of zero or less, or
    // past the word count, returns an empty string.
    const QString t = text + QLatin1Char(' ');
    int count = 0;
    qsizetype start = -1;
    bool prevWord = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const bool w = isWordChar(t.at(i));
        if (w && !prevWord) {
            ++count;
            if (count == n)
                start = i;
        } else if (!w && start >= 0) {
            return t.mid(start, i - start);
        }
        prevWord = w;
    }
    return QString();
}

bool PickPrinter(const QString& text)
{
    PrinterList& printers = PrinterList::current();
    const int before = printers.currentIndex();
    const QStringList names = printers.names();
    // A single digit selects by index, so "2" picks the third printer; "12" is treated as a name
    // prefix.
    if (text.size() == 1 && text.at(0).unicode() >= u'0' && text.at(0).unicode() <= u'9') {
        const int index = text.at(0).unicode() - u'0';
        if (index >= names.size())
            throw MedrovaError(QStringLiteral("Printer index out of range"));
        printers.setCurrentIndex(index);
    } else {
        const auto asciiUpper = [](QString s) {
            for (QChar& c : s)
                if (c.unicode() >= u'a' && c.unicode() <= u'z')
                    c = QChar(char16_t(c.unicode() - 32));
            return s;
        };
        const QString wanted = asciiUpper(text);
        // Picks the first printer whose name starts with the text, with only a to z upper-cased on
        // both sides. No match leaves the current printer unchanged, and empty text matches the
        // first printer.
        for (int i = 0; i < names.size(); ++i) {
            if (asciiUpper(names.at(i)).startsWith(wanted)) {
                printers.setCurrentIndex(i);
                break;
            }
        }
    }
    // True only when the selection changed; picking the printer that is already current returns
    // false.
    return printers.currentIndex() != before;
}
