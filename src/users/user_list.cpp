/*
 * Reads and writes the user list and the last user record in Main.ini through the settings store,
 * and decides whether a typed name may become a user. The list lives in section MenuUserList, and
 * the last user's position and name live in section User. Each user's own values, such as the
 * macro file and the note folder, live in a section named after the user. That is why nameProblem
 * refuses names that would break a section line or land in a section the program already uses.
 * entries joins the list with those per-user values and with the last user's position.
 */
#include "users/user_list.h"

#include "app/settings_store.h"
#include "platform/code_page.h"

namespace
{
const QString ListSection = QStringLiteral("MenuUserList");
const QString UserSection = QStringLiteral("User");
const QString LastUserKey = QStringLiteral("LastUser");
const QString LastUserNameKey = QStringLiteral("LastUserName");

// The sections of Main.ini that the program keeps for itself. A user of the same name would
// write his options into one of them (and "MenuUserList" would grow by his keys).
const char* const OwnSections[] = {
    "User",   "MenuUserList", "PtDataFile",          "Backup",         "EditorOptions", "Queue", "MRU Items",
    "Drives", "MenuPosition", "PartialMacroPositon", "PtDataPossition"};
} // namespace

namespace Users
{

QStringList load()
{
    return IniLoadList(ListSection);
}

void save(const QStringList& names)
{
    IniSaveList(ListSection, names);
}

bool noneYet()
{
    // The key "0" is read with "~" as its default, so the result is true when the key is missing
    // or holds exactly "~". storeFirst writes "~" followed by the name.
    return IniReadText(ListSection, QStringLiteral("0"), QStringLiteral("~")) == QLatin1String("~");
}

void storeFirst(const QString& name)
{
    IniWriteText(ListSection, QStringLiteral("0"), QLatin1Char('~') + name);
    // The first user's entry is written directly instead of through save, and position 0 then
    // becomes the last user.
    storeCurrent(0, name);
}

int lastUser()
{
    return IniReadNumber(UserSection, LastUserKey, -1);
}

void storeLastUser(int position)
{
    IniWriteNumber(UserSection, LastUserKey, position);
}

void storeCurrent(int position, const QString& name)
{
    // A single IniWriteTexts call stores the position and the name together.
    IniWriteTexts(UserSection, {{LastUserKey, QString::number(position)}, {LastUserNameKey, name}});
}

QString cleanName(const QString& typed)
{
    return typed.trimmed();
}

QString nameProblem(const QString& name, const QStringList& others)
{
    // "]" would end a section line. Characters below 0x20 include CR and LF, and 0x7F is DEL.
    for (QChar c : name)
        if (c == QLatin1Char(']') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("A user name cannot contain \"]\", a line break or other control "
                                  "characters, because it names the user's section of the settings file.");
    if (!CodePage::fitsCp1252(name))
        return QStringLiteral("A user name can only use the letters and signs of the Western European "
                              "character set, because it names the user's section of the settings file.");
    for (const char* own : OwnSections)
        if (name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return QStringLiteral("\"%1\" is the name of one of the program's own settings sections. "
                                  "Please choose another user name.")
                .arg(name);
    // Another user's name in any letter case is refused, so "anna" collides with "Anna". The
    // message quotes the existing spelling.
    for (const QString& other : others)
        if (name.compare(other, Qt::CaseInsensitive) == 0)
            return QStringLiteral("There is already a user named \"%1\". Please choose another name.")
                .arg(other);
    return QString();
}

QString macroFileOf(const QString& user, const QString& defaultFile)
{
    // The user's name is used directly as the section name.
    return IniReadText(user, QStringLiteral("MacroFile"), defaultFile);
}

QStringList macroFiles(const QString& defaultFile)
{
    QStringList files;
    // One section read per user, in the list's order.
    for (const QString& user : load())
        files << macroFileOf(user, defaultFile);
    return files;
}

QList<Entry> entries()
{
    const QStringList names = load();
    // The last user's position is compared with each index. A value of -1, or one past the end of
    // the list, marks nobody. For the list Anna, Ben with LastUser 1, Ben is marked.
    const int last = lastUser();
    QList<Entry> out;
    for (int i = 0; i < names.size(); ++i)
        out.append(
            {names.at(i), macroFileOf(names.at(i), QStringLiteral("Dx.dxm")),
             IniReadText(names.at(i), QStringLiteral("NoteFolder"), QStringLiteral("C:\\My Documents\\")),
             i == last});
    return out;
}

} // namespace Users
