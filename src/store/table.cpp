/*
 * Implements an in-memory table whose rows are owned by m_store. m_sorted holds pointers to them
 * in the active order, m_view holds the subset the filter lets through, and the cursor is a
 * position in m_view. Edits go into m_buffer and reach a row only through post, which calls the
 * before and after handlers; a handler throwing AbortOperation stops the step through run. Rows
 * persist as a stream built by TableFile, optionally compressed by LzhContainer and written
 * through a temporary file. When logging is on, each post or delete records the row's encoded
 * bytes before and after, and applyChanges replays such records on another table.
 */
#include "store/table.h"

#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/safe_save.h"
#include "store/lzh_container.h"
#include "store/table_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace {
// Marked noreturn, so callers can use it as the last step of a branch that returns a value.
[[noreturn]] void fail(const QString& text) { throw MedrovaError(text); }

// A memo is a blob field whose values are text. Only these are ever held compressed.
bool isMemo(const FieldDef& f)
{
    return FieldTypes::isBlob(f.type) && FieldTypes::valueKind(f.type) == ValueKind::Text;
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Memo values shorter than this stay plain in memory: their code would be no shorter, and
// coding each one when a large table loads costs more than the whole file's expansion.
constexpr qsizetype MinCompressedMemo = 128;

// The text of a text value without copying it (QString values; others converted).
const QString& textRef(const QVariant& v, QString& scratch)
{
    // Returns a reference into the variant when it already holds a QString. Otherwise the text is
    // built in scratch, which must outlive the reference.
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(v.constData());
    scratch = v.toString();
    return scratch;
}
} // namespace

Table::Table(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

Table::~Table() = default;

// ---- definitions -----------------------------------------------------------------------

void Table::setFieldDefs(std::vector<FieldDef> fields)
{
    // Replacing the fields drops all rows. Close would save under the old definitions, so
    // m_persistent is cleared around it and then restored.
    TableFile::checkFieldCount(fields.size());
    if (isActive()) {
        const bool persistent = m_persistent;
        m_persistent = false;
        close();
        m_persistent = persistent;
    }
    m_fields = std::move(fields);
}

void Table::setIndexDefs(std::vector<IndexDef> indexes)
{
    // If the active index's name is no longer defined, the table falls back to having no order.
    // Re-applying the index re-sorts an open table.
    m_indexes = std::move(indexes);
    if (std::none_of(m_indexes.begin(), m_indexes.end(),
                     [this](const IndexDef& d) { return d.name == m_activeIndex; }))
        m_activeIndex.clear();
    if (isActive())
        setActiveIndex(m_activeIndex);
}

void Table::addIndex(const IndexDef& index)
{
    // Adding an index does not re-sort and does not change the active index.
    m_indexes.push_back(index);
}

int Table::fieldIndex(const QString& name) const
{
    // Field names are matched without regard to case. A missing name gives -1, while requireField
    // throws for it instead.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int Table::requireField(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        fail(QStringLiteral("%1: Field '%2' not found").arg(m_name, name));
    return i;
}

void Table::setEditMask(const QString& field, const QString& mask)
{
    m_fields[size_t(requireField(field))].editMask = mask;
}

// ---- lifecycle -------------------------------------------------------------------------

void Table::requireActive() const
{
    if (!isActive())
        fail(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(m_name));
}

void Table::createTable()
{
    // m_autoInc restarts at 0 here, unlike emptyTable, which keeps it.
    m_store.clear();
    m_sorted.clear();
    m_view.clear();
    m_buffer.clear();
    m_autoInc = 0;
    m_state = TableState::Browse;
    rebuildOrder();
    setCursor(m_view.empty() ? -1 : 0, false);
    notifyReset();
    Q_EMIT stateChanged(m_state);
}

void Table::open()
{
    if (isActive())
        return;
    // Loading runs afterScroll inside adopt, so both paths end with one afterScroll call.
    if (m_persistent && !m_fileName.isEmpty() && QFileInfo::exists(m_fileName)) {
        loadFromFile(m_fileName, m_form);
        return;
    }
    createTable();
    if (afterScroll)
        afterScroll(*this);
}

void Table::close()
{
    if (!isActive())
        return;
    // A pending edit or insert is discarded, not posted.
    if (m_state != TableState::Browse) {
        m_buffer.clear();
        m_state = TableState::Browse;
    }
    if (m_persistent && !m_fileName.isEmpty()) {
        if (m_backupRule == BackupRule::KeepBak && QFileInfo::exists(m_fileName)) {
            // Keep the previous file as .bak by copying: the table file itself is then replaced
            // in one rename and never missing, whatever happens during the save.
            const QFileInfo info(m_fileName);
            const QString bak = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".bak");
            // QFile::copy does not overwrite, so the old .bak has to go first.
            QFile::remove(bak);
            QFile::copy(m_fileName, bak);
        }
        // Rows are saved before they are cleared.
        save();
    }
    m_store.clear();
    m_sorted.clear();
    m_view.clear();
    m_cursor = -1;
    m_bof = m_eof = true;
    m_state = TableState::Inactive;
    notifyReset();
    Q_EMIT stateChanged(m_state);
}

