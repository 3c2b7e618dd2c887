/*
 * Checks spelling with Hunspell and the program's own word sets. The constructor loads the main
 * dictionary with any extra word lists, and also builds a second instance from the first extra
 * list alone, which is used to accept capitalized entries in lower case. The custom file's words,
 * the words ignored for the run and the patient names are added on top. isCorrect normalizes a
 * word, answers from a cache or asks lookUp, and each call that changes the accepted words clears
 * that cache. A single global pointer, set by install and cleared by the destructor, names the
 * checker in use.
 */
#include "platform/spell_checker.h"

#include "platform/code_page.h"
#include "platform/safe_save.h"
#include "platform/spell_words.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <hunspell.hxx>

namespace
{
// Set by install; the destructor clears it only when it still points at the checker being
// destroyed.
SpellChecker* g_current = nullptr;
constexpr qsizetype MaxWordLength = 100; // longer "words" are not prose and would only slow Hunspell
// When the cache is full it is emptied completely before the next insert, with no eviction of
// single entries.
constexpr qsizetype MaxCacheSize = 200000;

// Words go to Hunspell as UTF-8 bytes, and fromBytes reads its suggestions back the same way.
std::string bytes(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

QString fromBytes(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
} // namespace

QStringList SpellChecker::dictionaryFolders()
{
    // A non-empty variable replaces the system folders entirely; SkipEmptyParts drops empty
    // entries such as the one in "a::b".
    const QString env = qEnvironmentVariable("MEDROVA_DICTIONARY_PATH");
    if (!env.isEmpty())
        return env.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
            QStringLiteral("/usr/share/myspell/dicts")};
}

SpellChecker::Dictionaries SpellChecker::findDictionaries(QStringList* missing)
{
    const QStringList folders = dictionaryFolders();
    // The first folder in order that holds the file wins; a name found in none is appended to
    // missing.
    auto find = [&](const QString& name) {
        for (const QString& folder : folders) {
            const QString path = QDir(folder).filePath(name);
            if (QFileInfo(path).isFile())
                return path;
        }
        if (missing)
            missing->append(name);
        return QString();
    };
    Dictionaries d;
    d.affix = find(QStringLiteral("en_US.aff"));
    d.words = find(QStringLiteral("en_US.dic"));
    // Both files or neither: with only the .aff found, both are cleared so the constructor sees no
    // main dictionary, while missing names just the absent file.
    if (d.affix.isEmpty() || d.words.isEmpty())
        d.affix.clear(), d.words.clear();
    if (const QString med = find(QStringLiteral("en_med_glut.dic")); !med.isEmpty())
        d.extraWords.append(med);
    return d;
}

SpellChecker::SpellChecker(const Dictionaries& dictionaries, const QString& customFile, QObject* parent)
    : QObject(parent), m_customFile(customFile)
{
    // Without the main dictionary m_hunspell stays null, and every other lookup path is then
    // skipped.
    if (!dictionaries.affix.isEmpty() && !dictionaries.words.isEmpty()) {
        m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(dictionaries.affix).constData(),
                                                QFile::encodeName(dictionaries.words).constData());
        // A word list without an affix file of its own shares the main dictionary's.
        for (const QString& extra : dictionaries.extraWords)
            m_hunspell->add_dic(QFile::encodeName(extra).constData());
        // Only the first extra list gets its own instance, built with the main dictionary's affix
        // file.
        if (!dictionaries.extraWords.isEmpty())
            m_medical = std::make_unique<Hunspell>(QFile::encodeName(dictionaries.affix).constData(),
                                                   QFile::encodeName(dictionaries.extraWords.first()).constData());
    }
    // Loaded after the dictionaries, because accept adds each custom word to m_hunspell.
    loadCustomFile();
}

SpellChecker::~SpellChecker()
{
    if (g_current == this)
        g_current = nullptr;
}

SpellChecker* SpellChecker::current()
{
    return g_current;
}

void SpellChecker::install(SpellChecker* checker)
{
    g_current = checker;
}

void SpellChecker::loadCustomFile()
{
    // A custom file that does not exist is not an error, so m_customError stays empty.
    if (m_customFile.isEmpty() || !QFileInfo::exists(m_customFile))
        return;
    QFile f(m_customFile);
    if (f.size() > MaxCustomFileSize) {
        m_customError = QStringLiteral("The custom dictionary %1 is too large to be read.").arg(m_customFile);
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        m_customError = QStringLiteral("The custom dictionary %1 cannot be read.").arg(m_customFile);
        return;
    }
    // The read is capped as well, in case the file grew after its size was checked.
    const QByteArray content = f.read(MaxCustomFileSize);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(content);
    // Any decoding error makes the whole file be read again as the single-byte code page; lines
    // are never mixed.
    if (utf8.hasError()) // a list saved by an older editor: the single-byte code page
        text = CodePage::fromCp1252(content);
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        // Trimming also removes the carriage return of lines that end in CRLF.
        const QString word = line.trimmed().toString();
        if (!word.isEmpty() && word.size() <= MaxWordLength)
            accept(word);
    }
}

