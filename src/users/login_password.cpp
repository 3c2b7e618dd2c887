/*
 * Keeps the login password as one settings text: ComplementBytes of a fixed salt followed by the
 * password, or of the salt alone when no password is required. PasswordCheck supplies the password
 * dialog's texts and handles its OK button in three modes: setting a password with confirmation,
 * logging in, and changing it, which switches to set mode once the current password is correct. A
 * typed text equal to the fixed master text clears the password in any mode.
 */
#include "users/login_password.h"

#include "app/settings_store.h"
#include "platform/code_page.h"
#include "platform/prompter.h"

namespace
{
const QString Section = QStringLiteral("PASSWORD");
const QString Key = QStringLiteral("PWRD");
const QString Missing = QStringLiteral("error");
// Put in front of every password before it is scrambled; peers store the same form.
const QString Salt = QStringLiteral("FenQuil");
const QString Master = QStringLiteral("580Lumo085");

QString stored()
{
    // Gives the Missing text when no value is stored.
    return RegReadText(Section, Key, Missing);
}

const QString NotCorrect = QStringLiteral("The password is not correct, try again.");
} // namespace

namespace LoginPassword
{

State state()
{
    const QString value = stored();
    if (value == Missing)
        return State::NeverSet;
    // This is what storeNoPassword() writes: the salt with an empty password.
    if (value == ComplementBytes(Salt))
        return State::NotRequired;
    return State::Set;
}

bool isSet()
{
    return state() == State::Set;
}

bool matches(const QString& typed)
{
    // The stored text is put through ComplementBytes again and compared with the salt followed by
    // the typed text, the form that store() scrambles.
    return ComplementBytes(stored()) == Salt + typed;
}

bool isMaster(const QString& typed)
{
    return typed == Master;
}

bool storable(const QString& password)
{
    // Only text that fits code page 1252 is accepted.
    return CodePage::fitsCp1252(password);
}

bool store(const QString& password)
{
    // False when the settings write fails; the callers keep the dialog open then.
    return RegWriteText(Section, Key, ComplementBytes(Salt + password));
}

bool storeNoPassword()
{
    return store(QString());
}

} // namespace LoginPassword

QString PasswordCheck::title() const
{
    // After a correct current password in Change mode, the title stays on the new password.
    if (m_switched)
        return QStringLiteral("Enter and confirm the new password");
    switch (m_mode) {
    case Mode::Set:
        return QStringLiteral("Medrova - Enter and confirm password.");
    case Mode::Login:
        return QStringLiteral("Medrova - Enter Password.");
    case Mode::Change:
        return QStringLiteral("Medrova - Change Password.");
    }
    return QString();
}

QString PasswordCheck::firstLabel() const
{
    switch (m_mode) {
    case Mode::Set:
        return QStringLiteral("Enter New Password");
    case Mode::Login:
        return QStringLiteral("Enter Password");
    case Mode::Change:
        return QStringLiteral("Enter Current Password");
    }
    return QString();
}

QString PasswordCheck::secondLabel() const
{
    return QStringLiteral("Confirm New Password");
}

bool PasswordCheck::secondShown() const
{
    // Only Set mode shows a second field; that includes Change mode after it has switched.
    return m_mode == Mode::Set;
}

PasswordCheck::Result PasswordCheck::ok(const QString& first, const QString& second)
{
    Prompter& p = Prompter::current();
    // Checked before the mode, so it works in any mode, and it counts as accepted as well as
    // changed.
    if (LoginPassword::isMaster(first)) {
        if (!LoginPassword::storeNoPassword())
            return Result::StaysOpen;
        m_changed = true;
        p.information(QStringLiteral("Password Cleared."));
        m_accepted = true;
        return Result::Closes;
    }
    switch (m_mode) {
    case Mode::Set:
        // Each failed check below keeps the dialog open with the text as typed.
        if (first != second) {
            p.error(QStringLiteral("The password and confirmation entered are not the same."));
            return Result::StaysOpen;
        }
        if (!LoginPassword::storable(first)) {
            p.error(QStringLiteral("A password can only use the letters, digits and signs of the Western "
                                   "European character set."));
            return Result::StaysOpen;
        }
        if (!LoginPassword::store(first))
            return Result::StaysOpen;
        m_changed = true;
        return Result::Closes;
    case Mode::Login:
        if (LoginPassword::matches(first)) {
            m_accepted = true;
            return Result::Closes;
        }
        p.error(NotCorrect);
        return Result::StaysOpen;
    case Mode::Change:
        // A correct current password turns this check into Set mode, so the caller asks for the
        // new password and its confirmation.
        if (LoginPassword::matches(first)) {
            m_mode = Mode::Set;
            m_switched = true;
            return Result::SwitchedToSet;
        }
        p.error(NotCorrect);
        return Result::StaysOpen;
    }
    return Result::StaysOpen;
}
