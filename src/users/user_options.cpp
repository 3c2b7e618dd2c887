/*
 * Converts a user's options between Main.ini text and a UserOptions value, and lists, matches and
 * names the macro files of the program directory. read parses each key through number() and
 * margin(), falls back to the defaults, and clamps each value into the dialog's ranges. write
 * turns every field back into text in one IniWriteTexts call. MacroFiles works with bare file
 * names relative to ProgramDir: it matches them against the directory's entries without regard to
 * letter case, and builds new names from typed text plus the ".dxm" extension.
 */
#include "users/user_options.h"

#include "app/settings_store.h"
#include "platform/code_page.h"
#include "platform/program_dir.h"
#include "platform/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// Blanks around the number are ignored. " 12.6 " gives 12.6, while "abc", or text that parses to
// infinity or NaN, gives no value.
std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double margin(const QString& user, const char* key, const char* defaultText)
{
    const QString def = QString::fromLatin1(defaultText);
    // A stored text that is not a number falls back to the default text's value, and the result is
    // then clamped. For TopMargin, "3" gives 2.5, "-1" gives 0.0 and "x" gives 1.0.
    const double v = number(IniReadText(user, QString::fromLatin1(key), def)).value_or(def.toDouble());
    return std::clamp(v, 0.0, UserOptions::MaxMargin);
}

const QString Extension = QStringLiteral(".dxm");
} // namespace

UserOptions UserOptions::read(const QString& user)
{
    UserOptions o;
    o.noteFolder = IniReadText(user, QStringLiteral("NoteFolder"), QStringLiteral("C:\\My Documents\\"));
    o.fontName = IniReadText(user, QStringLiteral("FontName"), QStringLiteral("Arial"));
    const auto size = number(IniReadText(user, QStringLiteral("FontSize"), QStringLiteral("10")));
    // The size is rounded to the nearest whole number and then clamped. "10.6" gives 11, "20"
    // gives 15 and "abc" gives 10.
    o.fontSize = std::clamp(size ? int(std::lround(*size)) : 10, MinFontSize, MaxFontSize);
    o.topMargin = margin(user, "TopMargin", "1.0");
    o.leftMargin = margin(user, "LeftMargin", "0.5");
    o.bottomMargin = margin(user, "BottomMargin", "0.5");
    o.rightMargin = margin(user, "RightMargin", "0.5");
    o.pageInHeader = IniReadFlag(user, QStringLiteral("PageInHeader"), false);
    o.dateInHeader = IniReadFlag(user, QStringLiteral("DateInHeader"), false);
    o.dateInFooter = IniReadFlag(user, QStringLiteral("DateInFooter"), false);
    o.pageInFooter = IniReadFlag(user, QStringLiteral("PageInFooter"), false);
    o.skipHeader = IniReadFlag(user, QStringLiteral("SkipHeader"), true);
    o.skipFooter = IniReadFlag(user, QStringLiteral("SkipFooter"), true);
    o.fullHeader = IniReadFlag(user, QStringLiteral("FullHeader"), true);
    // A stored 0 becomes 1, and a missing key gives 7.
    o.backupInterval =
        std::clamp(IniReadNumber(user, QStringLiteral("BackupInterval"), 7), 1, MaxBackupInterval);
    return o;
}

QString UserOptions::marginText(double inches)
{
    // QString::number ignores the locale, so the decimal sign is always a dot. 0.5 gives "0.50",
    // and 3 is clamped and written as "2.50".
    return QString::number(std::clamp(inches, 0.0, MaxMargin), 'f', 2);
}

void UserOptions::write(const QString& user, const QString& macroFile) const
{
    // Flags are written as "TRUE" or "False", in those letter cases.
    const auto flag = [](bool on) { return on ? QStringLiteral("TRUE") : QStringLiteral("False"); };
    // The margins pass through marginText, so what is stored is clamped and has two decimals.
    IniWriteTexts(user, {
                            {QStringLiteral("NoteFolder"), noteFolder},
                            {QStringLiteral("FontName"), fontName},
                            {QStringLiteral("FontSize"), QString::number(fontSize)},
                            {QStringLiteral("TopMargin"), marginText(topMargin)},
                            {QStringLiteral("LeftMargin"), marginText(leftMargin)},
                            {QStringLiteral("BottomMargin"), marginText(bottomMargin)},
                            {QStringLiteral("RightMargin"), marginText(rightMargin)},
                            {QStringLiteral("PageInHeader"), flag(pageInHeader)},
                            {QStringLiteral("DateInHeader"), flag(dateInHeader)},
                            {QStringLiteral("DateInFooter"), flag(dateInFooter)},
                            {QStringLiteral("PageInFooter"), flag(pageInFooter)},
                            {QStringLiteral("SkipHeader"), flag(skipHeader)},
                            {QStringLiteral("SkipFooter"), flag(skipFooter)},
                            {QStringLiteral("FullHeader"), flag(fullHeader)},
                            {QStringLiteral("BackupInterval"), QString::number(backupInterval)},
                            {QStringLiteral("MacroFile"), macroFile},
                        });
}

namespace MacroFiles
{

QStringList list()
{
    QDir dir(ProgramDir::path());
    QStringList files;
    // QDir name filters ignore letter case unless QDir::CaseSensitive is given, so "X.DXM" is
    // listed as well.
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*") + Extension}, QDir::Files))
        files << f.fileName();
    // The files are sorted without regard to letter case, so the order does not depend on how the
    // file system lists them.
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return files;
}

QString resolve(const QString& name)
{
    // An empty name, or one that names an existing file exactly, is returned without scanning the
    // directory.
    if (name.isEmpty() || QFileInfo::exists(ProgramDir::file(name)))
        return name;
    const QDir dir(ProgramDir::path());
    // The first entry that matches without regard to case, in the directory listing's order, wins.
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return name;
}

bool exists(const QString& name)
{
    // The name is resolved first, so on a case-sensitive file system a name that differs only in
    // letter case still counts as existing.
    return QFileInfo::exists(ProgramDir::file(resolve(name)));
}

QString nameFor(const QString& typed)
{
    QString base = typed.trimmed();
    // A typed extension in any letter case is removed: "Notes.DXM" becomes "Notes", and the result
    // is "Notes.dxm".
    if (base.endsWith(Extension, Qt::CaseInsensitive))
        base.chop(Extension.size());
    Prompter& p = Prompter::current();
    if (base.isEmpty()) {
        p.information(QStringLiteral("Please enter a name for the new macro file."));
        return QString();
    }
    // These are the characters Windows forbids in file names. Control characters below 0x20 are
    // refused with the same message.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    const bool control = std::any_of(base.begin(), base.end(), [](QChar c) { return c.unicode() < 0x20; });
    if (control || std::any_of(base.begin(), base.end(), [](QChar c) { return forbidden.contains(c); })) {
        p.information(
            QStringLiteral("A macro file name cannot contain any of the characters \\ / : * ? \" < > |"));
        return QString();
    }
    if (!CodePage::fitsCp1252(base)) {
        p.information(QStringLiteral("A macro file name can only use the letters and signs of the Western "
                                     "European character set."));
        return QString();
    }
    return base + Extension;
}

} // namespace MacroFiles