void Table::emptyTable()
{
    requireActive();
    // Rows and any pending edit are dropped, but fields, indexes and m_autoInc stay, and no
    // stateChanged signal is emitted.
    m_state = TableState::Browse;
    m_buffer.clear();
    m_store.clear();
    m_sorted.clear();
    m_view.clear();
    setCursor(-1, false);
    notifyReset();
}

void Table::setMemoCompression(bool on)
{
    if (on == m_memoCompression)
        return;
    std::vector<QVariant> plainValues;
    // Every memo is first expanded under the old setting. The flag is changed only afterwards,
    // because stored reads it; the values are then stored again. Turning compression off thus
    // leaves plain QStrings, since stored returns them unchanged.
    for (auto& row : m_store) {
        for (size_t i = 0; i < m_fields.size() && i < row->values.size(); ++i) {
            if (isMemo(m_fields[i]) && !row->values[i].isNull())
                row->values[i] = expanded(int(i), row->values[i]);
        }
    }
    m_memoCompression = on;
    for (auto& row : m_store) {
        for (size_t i = 0; i < m_fields.size() && i < row->values.size(); ++i) {
            if (isMemo(m_fields[i]) && !row->values[i].isNull())
                row->values[i] = stored(int(i), row->values[i]);
        }
    }
}

QVariant Table::stored(int field, const QVariant& v) const
{
    // A QByteArray value counts as already compressed. Example: a 100-byte memo stays a QString,
    // while a 300-byte one becomes compressed bytes when compression is on.
    if (v.isNull() || !m_memoCompression || !isMemo(m_fields[size_t(field)]) ||
        v.typeId() == QMetaType::QByteArray)
        return v;
    const QByteArray utf8 = v.toString().toUtf8();
    if (utf8.size() < MinCompressedMemo)
        return v;
    return LzhContainer::compressBlob(utf8);
}

QVariant Table::expanded(int, const QVariant& v) const
{
    // Any QByteArray is decompressed and read as UTF-8 text, and any other value is returned as it
    // is.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(LzhContainer::decompressBlob(v.toByteArray()));
    return v;
}

// ---- streams and files -----------------------------------------------------------------

const QByteArray& Table::encodedRow(Row& row) const
{
    // The encoding is cached in the row. post and applyChanges reset or replace it whenever the
    // values change.
    if (row.encoded.isEmpty())
        row.encoded = TableFile::encodeRow(m_fields, row);
    return row.encoded;
}

Table::Snapshot Table::snapshot() const
{
    requireActive();
    Snapshot snap;
    snap.header = TableFile::header(m_fields, m_indexes);
    // Every row is written, in the active order, whatever the filter shows.
    snap.rows.reserve(m_sorted.size());
    for (Row* r : m_sorted)
        snap.rows.push_back(encodedRow(*r));
    return snap;
}

QByteArray Table::Snapshot::stream() const
{
    return TableFile::assemble(header, rows);
}

qsizetype Table::Snapshot::size() const
{
    // The size counts the header, two more bytes and each encoded row, without assembling the
    // stream.
    qsizetype n = header.size() + 2;
    for (const QByteArray& r : rows)
        n += r.size();
    return n;
}

QByteArray Table::plainStream() const
{
    return snapshot().stream();
}

void Table::adopt(TableData&& data)
{
    // Fields, indexes and rows are replaced together. Each row is padded or cut to the field
    // count, and memos are compressed under the current setting.
    m_fields = std::move(data.fields);
    m_indexes = std::move(data.indexes);
    if (std::none_of(m_indexes.begin(), m_indexes.end(),
                     [this](const IndexDef& d) { return d.name == m_activeIndex; }))
        m_activeIndex.clear();
    m_store.clear();
    m_store.reserve(data.rows.size());
    for (Row& r : data.rows) {
        auto row = std::make_unique<Row>(std::move(r));
        row->values.resize(m_fields.size());
        if (m_memoCompression) {
            for (size_t i = 0; i < m_fields.size(); ++i)
                row->values[i] = stored(int(i), row->values[i]);
        }
        m_store.push_back(std::move(row));
    }
    // m_autoInc only grows, so IDs handed out before a load are not reused.
    m_autoInc = std::max(m_autoInc, data.autoIncMax);
    m_buffer.clear();
    m_state = TableState::Browse;
    // The file's fields may stand in another order: the browse order follows them by name.
    resolveOrder();
    rebuildOrder();
    setCursor(m_view.empty() ? -1 : 0, false);
    notifyReset();
    Q_EMIT stateChanged(m_state);
    if (afterScroll)
        afterScroll(*this);
}

