#pragma once
// InsertMenuLogic: the decisions of "Edit Insert Menu" and of the Insert menu's user commands
// over the inserts table: the commands' captions in table order, the insert a command runs, and
// the edits, posts and deletes that write the inserts file.

#include <QString>
#include <QStringList>

class TDataModule1;
class Table;

class InsertMenuLogic
{
public:
    explicit InsertMenuLogic(TDataModule1& dm);

    static QString deleteQuestion()
    {
        return QStringLiteral("Are you sure you want to Delete the Record(s) ?");
    }
    static QString helpMessage() { return QStringLiteral("For now, see the hints"); }
    static QString saveQuestion() { return QStringLiteral("Do you want to save changes?"); }

    Table& inserts() const;
    bool editing() const;

    // Brings the index up to date with its definition and refreshes the table.
    void rebuildIndex();
    // The captions of the user commands, one per insert in table order.
    QStringList descriptions() const;
    // Puts the current insert into editing; on an empty table a new one is started.
    void beginEdit();
    QString text() const;
    void setText(const QString& text);
    // Posts the insert being edited (the record rules write the inserts file).
    bool post();
    void cancel();
    // Asks and deletes the current insert, then writes the inserts file.
    bool deleteCurrent();

private:
    TDataModule1& m_dm;
};
