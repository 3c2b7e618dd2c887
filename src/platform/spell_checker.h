#pragma once
// SpellChecker: the one spelling dictionary of the program: the system's US English Hunspell
// dictionary with the English medical word list added, the words of the custom dictionary
// file in the program directory, the patient register's names and the words ignored for the
// rest of the run. Note editors, fields and the spell dialog ask it; medrova-tool uses it too.

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>

class Hunspell;

class SpellChecker : public QObject
{
    Q_OBJECT
public:
    // The custom dictionary in the program directory: UTF-8, one word a line.
    static QString customFileName() { return QStringLiteral("CustomDictionary.txt"); }
    // Files larger than this are not read (the file is the user's own list of words).
    static constexpr qint64 MaxCustomFileSize = 8 * 1024 * 1024;

    struct Dictionaries {
        QString affix;          // en_US.aff
        QString words;          // en_US.dic
        QStringList extraWords; // word lists added to it (the medical list)
    };
    // The folders searched: MEDROVA_DICTIONARY_PATH (separated like PATH), else the system's.
    static QStringList dictionaryFolders();
    // The installed dictionaries; `missing` gets the file names not found. The main dictionary
    // is required, so without it affix and words stay empty.
    static Dictionaries findDictionaries(QStringList* missing = nullptr);

    // Loads the dictionaries and the custom file (when it exists). isValid() tells whether the
    // main dictionary could be loaded; without it every word counts as correct.
    SpellChecker(const Dictionaries& dictionaries, const QString& customFile, QObject* parent = nullptr);
    ~SpellChecker() override;
    bool isValid() const { return bool(m_hunspell); }
    QString customFile() const { return m_customFile; }
    // Empty, or why the custom file could not be read.
    QString customFileError() const { return m_customError; }

    bool isCorrect(QStringView word) const;
    QStringList suggestions(QStringView word) const;
    // The misspelt words of a text (after the skipping rules), as start and length.
    struct Range {
        qsizetype start;
        qsizetype length;
    };
    QList<Range> misspelt(QStringView text) const;

    // Appends the word to the custom file (through a safe save) and accepts it from now on.
    // False, with nothing changed, when the file cannot be written.
    bool addToCustom(const QString& word);
    QString notAddedMessage() const
    {
        return QStringLiteral("The word could not be added to the custom dictionary %1.").arg(m_customFile);
    }
    // Accepts the word until the program ends.
    void ignoreAll(const QString& word);
    // The patient register's last and first names; a change re-marks open editors.
    void setNames(const QStringList& names);

    // The checker the program's windows use; null when none is installed (texts stay as typed).
    static SpellChecker* current();
    static void install(SpellChecker* checker);

Q_SIGNALS:
    // The set of accepted words changed: live marks are redone.
    void wordsChanged();

private:
    void loadCustomFile();
    void accept(const QString& word);
    bool lookUp(const QString& word) const;

    std::unique_ptr<Hunspell> m_hunspell;
    // The medical word list alone: it writes many common terms capitalized ("Rhinosinusitis"),
    // which Hunspell would then refuse in lower case in the middle of a sentence.
    std::unique_ptr<Hunspell> m_medical;
    QString m_customFile;
    QString m_customError;
    QSet<QString> m_ignored;
    QSet<QString> m_names; // lower case
    mutable QHash<QString, bool> m_cache;
};
