#pragma once
// The installation's users as Main.ini keeps them: the list in section MenuUserList (menu
// order), the last user in section User, and what a name must be to name a user's own section.
// The tool's listing and the backup of every user's macros read the users from here.

#include <QList>
#include <QString>
#include <QStringList>

namespace Users
{

// The user names in menu order.
QStringList load();
// Replaces the whole list; raises when Main.ini cannot be written.
void save(const QStringList& names);
// True before the first-use setup has stored a user: the list's first entry is missing or empty.
bool noneYet();
// The first-use setup's user: the list's first entry, the last user's position and name.
void storeFirst(const QString& name);

// The position of the last user in the list, -1 when nobody is selected.
int lastUser();
void storeLastUser(int position);
// The last user's position and name (the name selects the macro file at the next start).
void storeCurrent(int position, const QString& name);

// A name as the user typed it, without the blanks around it (the settings file drops them).
QString cleanName(const QString& typed);
// Why `name` cannot be a user's name (among `others`, the other users), or an empty text when
// it can. A user's name is the name of his section of Main.ini: it cannot hold the characters
// that end a section line, cannot be one of the program's own sections, and cannot be another
// user's name in other letter case (they would share one section).
QString nameProblem(const QString& name, const QStringList& others);

// A user's macro file name; `defaultFile` when the user has none (each reader has its own).
QString macroFileOf(const QString& user, const QString& defaultFile);
// Every user's macro file in menu order, for a backup of all users' macros.
QStringList macroFiles(const QString& defaultFile);

struct Entry {
    QString name;
    QString macroFile;  // as the program opens it at start-up ("Dx.dxm" when unset)
    QString noteFolder; // as the user options show it ("C:\My Documents\" when unset)
    bool last = false;  // the user selected when the program last ran
};
QList<Entry> entries();

} // namespace Users