void Table::loadPlainStream(const QByteArray& bytes)
{
    adopt(TableFile::read(bytes, m_fields, m_indexes));
}

void Table::saveToFile(const QString& path, FileForm form) const
{
    if (form == FileForm::None)
        fail(QStringLiteral("No format specified."));
    saveStream(path, plainStream(), form);
}

// The temporary name sits beside the target with its last extension replaced: "data/pat.x.dat"
// gives "data/pat.x.$$$".
QString Table::temporaryFile(const QString& path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".$$$");
}

void Table::saveStream(const QString& path, const QByteArray& plain, FileForm form)
{
    if (form == FileForm::None)
        fail(QStringLiteral("No format specified."));
    // The bytes go to the temporary file first; if SafeSave::saveVia reports failure, a
    // MedrovaError is thrown.
    const QByteArray bytes = form == FileForm::Compressed ? LzhContainer::compressTable(plain) : plain;
    if (!SafeSave::saveVia(path, temporaryFile(path), bytes))
        fail(QStringLiteral("Cannot create file \"%1\".").arg(nativePath(path)));
}

void Table::save() const
{
    // When an onSave handler is set, it replaces the file write entirely.
    if (onSave)
        onSave();
    else
        saveToFile(m_fileName, m_form);
}

void Table::loadFromFile(const QString& path, FileForm form)
{
    if (form == FileForm::None)
        fail(QStringLiteral("No format specified."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot open file \"%1\". %2").arg(nativePath(path), file.errorString()));
    QByteArray bytes = file.readAll();
    // A compressed file is expanded before parsing, so loadPlainStream always sees the plain
    // stream.
    if (form == FileForm::Compressed)
        bytes = LzhContainer::decompressTable(bytes);
    loadPlainStream(bytes);
}

// ---- order, filter ---------------------------------------------------------------------