void SpellChecker::accept(const QString& word)
{
    // The normalized form is added, matching the normalized words that isCorrect looks up.
    const QString w = SpellWords::normalized(word);
    if (m_hunspell)
        m_hunspell->add(bytes(w));
    // An earlier answer of false may now be wrong.
    m_cache.clear();
}

// The checks run from cheapest to dearest: no dictionary or an overlong word counts as correct,
// then ignored words, patient names, the possessive form, the full dictionary and finally the
// medical list. For example, "Smith's" lowers to "smith's", ends in "'s" and matches when "smith"
// is a name.
bool SpellChecker::lookUp(const QString& word) const
{
    if (!m_hunspell || word.size() > MaxWordLength)
        return true;
    if (m_ignored.contains(word))
        return true;
    const QString lower = word.toLower();
    if (m_names.contains(lower))
        return true;
    // "Smith's": the name with the possessive ending.
    if (lower.endsWith(QLatin1String("'s")) && m_names.contains(lower.chopped(2)))
        return true;
    if (m_hunspell->spell(bytes(word)))
        return true;
    // "rhinosinusitis" where the medical list has only "Rhinosinusitis".
    if (m_medical && word == lower && !word.isEmpty()) {
        QString capitalized = word;
        capitalized[0] = capitalized[0].toUpper();
        return m_medical->spell(bytes(capitalized));
    }
    return false;
}

bool SpellChecker::isCorrect(QStringView word) const
{
    const QString w = SpellWords::normalized(word);
    // The cache is keyed by the normalized form, so spellings that normalize alike share one
    // entry.
    if (const auto it = m_cache.constFind(w); it != m_cache.cend())
        return *it;
    const bool ok = lookUp(w);
    // The cache is mutable, so this const method may still fill it.
    if (m_cache.size() >= MaxCacheSize)
        m_cache.clear();
    m_cache.insert(w, ok);
    return ok;
}

QStringList SpellChecker::suggestions(QStringView word) const
{
    QStringList out;
    if (!m_hunspell || word.size() > MaxWordLength)
        return out;
    // Suggestions are not cached.
    for (const std::string& s : m_hunspell->suggest(bytes(SpellWords::normalized(word))))
        out.append(fromBytes(s));
    return out;
}

QList<SpellChecker::Range> SpellChecker::misspelt(QStringView text) const
{
    QList<Range> out;
    if (!m_hunspell)
        return out;
    // The ranges are positions in the text as given, not in the normalized word.
    for (const SpellWords::Word& w : SpellWords::checkable(text))
        if (!isCorrect(text.sliced(w.start, w.length)))
            out.append({w.start, w.length});
    return out;
}

// The file is read again so the entries already in it are kept. A last line without a newline gets
// one first, so "a\nb" plus "c" becomes "a\nb\nc\n"; without a file, the content is the word
// alone.
bool SpellChecker::addToCustom(const QString& word)
{
    const QString w = word.trimmed();
    if (w.isEmpty() || m_customFile.isEmpty())
        return false;
    QByteArray content;
    if (QFileInfo::exists(m_customFile)) {
        QFile f(m_customFile);
        // A file that is too large or unreadable fails before anything is written, and the word is
        // not accepted.
        if (f.size() > MaxCustomFileSize || !f.open(QIODevice::ReadOnly))
            return false;
        content = f.readAll();
        if (!content.isEmpty() && !content.endsWith('\n'))
            content.append('\n');
    }
    content.append(w.toUtf8()).append('\n');
    if (!SafeSave::save(m_customFile, content))
        return false;
    // The word is accepted only after the file has been saved.
    accept(w);
    Q_EMIT wordsChanged();
    return true;
}

void SpellChecker::ignoreAll(const QString& word)
{
    // Ignored words live in memory only and are never written to the custom file.
    m_ignored.insert(SpellWords::normalized(word));
    m_cache.clear();
    Q_EMIT wordsChanged();
}

void SpellChecker::setNames(const QStringList& names)
{
    QSet<QString> set;
    for (const QString& name : names)
        for (const SpellWords::Word& w : SpellWords::checkable(name))
            set.insert(SpellWords::normalized(QStringView(name).sliced(w.start, w.length)).toLower());
    // An unchanged set sends no signal, so open editors are not marked again.
    if (set == m_names)
        return;
    m_names = std::move(set);
    m_cache.clear();
    Q_EMIT wordsChanged();
}
