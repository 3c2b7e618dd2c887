#pragma once
// The one login password all users share, kept scrambled in the registry store (PASSWORD/PWRD):
// the salt word alone means no password is required, the salt word followed by the password
// means the password is asked at start-up. It guards the program's start only; it encrypts
// nothing. Neither the password nor its stored form is ever written to a log.

#include <QString>

namespace LoginPassword
{

enum class State { NeverSet, NotRequired, Set };
State state();
// The one test of whether the program asks for a password at start-up.
bool isSet();

// True when `typed` is the stored password (letter case counts).
bool matches(const QString& typed);
// The fixed password that clears the login password from the password dialog.
bool isMaster(const QString& typed);
// A password can only hold characters the stored form can keep; other characters would be
// stored as '?' and the password could never be typed again.
bool storable(const QString& password);

// Stores the password (an empty one means none is required). False, after the registry
// store's warning, when it could not be stored; the stored value is then as before.
bool store(const QString& password);
// Stores the no-password marker.
bool storeNoPassword();

} // namespace LoginPassword

// The password dialog's modes and what OK does in each. The dialog shows the texts and the
// boxes; every message and every change of the stored password comes from here.
class PasswordCheck
{
public:
    enum class Mode { Set, Login, Change };
    enum class Result {
        StaysOpen,     // a message was shown; both boxes are emptied
        SwitchedToSet, // the current password was right: enter and confirm the new one
        Closes,
    };
    explicit PasswordCheck(Mode mode) : m_mode(mode) {}

    Mode mode() const { return m_mode; }
    // Titles and labels of the current mode.
    QString title() const;
    QString firstLabel() const;
    QString secondLabel() const;
    bool secondShown() const;

    // "OK" with the texts of the two boxes.
    Result ok(const QString& first, const QString& second);
    // Set when the dialog let the program start (login) or cleared the password.
    bool accepted() const { return m_accepted; }
    // Set when OK changed the stored password.
    bool changedStoredValue() const { return m_changed; }

private:
    Mode m_mode;
    bool m_switched = false; // change mode became set mode
    bool m_accepted = false;
    bool m_changed = false;
};