int Table::compareValues(const QVariant& a, const QVariant& b, int field, bool ci) const
{
    // A null sorts before any value, and two nulls are equal; for example null against 5 gives -1.
    // Numeric kinds compare as numbers, and false sorts before true.
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : an ? -1 : 1;
    const FieldDef& f = m_fields[size_t(field)];
    switch (FieldTypes::valueKind(f.type)) {
    case ValueKind::Integer: {
        const int x = a.toInt(), y = b.toInt();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case ValueKind::LargeInt: {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case ValueKind::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case ValueKind::Boolean:
        return int(a.toBool()) - int(b.toBool());
    case ValueKind::Text:
        break;
    }
    QString xs, ys;
    // Compressed text is expanded into the scratch string, while plain text is compared in place
    // without a copy.
    const QString& x =
        a.typeId() == QMetaType::QByteArray ? (xs = expanded(field, a).toString()) : textRef(a, xs);
    const QString& y =
        b.typeId() == QMetaType::QByteArray ? (ys = expanded(field, b).toString()) : textRef(b, ys);
    const int c = x.compare(y, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool Table::less(const Row* a, const Row* b) const
{
    // The order fields are compared in turn, and the first difference decides. Descending flips
    // the result, and rows equal on every field are not less, which keeps the sorts stable.
    for (int f : m_order.fields) {
        const int c = compareValues(a->values[size_t(f)], b->values[size_t(f)], f, m_order.caseInsensitive);
        if (c != 0)
            return m_order.descending ? c > 0 : c < 0;
    }
    return false;
}

void Table::rebuildOrder()
{
    m_sorted.clear();
    m_sorted.reserve(m_store.size());
    for (auto& r : m_store)
        m_sorted.push_back(r.get());
    if (!m_order.fields.empty())
        sortRows(m_sorted);
    rebuildView();
}

// less() over all rows at once: the texts of the order are taken out once (folded when case
// does not count, as QString's case-insensitive comparison folds each character) rather than
// in each of the n log n comparisons.
void Table::sortRows(std::vector<Row*>& rows) const
{
    // A file is written in its active order: when it is loaded in that order nothing moves,
    // and finding that out takes n comparisons of the values as they are, with no copies.
    if (std::is_sorted(rows.begin(), rows.end(), [this](const Row* a, const Row* b) { return less(a, b); }))
        return;
    const size_t n = rows.size();
    const size_t width = m_order.fields.size();
    // Values are laid out row by row: for width 2, row 3's second field is at 3 * 2 + 1 = 7.
    std::vector<QString> texts(n * width);
    std::vector<char> isText(width), isNull(n * width);
    for (size_t j = 0; j < width; ++j)
        isText[j] = FieldTypes::valueKind(m_fields[size_t(m_order.fields[j])].type) == ValueKind::Text;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < width; ++j) {
            const QVariant& v = rows[i]->values[size_t(m_order.fields[j])];
            isNull[i * width + j] = v.isNull();
            if (!isText[j] || v.isNull())
                continue;
            QString t = expanded(m_order.fields[j], v).toString();
            if (m_order.caseInsensitive) {
                // Surrogate halves are left unfolded, since folding works on single UTF-16 units
                // here.
                for (QChar& c : t)
                    if (!c.isSurrogate())
                        c = QChar(char16_t(QChar::toCaseFolded(char32_t(c.unicode()))));
            }
            texts[i * width + j] = std::move(t);
        }
    }
    auto before = [&](size_t a, size_t b) {
        for (size_t j = 0; j < width; ++j) {
            int c;
            const bool an = isNull[a * width + j], bn = isNull[b * width + j];
            if (an || bn) {
                c = an == bn ? 0 : an ? -1 : 1;
            } else if (isText[j]) {
                // The texts are already folded, so a plain comparison gives the case-insensitive
                // order.
                c = texts[a * width + j].compare(texts[b * width + j]);
            } else {
                const int f = m_order.fields[j];
                c = compareValues(rows[a]->values[size_t(f)], rows[b]->values[size_t(f)], f, m_order.caseInsensitive);
            }
            if (c != 0)
                return m_order.descending ? c > 0 : c < 0;
        }
        return false;
    };
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    // Indices are sorted rather than rows, and stable_sort keeps rows with equal keys in their
    // earlier order.
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<Row*> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = rows[order[i]];
    rows = std::move(sorted);
}

bool Table::passes(const Row* row) const
{
    // Every row passes when the table is unfiltered or has no filter handler.
    return !m_filtered || !onFilterRecord || onFilterRecord(*this, *row);
}

void Table::rebuildView()
{
    // The view is rebuilt from m_sorted without sorting again, so the filtered rows keep the
    // active order.
    if (!m_filtered || !onFilterRecord) {
        m_view = m_sorted;
        return;
    }
    m_view.clear();
    for (Row* r : m_sorted)
        if (passes(r))
            m_view.push_back(r);
}

void Table::setActiveIndex(const QString& name)
{
    Order order;
    // An empty name selects no order, which leaves rows in storage order.
    if (!name.isEmpty()) {
        auto it = std::find_if(m_indexes.begin(), m_indexes.end(),
                               [&name](const IndexDef& d) { return d.name.compare(name, Qt::CaseInsensitive) == 0; });
        if (it == m_indexes.end())
            fail(QStringLiteral("%1: Index '%2' not found").arg(m_name, name));
        for (const QString& f : it->fieldList())
            order.fields.push_back(requireField(f));
        order.names = it->fieldList();
        order.caseInsensitive = it->caseInsensitive;
        order.descending = it->descending;
        m_activeIndex = it->name;
    } else {
        m_activeIndex.clear();
    }
    m_order = order;
    if (isActive()) {
        // The cursor stays on the same row if it is still visible, and otherwise goes to the first
        // row.
        Row* current = currentRow();
        rebuildOrder();
        auto it = std::find(m_view.begin(), m_view.end(), current);
        setCursor(it == m_view.end() ? (m_view.empty() ? -1 : 0) : int(it - m_view.begin()), false);
        notifyReset();
    }
}

void Table::resolveOrder()
{
    std::vector<int> fields;
    for (const QString& name : m_order.names) {
        const int i = fieldIndex(name);
        if (i < 0) {
            // The order's field is gone: rows stay in the file's order.
            m_order = Order();
            m_activeIndex.clear();
            return;
        }
        fields.push_back(i);
    }
    m_order.fields = std::move(fields);
}

void Table::sortOn(const QString& fields, bool caseInsensitive)
{
    Order order;
    // Field names are separated by ";", as in "LastName;FirstName". The order is always ascending,
    // and it has no index name, so m_activeIndex is cleared.
    order.names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& f : order.names)
        order.fields.push_back(requireField(f));
    order.caseInsensitive = caseInsensitive;
    m_order = order;
    m_activeIndex.clear();
    if (isActive()) {
        Row* current = currentRow();
        rebuildOrder();
        auto it = std::find(m_view.begin(), m_view.end(), current);
        setCursor(it == m_view.end() ? (m_view.empty() ? -1 : 0) : int(it - m_view.begin()), false);
        notifyReset();
    }
}

void Table::setFiltered(bool on)
{
    // The view is only rebuilt when the setting actually changes.
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (isActive())
        refresh();
}

void Table::refresh()
{
    // refresh re-applies the filter but does not re-sort.
    if (!isActive())
        return;
    Row* current = currentRow();
    rebuildView();
    auto it = std::find(m_view.begin(), m_view.end(), current);
    setCursor(it == m_view.end() ? (m_view.empty() ? -1 : 0) : int(it - m_view.begin()), false);
    notifyReset();
}

// Freezes nest. Only the enableControls call that brings the count back to zero emits the deferred
// reset and cursor signals. Extra calls at zero do nothing.
void Table::disableControls() { ++m_freeze; }

void Table::enableControls()
{
    if (m_freeze > 0 && --m_freeze == 0) {
        Q_EMIT layoutReset();
        Q_EMIT cursorMoved(m_cursor);
    }
}

void Table::notifyReset()
{
    if (m_freeze == 0)
        Q_EMIT layoutReset();
}

// ---- cursor ----------------------------------------------------------------------------

Row* Table::currentRow() const
{
    return m_cursor >= 0 && m_cursor < int(m_view.size()) ? m_view[size_t(m_cursor)] : nullptr;
}

void Table::setCursor(int position, bool events)
{
    if (events && beforeScroll)
        beforeScroll(*this);
    // The position is clamped to the view: 10 with three rows gives 2, -5 gives 0, and an empty
    // view gives -1. The scroll handlers run only when events is true.
    m_cursor = m_view.empty() ? -1 : std::clamp(position, 0, int(m_view.size()) - 1);
    if (m_freeze == 0)
        Q_EMIT cursorMoved(m_cursor);
    if (events && afterScroll)
        afterScroll(*this);
}

bool Table::run(const Handler& h)
{
    // A missing handler counts as success. Only AbortOperation is caught; any other exception
    // passes to the caller.
    if (!h)
        return true;
    try {
        h(*this);
    } catch (const AbortOperation&) {
        return false;
    }
    return true;
}

void Table::first()
{
    requireActive();
    // A pending edit is posted first. If that post fails or beforeScroll aborts, the cursor does
    // not move.
    if (m_state != TableState::Browse && !post())
        return;
    if (!run(beforeScroll))
        return;
    setCursor(0, false);
    m_bof = true;
    m_eof = m_view.empty();
    if (afterScroll)
        afterScroll(*this);
}

void Table::last()
{
    requireActive();
    if (m_state != TableState::Browse && !post())
        return;
    if (!run(beforeScroll))
        return;
    setCursor(int(m_view.size()) - 1, false);
    m_eof = true;
    m_bof = m_view.empty();
    if (afterScroll)
        afterScroll(*this);
}

void Table::moveTo(int position)
{
    requireActive();
    if (m_state != TableState::Browse && !post())
        return;
    if (!run(beforeScroll))
        return;
    setCursor(position, false);
    // bof and eof are set from the requested position, before clamping.
    m_bof = position <= 0;
    m_eof = position >= int(m_view.size()) - 1;
    if (afterScroll)
        afterScroll(*this);
}

void Table::next()
{
    requireActive();
    // At the end, eof is set without posting or running any handler.
    if (m_cursor + 1 >= int(m_view.size())) {
        m_eof = true;
        return;
    }
    moveTo(m_cursor + 1);
    m_eof = false;
    m_bof = false;
}

void Table::prior()
{
    requireActive();
    if (m_cursor <= 0) {
        m_bof = true;
        return;
    }
    moveTo(m_cursor - 1);
    m_eof = false;
    m_bof = false;
}

bool Table::matches(const Row* row, const std::vector<int>& fields, const QVariantList& values,
                    LocateOptions options) const
{
    for (size_t k = 0; k < fields.size(); ++k) {
        const int f = fields[k];
        const QVariant& have = row->values[size_t(f)];
        // A value missing from values reads as null, which for text is "". With partialKey, that
        // prefix matches every row.
        const QVariant& want = values.value(qsizetype(k));
        if (FieldTypes::valueKind(m_fields[size_t(f)].type) == ValueKind::Text) {
            const QString h = expanded(f, have).toString();
            const QString w = want.toString();
            const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if (options.partialKey ? !h.startsWith(w, cs) : h.compare(w, cs) != 0)
                return false;
        } else if (want.isNull() || have.isNull()) {
            if (want.isNull() != have.isNull())
                return false;
        } else if (compareValues(have, want, f, false) != 0) {
            return false;
        }
    }
    return true;
}

bool Table::locate(const QStringList& fields, const QVariantList& values, LocateOptions options)
{
    requireActive();
    if (m_state != TableState::Browse && !post())
        return false;
    std::vector<int> idx;
    for (const QString& f : fields)
        idx.push_back(requireField(f));
    // The search runs over the filtered view in the active order, and the first match wins. It
    // moves through moveTo, so the scroll handlers run; with no match the cursor is left alone.
    for (size_t i = 0; i < m_view.size(); ++i) {
        if (matches(m_view[i], idx, values, options)) {
            moveTo(int(i));
            return true;
        }
    }
    return false;
}

// ---- values ----------------------------------------------------------------------------

QVariant Table::value(int field) const
{
    if (field < 0 || field >= int(m_fields.size()))
        return QVariant();
    // While editing or inserting, reads come from the buffer, which already holds plain, expanded
    // values.
    if (m_state == TableState::Edit || m_state == TableState::Insert)
        return m_buffer[size_t(field)];
    const Row* row = currentRow();
    return row ? expanded(field, row->values[size_t(field)]) : QVariant();
}

QVariant Table::value(const QString& field) const { return value(requireField(field)); }

QVariant Table::valueAt(int position, int field) const
{
    if (position < 0 || position >= int(m_view.size()) || field < 0 || field >= int(m_fields.size()))
        return QVariant();
    // An inserted row is not in m_view yet, so only Edit reads the buffer here.
    if (position == m_cursor && m_state == TableState::Edit)
        return m_buffer[size_t(field)];
    return expanded(field, m_view[size_t(position)]->values[size_t(field)]);
}

QVariant Table::storedValueAt(int index, int field) const
{
    // index counts rows in m_store's storage order, ignoring the sort and the filter.
    if (index < 0 || index >= int(m_store.size()) || field < 0 || field >= int(m_fields.size()))
        return QVariant();
    return expanded(field, m_store[size_t(index)]->values[size_t(field)]);
}

QVariant Table::rowValue(const Row& row, int field) const
{
    if (field < 0 || size_t(field) >= row.values.size())
        return QVariant();
    return expanded(field, row.values[size_t(field)]);
}

void Table::setValue(const QString& field, const QVariant& v) { setValue(requireField(field), v); }

void Table::setValue(int field, const QVariant& v)
{
    if (m_state != TableState::Edit && m_state != TableState::Insert)
        fail(QStringLiteral("%1: Dataset not in edit or insert mode").arg(m_name));
    if (field < 0 || field >= int(m_fields.size()))
        fail(QStringLiteral("%1: Field index out of range").arg(m_name));
    const FieldDef& f = m_fields[size_t(field)];
    QVariant value;
    if (!v.isNull()) {
        switch (FieldTypes::valueKind(f.type)) {
        case ValueKind::Integer: value = v.toInt(); break;
        case ValueKind::LargeInt: value = v.toLongLong(); break;
        case ValueKind::Boolean: value = v.toBool(); break;
        case ValueKind::Float:
            // Dates are held as day counts; a QDate would otherwise convert to 0.
            if (v.metaType().id() == QMetaType::QDate)
                value = Dates::toDayCount(v.toDate());
            else if (v.metaType().id() == QMetaType::QDateTime)
                value = Dates::toDayCount(v.toDateTime());
            else
                value = v.toDouble();
            break;
        case ValueKind::Text: {
            QString s = v.toString();
            // A String field with a positive size is cut to it: size 5 turns "Johnson" into
            // "Johns".
            if (f.type == FieldType::String && f.size > 0 && s.size() > f.size)
                s.truncate(f.size);
            value = s;
            break;
        }
        }
        // An empty text or a zero date counts as empty.
        if (FieldTypes::valueKind(f.type) == ValueKind::Text && value.toString().isEmpty())
            value = QVariant();
    }
    m_buffer[size_t(field)] = value;
    // onDataChange runs even while frozen, because only the signal is suppressed.
    if (m_freeze == 0 && m_cursor >= 0)
        Q_EMIT rowChanged(m_cursor);
    if (onDataChange)
        onDataChange(*this, field);
}

// ---- editing ---------------------------------------------------------------------------

void Table::setState(TableState state)
{
    if (state == m_state)
        return;
    m_state = state;
    // onStateChange runs before the stateChanged signal.
    if (onStateChange)
        onStateChange(*this);
    Q_EMIT stateChanged(state);
}

bool Table::insert()
{
    requireActive();
    if (m_state != TableState::Browse && !post())
        return false;
    if (!run(beforeInsert))
        return false;
    m_buffer.assign(m_fields.size(), QVariant());
    // AutoInc fields offer m_autoInc + 1, and m_autoInc itself only moves on post. With m_autoInc
    // at 7, insert offers 8; after a cancel, the next insert offers 8 again.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].type == FieldType::AutoInc)
            m_buffer[i] = int(m_autoInc + 1);
    setState(TableState::Insert);
    notifyReset();
    if (afterInsert)
        afterInsert(*this);
    return true;
}

bool Table::edit()
{
    requireActive();
    if (m_state == TableState::Edit || m_state == TableState::Insert)
        return true;
    // Editing an empty view starts an insert instead.
    if (m_view.empty())
        return insert();
    if (!run(beforeEdit))
        return false;
    const Row* row = currentRow();
    m_buffer.resize(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_buffer[i] = expanded(int(i), row->values[i]);
    setState(TableState::Edit);
    if (afterEdit)
        afterEdit(*this);
    return true;
}

void Table::checkUnique(const std::vector<QVariant>& values, const Row* self) const
{
    // Every unique index is checked against all stored rows, including rows the filter hides, and
    // the row being edited is skipped. Index fields missing from the table are ignored. Because
    // nulls compare equal, two rows with null keys collide.
    for (const IndexDef& d : m_indexes) {
        if (!d.unique)
            continue;
        std::vector<int> idx;
        for (const QString& f : d.fieldList()) {
            const int i = fieldIndex(f);
            if (i >= 0)
                idx.push_back(i);
        }
        if (idx.empty())
            continue;
        for (const auto& r : m_store) {
            if (r.get() == self)
                continue;
            bool same = true;
            for (int i : idx) {
                if (compareValues(r->values[size_t(i)], values[size_t(i)], i, d.caseInsensitive) != 0) {
                    same = false;
                    break;
                }
            }
            if (same)
                fail(QStringLiteral("%1: Key violation.").arg(m_name));
        }
    }
}

bool Table::post()
{
    requireActive();
    if (m_state != TableState::Edit && m_state != TableState::Insert)
        return true;
    if (!run(beforePost))
        return false;
    // A handler may have cancelled or restarted the edit itself.
    if (m_state != TableState::Edit && m_state != TableState::Insert)
        return false;
    // A missing required value throws MedrovaError. The table stays in Edit or Insert, so the user
    // can correct the value.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].required && m_buffer[i].isNull())
            fail(QStringLiteral("Field '%1' must have a value").arg(m_fields[i].name));
    // target is null for an insert. An edited row is taken out of m_sorted because its keys may
    // have changed, and it is put back below.
    Row* target = m_state == TableState::Edit ? currentRow() : nullptr;
    checkUnique(m_buffer, target);
    std::vector<QVariant> values(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i)
        values[i] = stored(int(i), m_buffer[i]);
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].type == FieldType::AutoInc && !values[i].isNull())
            m_autoInc = std::max<qint64>(m_autoInc, values[i].toInt());
    QByteArray before;
    if (target) {
        // The old encoding is taken before the values are replaced. For an insert, before stays
        // empty.
        if (m_logChanges)
            before = encodedRow(*target);
        target->values = std::move(values);
        target->encoded.clear();
        m_sorted.erase(std::find(m_sorted.begin(), m_sorted.end(), target));
    } else {
        auto row = std::make_unique<Row>();
        row->values = std::move(values);
        target = row.get();
        m_store.push_back(std::move(row));
    }
    if (m_logChanges)
        logChange(std::move(before), target);
    // Into its place in the active order, after rows with equal keys.
    auto at = std::upper_bound(m_sorted.begin(), m_sorted.end(), target,
                               [this](const Row* a, const Row* b) { return less(a, b); });
    m_sorted.insert(at, target);
    rebuildView();
    m_buffer.clear();
    auto it = std::find(m_view.begin(), m_view.end(), target);
    // If the filter hides the posted row, the cursor keeps its old position.
    const int position = it == m_view.end() ? m_cursor : int(it - m_view.begin());
    setState(TableState::Browse);
    setCursor(position, false);
    notifyReset();
    if (afterPost)
        afterPost(*this);
    return true;
}

