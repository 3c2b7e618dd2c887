#pragma once
// What the fuzz targets and the broken-input test do with one input, per reader: hand the
// bytes to the reader the way the program does, use what it returns, and check what must
// hold whatever the input. A broken invariant aborts; a refused input ends in a message.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <vector>

namespace ReaderHarness
{

struct Reader {
    const char* name; // folder of its seed corpus and of its broken inputs
    // Reads one input; returns the error message it ended in, empty for a clean read.
    QString (*read)(const QByteArray& input);
    // The reader's own error messages: a refusal ends in one of these, nothing else.
    std::vector<QRegularExpression> errors;
    bool needsGui = false; // text documents lay out with fonts
};

const std::vector<Reader>& readers();
const Reader* find(const QString& name);

// Prepares the process once (clock, program directory, scratch folders).
void initialize();

// True when the message is one the reader may end in.
bool isOwnError(const Reader& reader, const QString& message);

} // namespace ReaderHarness
