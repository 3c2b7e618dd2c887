#pragma once
// MacroImport: the decisions of "Import Macro": a macro file read into a private table that is
// never written back, its category filter, and the import of the selected presentation or of
// every listed one into the user's macro file, with the categories they need.

#include <QString>
#include <QStringList>
#include <memory>

class TDataModule1;
class Table;

// Reads a macro file (plain or compressed) into a table of its own, ordered by name without
// regard to case. Raises a MedrovaError when the file cannot be read or holds no presentations.
std::unique_ptr<Table> readMacroFile(const QString& path);

class MacroImport
{
public:
    explicit MacroImport(TDataModule1& dm);
    ~MacroImport();

    static QString chooseFirstMessage()
    {
        return QStringLiteral("First Choose Source File\r\nNew users will usually import from Dx.dxm");
    }
    static QString nextMessage() { return QStringLiteral("Next import one or more macros."); }
    static QString importedOneMessage() { return QStringLiteral("Macro imported. Click 'Close' if done."); }
    static QString importedAllMessage() { return QStringLiteral("Macros imported. Click 'Close' if done."); }
    static QString noSourceMessage() { return QStringLiteral("Choose a source file first."); }

    // Replaces the source with the file's presentations; on failure the source stays as it was.
    void loadSource(const QString& path);
    bool hasSource() const { return bool(m_source); }
    Table* source() const { return m_source.get(); }
    QString sourcePath() const { return m_path; }

    // The source list shows only the presentations whose category is exactly `category` while
    // the filter is on.
    void setSourceFilter(bool on, const QString& category);
    // Moves the source to the first presentation whose name begins with `text`, any case.
    bool findSource(const QString& text);

    // Appends the current source presentation, or every listed one in list order, to the user's
    // macro file (each posted, so the file is written). Categories they name that the category
    // list lacks are added to it first. Raise the table's error when a post fails.
    bool importSelected();
    int importAll();
    // The categories added to the category list so far.
    QStringList addedCategories() const { return m_added; }

private:
    void ensureCategory(const QString& category);
    void append(int sourceRow);

    TDataModule1& m_dm;
    std::unique_ptr<Table> m_source;
    QString m_path;
    QString m_filterCategory;
    QStringList m_added;
};
