#pragma once
// Reading and writing a note's file: compressed (".rte") or rich text by the file's extension,
// the open dialog's loading with its fallbacks, the dialogs' preview, and the note folder.

#include <QString>

class QTextDocument;
struct DocumentType;

namespace NoteFileIO {

// Writes the note compressed when the extension is ".RTE" (any case), as rich text otherwise,
// through a safe save: a failed write leaves the file that was there whole. Raises the reason
// ("The note could not be saved to %1." and why) on failure.
void writeNote(const QTextDocument& document, const QString& path);

// A recent note reopened: compressed for an extension beginning with ".RTE", rich text (or
// plain text) otherwise. No fallback.
void loadByExtension(const QString& path, QTextDocument* document);

// An old note opened through the dialog with the file type chosen there: ".RTE..." compressed,
// ".RTF" as rich text, "Text Document" as the editor loads files, any other type through its
// converter (by the file's own extension when the chosen type does not match it). When that
// fails, the compressed load is tried, then the editor's own loading; the first failure is
// raised when all fail. The document is only replaced by a load that succeeded.
void loadOldNote(const QString& path, const DocumentType& chosen, QTextDocument* document);

// Any document the program opens, chosen by its extension alone (the tool's "note text"): notes
// as notes, other formats through their converter. A file of a kind nothing here reads (binary
// content under an unknown extension) raises "Not the correct file format".
void loadAnyDocument(const QString& path, QTextDocument* document);

// What a file dialog's preview pane shows for a file: ".rte" through the compressed load,
// anything else as the editor loads it. Raises when it cannot be read.
void loadPreview(const QString& path, QTextDocument* document);

// The note folder as a local folder: the stored name through the drive mapping, created when
// it does not exist. Raises the reason when it has no folder or cannot be created.
QString noteFolder(const QString& stored);

} // namespace NoteFileIO
