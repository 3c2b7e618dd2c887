#pragma once
// Opens word-processor documents of other formats as notes. Built in: RTF, plain text, HTML
// and Markdown. External converters are looked up on the PATH when the list of types is made
// (pandoc; the office suite's headless converter, "soffice"), and their types are offered only
// when they are there. A conversion runs in a temporary folder under a time limit.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QTextDocument;

struct DocumentType {
    enum class Via { Compressed, RichText, Text, Html, Markdown, Pandoc, Office };
    QString name;         // "Rich Text Format"
    QStringList patterns; // "*.rtf"
    Via via = Via::RichText;
    QString pandocFormat; // pandoc's reader ("docx", "odt", "epub") for Via::Pandoc

    // "Rich Text Format (*.rtf)", one entry of a file dialog's filter.
    QString filterEntry() const;
    bool matches(const QString& fileName) const;
};

namespace DocumentConverter {

// The file types in the order the open dialog offers them: "Rich Text Encrypted",
// "Rich Text Format", "Text Document", then what the converters here can open.
QList<DocumentType> types();
// The entries joined as a Qt file dialog filter.
QString filter(const QList<DocumentType>& types);
// The type whose filter entry is `entry`.
std::optional<DocumentType> typeOfFilterEntry(const QList<DocumentType>& types, const QString& entry);
// The first type whose patterns match the file's name.
std::optional<DocumentType> typeOfFile(const QList<DocumentType>& types, const QString& path);

// The message for a file a converter cannot open.
QString notCorrectFormat();

// Replaces the document's content with the file converted as `type`. Raises "Not the correct
// file format" (followed by the converter's own reason on a new line, when it gave one) for a
// file it cannot convert, a missing converter or one that runs past the time limit.
void convert(const QString& path, const DocumentType& type, QTextDocument* document);

// How long an external converter may run (default 60 s).
void setTimeLimit(int milliseconds);

} // namespace DocumentConverter
