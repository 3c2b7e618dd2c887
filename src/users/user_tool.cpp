// medrova-tool user: the users of an installation, for the administrator of a shared one.

#include "tool/tool_command.h"
#include "users/user_list.h"

namespace
{

const char* const Usage = "Usage: medrova-tool [--dir DIR] user list\n";

int list(QTextStream& out)
{
    if (Users::noneYet()) {
        out << "No users yet: the program asks for the first one when it starts.\n";
        return 0;
    }
    // One user a line in menu order: a mark for the last user, the name, the macro file and the
    // note folder, separated by tabs (a name may hold blanks).
    for (const Users::Entry& u : Users::entries())
        out << (u.last ? "* " : "  ") << u.name << '\t' << u.macroFile << '\t' << u.noteFolder << '\n';
    return 0;
}

const ToolCommandRegistration registration({
    QStringLiteral("user"),
    QStringLiteral("lists the users with their macro files and note folders"),
    [](const QStringList& args, QTextStream& out, QTextStream& err) {
        if (args == QStringList{QStringLiteral("list")})
            return list(out);
        err << Usage;
        return 2;
    },
});

} // namespace