void Table::cancel()
{
    if (m_state != TableState::Edit && m_state != TableState::Insert)
        return;
    // If beforeCancel aborts, the edit stays open.
    if (!run(beforeCancel))
        return;
    m_buffer.clear();
    setState(TableState::Browse);
    notifyReset();
    setCursor(m_cursor, false);
    if (afterCancel)
        afterCancel(*this);
}

bool Table::deleteRow()
{
    requireActive();
    // Deleting during an insert only cancels it.
    if (m_state == TableState::Insert) {
        cancel();
        return true;
    }
    if (m_view.empty())
        fail(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(m_name));
    if (!run(beforeDelete))
        return false;
    Row* row = currentRow();
    if (!row)
        return false;
    m_buffer.clear();
    const int position = m_cursor;
    if (m_logChanges)
        logChange(encodedRow(*row), nullptr);
    m_sorted.erase(std::find(m_sorted.begin(), m_sorted.end(), row));
    m_view.erase(std::find(m_view.begin(), m_view.end(), row));
    m_store.erase(std::find_if(m_store.begin(), m_store.end(), [row](const auto& p) { return p.get() == row; }));
    setState(TableState::Browse);
    // The cursor keeps its position, so the next row takes its place. Deleting row 2 of three
    // leaves two rows, and position 2 clamps to 1.
    setCursor(position, false);
    notifyReset();
    if (afterDelete)
        afterDelete(*this);
    if (afterScroll)
        afterScroll(*this);
    return true;
}

