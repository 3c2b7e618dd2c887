#pragma once
// A user's personal options (note folder, note font, print margins, header and footer, backup
// interval, macro file) as his section of Main.ini keeps them, with the defaults and ranges of
// the user options dialog, and the macro files of the program directory.

#include <QString>
#include <QStringList>

struct UserOptions {
    QString noteFolder;
    QString fontName;
    int fontSize = 10;
    double topMargin = 1.0;
    double leftMargin = 0.5;
    double bottomMargin = 0.5;
    double rightMargin = 0.5;
    bool pageInHeader = false;
    bool dateInHeader = false;
    bool dateInFooter = false;
    bool pageInFooter = false;
    bool skipHeader = true;
    bool skipFooter = true;
    bool fullHeader = true;
    int backupInterval = 7;

    static constexpr int MinFontSize = 7;
    static constexpr int MaxFontSize = 15;
    static constexpr double MaxMargin = 2.5;
    static constexpr int MaxBackupInterval = 9999;

    // The user's stored options; a missing key takes its default, a value out of range is
    // brought into range and a value that is not a number takes the default.
    static UserOptions read(const QString& user);
    // Writes every option and `macroFile` in one write; raises when Main.ini cannot be written.
    void write(const QString& user, const QString& macroFile) const;

    // A margin as its box shows it and Main.ini stores it ("1.00").
    static QString marginText(double inches);
};

namespace MacroFiles
{

// Every "*.dxm" file of the program directory, by name without regard to letter case.
QStringList list();
// The macro file the program directory holds under `name`, in the letter case of the file on
// disk when only the case differs ("Dx.Dxm" finds "Dx.dxm"); `name` when there is none.
QString resolve(const QString& name);
bool exists(const QString& name);

// The file name "New" makes of what the user typed: the text and ".dxm" (a typed ".dxm" is not
// doubled). Empty, after telling the user why, when the text cannot name a file.
QString nameFor(const QString& typed);

} // namespace MacroFiles