// ---- change log ------------------------------------------------------------------------

void Table::setChangeLog(bool on)
{
    m_logChanges = on;
    // Turning logging off also drops changes not yet taken.
    if (!on)
        m_changes.clear();
}

void Table::logChange(QByteArray before, const Row* after)
{
    Change c;
    c.before = std::move(before);
    if (after)
        c.after = encodedRow(*const_cast<Row*>(after));
    m_changes.push_back(std::move(c));
}

std::vector<Table::Change> Table::takeChanges()
{
    return std::exchange(m_changes, {});
}

void Table::restoreChanges(std::vector<Change> changes)
{
    // The returned changes are put back ahead of any logged since they were taken, keeping their
    // original order.
    changes.insert(changes.end(), std::make_move_iterator(m_changes.begin()),
                   std::make_move_iterator(m_changes.end()));
    m_changes = std::move(changes);
}

int Table::applyChanges(const std::vector<Change>& changes)
{
    requireActive();
    if (changes.empty())
        return 0;
    // Rows are matched by their exact encoded bytes. Among identical rows, the most recently
    // listed one is used and removed from the map, so each row is matched only once.
    QHash<QByteArray, std::vector<Row*>> byBytes;
    byBytes.reserve(qsizetype(m_store.size()));
    for (auto& r : m_store)
        byBytes[encodedRow(*r)].push_back(r.get());
    int unmatched = 0;
    for (const Change& c : changes) {
        Row* row = nullptr;
        if (!c.before.isEmpty()) {
            auto it = byBytes.find(c.before);
            if (it != byBytes.end() && !it->empty()) {
                row = it->back();
                it->pop_back();
            } else {
                // A before that finds no row is counted. Its after, if any, is still added as a
                // new row.
                ++unmatched;
            }
        }
        if (c.after.isEmpty()) {
            if (row)
                m_store.erase(std::find_if(m_store.begin(), m_store.end(),
                                           [row](const auto& p) { return p.get() == row; }));
            continue;
        }
        Row decoded = TableFile::decodeRow(c.after, m_fields);
        if (!row) {
            m_store.push_back(std::make_unique<Row>());
            row = m_store.back().get();
        }
        row->values = std::move(decoded.values);
        row->encoded = c.after;
        if (m_memoCompression) {
            for (size_t i = 0; i < m_fields.size(); ++i)
                row->values[i] = stored(int(i), row->values[i]);
        }
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].type == FieldType::AutoInc && !row->values[i].isNull())
                m_autoInc = std::max<qint64>(m_autoInc, row->values[i].toInt());
        // The new bytes go into the map, so a later change in the same list can match this row.
        byBytes[c.after].push_back(row);
    }
    m_buffer.clear();
    m_state = TableState::Browse;
    // Erasing from m_store leaves m_sorted and m_view stale until this rebuild. No handlers run
    // and nothing is logged, and the cursor goes to the first row.
    rebuildOrder();
    setCursor(m_view.empty() ? -1 : 0, false);
    notifyReset();
    return unmatched;
}

#include "moc_table.cpp"
