/*
 * Reads and writes the table file: a four-byte signature, a version, then lists of field
 * definitions, index definitions and rows, each item being a one-byte tag followed by its payload.
 * Writer picks the shortest tag for each integer and text. Reader accepts every tag an older
 * version may hold, and for each row it tracks whether Writer would produce the very same bytes.
 * When it would, read and decodeRow keep those bytes in Row::encoded, and write and assemble copy
 * them back without encoding again. When a stream holds no definitions, read takes the table's
 * own.
 */
#include "store/table_file.h"

#include "platform/code_page.h"
#include "platform/errors.h"
#include "store/extended_float.h"
#include "store/lzh_container.h"

#include <QtEndian>
#include <cmath>

namespace {

// Tag values are bytes in the file, so changing any of them makes existing files unreadable.
// TagNull doubles as the end marker of every list.
enum Tag : unsigned char {
    TagNull = 0, TagList = 1, TagInt8 = 2, TagInt16 = 3, TagInt32 = 4, TagExtended = 5,
    TagString = 6, TagFalse = 8, TagTrue = 9, TagLString = 12, TagWString = 18, TagInt64 = 19,
    TagUtf8String = 20
};

[[noreturn]] void fail(const char* text) { throw MedrovaError(QString::fromLatin1(text)); }
[[noreturn]] void readError() { fail("Stream read error"); }
[[noreturn]] void valueError() { fail("Invalid property value"); }

class Writer {
public:
    QByteArray out;
    void tag(Tag t) { out.append(char(t)); }
    // Takes the narrowest tag that holds the value. For example, 100 is TagInt8 plus 1 byte, 1000
    // is TagInt16 plus 2 bytes, and 70000 is TagInt32 plus 4 little-endian bytes.
    // Reader::integer(bool&) relies on this choice to judge whether bytes are canonical.
    void integer(qint32 v)
    {
        char b[4];
        if (v >= -128 && v <= 127) {
            tag(TagInt8);
            out.append(char(qint8(v)));
        } else if (v >= -32768 && v <= 32767) {
            tag(TagInt16);
            qToLittleEndian(qint16(v), b);
            out.append(b, 2);
        } else {
            tag(TagInt32);
            qToLittleEndian(v, b);
            out.append(b, 4);
        }
    }
    // Pure ASCII text of up to 255 characters gets a one-byte length ("abc" is TagString, 3, a, b,
    // c). Longer ASCII text gets a four-byte length. Any character at 0x80 or above sends the
    // whole text as UTF-8 with a four-byte byte count, so "é" becomes TagUtf8String, length 2, and
    // two bytes.
    void text(const QString& s)
    {
        bool ascii = true;
        for (QChar c : s) {
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        }
        char b[4];
        if (!ascii) {
            const QByteArray utf8 = s.toUtf8();
            tag(TagUtf8String);
            qToLittleEndian(qint32(utf8.size()), b);
            out.append(b, 4);
            out.append(utf8);
        } else if (s.size() <= 255) {
            tag(TagString);
            out.append(char(quint8(s.size())));
            out.append(s.toLatin1());
        } else {
            tag(TagLString);
            qToLittleEndian(qint32(s.size()), b);
            out.append(b, 4);
            out.append(s.toLatin1());
        }
    }
    void boolean(bool v) { tag(v ? TagTrue : TagFalse); }
    void extended(double v)
    {
        unsigned char b[10];
        ExtendedFloat::encode(v, b);
        tag(TagExtended);
        out.append(reinterpret_cast<const char*>(b), 10);
    }
    // A large integer is stored as a 10-byte extended value rather than a tagged integer, and
    // readValue turns it back with llround.
    void extendedInteger(qint64 v)
    {
        unsigned char b[10];
        ExtendedFloat::encodeInteger(v, b);
        tag(TagExtended);
        out.append(reinterpret_cast<const char*>(b), 10);
    }
};

// kindFromName maps any name it does not know to Data, so a file can never hold a kind that does
// not load.
QString kindName(FieldKind k)
{
    switch (k) {
    case FieldKind::Calculated: return QStringLiteral("Calculated");
    case FieldKind::Lookup: return QStringLiteral("Lookup");
    case FieldKind::InternalCalc: return QStringLiteral("InternalCalc");
    case FieldKind::Aggregate: return QStringLiteral("Aggregate");
    case FieldKind::Data: break;
    }
    return QStringLiteral("Data");
}

FieldKind kindFromName(const QString& s)
{
    if (s == QLatin1String("Calculated")) return FieldKind::Calculated;
    if (s == QLatin1String("Lookup")) return FieldKind::Lookup;
    if (s == QLatin1String("InternalCalc")) return FieldKind::InternalCalc;
    if (s == QLatin1String("Aggregate")) return FieldKind::Aggregate;
    return FieldKind::Data;
}

void writeValue(Writer& w, const FieldDef& f, const QVariant& v)
{
    switch (FieldTypes::valueKind(f.type)) {
    case ValueKind::Integer: w.integer(v.toInt()); break;
    case ValueKind::Boolean: w.boolean(v.toBool()); break;
    case ValueKind::Float: w.extended(v.toDouble()); break;
    case ValueKind::LargeInt: w.extendedInteger(v.toLongLong()); break;
    // A byte-array value is a memo that is compressed in memory. It is expanded here, so the file
    // always holds plain text whether or not memo compression is on.
    case ValueKind::Text:
        if (v.typeId() == QMetaType::QByteArray)
            w.text(QString::fromUtf8(LzhContainer::decompressBlob(v.toByteArray())));
        else
            w.text(v.toString());
        break;
    }
}

class Reader {
public:
    // Keeps only pointers into the given array, so that array must outlive the Reader and must not
    // change while it is read.
    explicit Reader(const QByteArray& b)
        : m_p(reinterpret_cast<const unsigned char*>(b.constData())), m_end(m_p + b.size())
    {
    }
    qsizetype left() const { return m_end - m_p; }
    const unsigned char* at() const { return m_p; }
    // A negative length read from a corrupt stream also lands here. It raises "Stream read error"
    // before any pointer moves.
    void need(qint64 n) const
    {
        if (n < 0 || n > left())
            readError();
    }
    unsigned char byte()
    {
        need(1);
        return *m_p++;
    }
    const unsigned char* take(qint64 n)
    {
        need(n);
        const unsigned char* p = m_p;
        m_p += n;
        return p;
    }
    unsigned char peekTag() const
    {
        need(1);
        return *m_p;
    }
    Tag tag() { return Tag(byte()); }
    void listBegin()
    {
        if (tag() != TagList)
            valueError();
    }
    // Peeks without consuming. listEnd then consumes the TagNull.
    bool endOfList() const { return peekTag() == TagNull; }
    void listEnd()
    {
        if (tag() != TagNull)
            valueError();
    }
    // TagInt64 is accepted only where a floating value is expected (floating passes allow64).
    // Anywhere else it raises "Invalid property value", just like an unknown tag.
    qint64 integerOf(Tag t, bool allow64)
    {
        switch (t) {
        case TagInt8: return qint8(byte());
        case TagInt16: return qFromLittleEndian<qint16>(take(2));
        case TagInt32: return qFromLittleEndian<qint32>(take(4));
        case TagInt64:
            if (allow64)
                return qFromLittleEndian<qint64>(take(8));
            valueError();
        default: valueError();
        }
    }
    qint32 integer() { return qint32(integerOf(tag(), false)); }
    // An integer, and whether the writer would have used the same tag for it.
    qint32 integer(bool& canonical)
    {
        const Tag t = tag();
        const qint32 v = qint32(integerOf(t, false));
        // The value is canonical only when it sits under the tag Writer::integer would choose. For
        // example, 5 stored as TagInt16 is read correctly but clears `canonical`.
        canonical &= t == (v >= -128 && v <= 127 ? TagInt8 : v >= -32768 && v <= 32767 ? TagInt16 : TagInt32);
        return v;
    }
    QString text()
    {
        bool canonical = true;
        return text(canonical);
    }
    // A text, and whether the writer would have written it in the same bytes.
    QString text(bool& canonical)
    {
        const Tag t = tag();
        switch (t) {
        // A short string holding a byte at 0x80 or above is decoded as code page 1252. It cannot
        // be canonical, because the writer sends such text as UTF-8.
        case TagString: {
            const unsigned n = byte();
            const unsigned char* p = take(n);
            if (isAscii(p, n))
                return QString::fromLatin1(reinterpret_cast<const char*>(p), n);
            canonical = false;
            return CodePage::fromCp1252(reinterpret_cast<const char*>(p), n);
        }
        case TagLString: {
            const qint32 n = qFromLittleEndian<qint32>(take(4));
            const unsigned char* p = take(n);
            // A long string of 255 bytes or fewer is not canonical, because the writer would have
            // used TagString for it.
            if (n > 255 && isAscii(p, n))
                return QString::fromLatin1(reinterpret_cast<const char*>(p), n);
            canonical = false;
            return CodePage::fromCp1252(reinterpret_cast<const char*>(p), n);
        }
        case TagUtf8String: {
            const qint32 n = qFromLittleEndian<qint32>(take(4));
            const unsigned char* p = take(n);
            QString s = QString::fromUtf8(reinterpret_cast<const char*>(p), n);
            // Canonical only when the text really needed UTF-8 and encoding it again gives the
            // same bytes.
            if (canonical)
                canonical = !isAscii(p, n) && s.toUtf8() == QByteArrayView(p, n);
            return s;
        }
        case TagWString: {
            canonical = false;
            const qint32 n = qFromLittleEndian<qint32>(take(4));
            // Two bytes per character, little-endian. The count is widened before doubling so the
            // length check sees the real size.
            const unsigned char* p = take(qint64(n) * 2);
            QString s(n, Qt::Uninitialized);
            for (qint32 i = 0; i < n; ++i)
                s[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
            return s;
        }
        default: valueError();
        }
    }
    // Any tag other than TagTrue reads as false.
    bool boolean() { return tag() == TagTrue; }
    bool boolean(bool& canonical)
    {
        const Tag t = tag();
        canonical &= t == TagTrue || t == TagFalse;
        return t == TagTrue;
    }
    double floating()
    {
        const Tag t = tag();
        if (t == TagExtended)
            return ExtendedFloat::decode(take(10));
        return double(integerOf(t, true));
    }
    // A number, and whether writing `written(number)` as an extended gives the same bytes.
    template <typename Written> double floating(bool& canonical, Written written)
    {
        const Tag t = tag();
        if (t != TagExtended) {
            canonical = false;
            return double(integerOf(t, true));
        }
        const unsigned char* b = take(10);
        const double d = ExtendedFloat::decode(b);
        if (canonical) {
            unsigned char again[10];
            written(d, again);
            canonical = std::memcmp(b, again, 10) == 0;
        }
        return d;
    }

    static bool isAscii(const unsigned char* p, qint64 n)
    {
        // ORs every byte together, so a single byte with its high bit set pushes the result to
        // 0x80 or more.
        unsigned char any = 0;
        for (qint64 i = 0; i < n; ++i)
            any |= p[i];
        return any < 0x80;
    }

private:
    const unsigned char* m_p;
    const unsigned char* m_end;
};

void encodeDouble(double d, unsigned char out[10])
{
    ExtendedFloat::encode(d, out);
}

// One value by its field's type; `canonical` is cleared when the writer would have written
// the value in other bytes.
QVariant readValue(Reader& r, const FieldDef& f, qint64& autoIncMax, bool& canonical)
{
    switch (f.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
        return r.integer(canonical);
    case FieldType::AutoInc: {
        // The largest AutoInc value seen across all rows, earlier versions included, is handed
        // back through autoIncMax.
        const qint32 v = r.integer(canonical);
        autoIncMax = std::max<qint64>(autoIncMax, v);
        return v;
    }
    case FieldType::Boolean:
        return r.boolean(canonical);
    case FieldType::Float:
        return r.floating(canonical, encodeDouble);
    case FieldType::LargeInt: {
        const double d = r.floating(canonical, [](double v, unsigned char out[10]) {
            ExtendedFloat::encodeInteger(
                std::isfinite(v) && std::fabs(v) < 9.2e18 ? qint64(std::llround(v)) : 0, out);
        });
        // Values that are not finite, or whose magnitude is 9.2e18 or more, are refused rather
        // than rounded into a qint64.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            valueError();
        return qint64(std::llround(d));
    }
    case FieldType::Currency:
    case FieldType::BCD: {
        // Keeps four decimal places. For example, 1.23456 becomes 12345.6, rounds to 12346 and
        // gives 1.2346. A value with more places therefore clears `canonical`.
        auto rounded = [](double d) { return std::isfinite(d) ? std::round(d * 10000.0) / 10000.0 : d; };
        const double d = r.floating(canonical, [&rounded](double v, unsigned char out[10]) {
            ExtendedFloat::encode(rounded(v), out);
        });
        return rounded(d);
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        const double d = r.floating(canonical, encodeDouble);
        // A zero date is loaded as null. Writing it again would emit a null flag instead of the
        // number, so the stored bytes cannot be reused.
        if (d == 0.0) {
            canonical = false; // read back empty, written as such
            return QVariant();
        }
        return QVariant(d);
    }
    // Every other field type is read as text.
    default:
        return r.text(canonical);
    }
}

void readValues(Reader& r, const std::vector<FieldDef>& fields, int version, std::vector<QVariant>& values,
                qint64& autoIncMax, bool& canonical)
{
    values.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        // Streams before version 249 have no null flag, so every value is read.
        const bool isNull = version >= 249 ? r.boolean(canonical) : false;
        if (!isNull)
            values[i] = readValue(r, fields[i], autoIncMax, canonical);
    }
}

void writeFieldDefs(Writer& w, const std::vector<FieldDef>& fields)
{
    w.tag(TagList);
    for (const FieldDef& f : fields) {
        w.text(f.name);
        w.text(FieldTypes::name(f.type));
        w.integer(f.size);
        w.text(f.displayName);
        w.text(f.editMask);
        w.integer(f.displayWidth);
        w.boolean(f.required);
        w.boolean(f.readOnly);
        w.text(kindName(f.kind));
        w.text(f.defaultExpression);
    }
    w.tag(TagNull);
}

void writeIndexDefs(Writer& w, const std::vector<IndexDef>& indexes)
{
    w.tag(TagList);
    for (const IndexDef& d : indexes) {
        w.text(d.name);
        w.text(d.fields);
        w.text(d.displayName);
        w.boolean(d.descending);
        w.boolean(d.caseInsensitive);
        w.boolean(d.notMaintained);
        w.boolean(d.unique);
    }
    w.tag(TagNull);
}

// Writes a list of status 0, then a null flag for each field followed by its value when the value
// is not null. Missing trailing values count as null. For an Integer 5 and a null Text, this gives
// TagList, TagInt8 0, TagFalse, TagInt8 5, TagTrue, TagNull.
void writeRow(Writer& w, const std::vector<FieldDef>& fields, const Row& row)
{
    w.tag(TagList);
    w.integer(0);
    for (size_t i = 0; i < fields.size(); ++i) {
        const QVariant& v = i < row.values.size() ? row.values[i] : QVariant();
        w.boolean(v.isNull());
        if (!v.isNull())
            writeValue(w, fields[i], v);
    }
    w.tag(TagNull);
}

} // namespace

namespace TableFile {

void checkFieldCount(size_t count)
{
    if (count > size_t(MaxFields))
        fail("Too many fielddefs. Please raise KBM_MAX_FIELDS value.");
}

QByteArray write(const std::vector<FieldDef>& fields, const std::vector<IndexDef>& indexes,
                 const std::vector<const Row*>& rows, const std::function<void(int)>& progress)
{
    Writer w;
    w.out = header(fields, indexes);
    // The reservation is only an estimate to cut down reallocations, and the array grows past it
    // as needed.
    w.out.reserve(qsizetype(64 + fields.size() * 48 + rows.size() * (8 + fields.size() * 12)));
    w.tag(TagList);
    const size_t total = rows.size();
    for (size_t n = 0; n < total; ++n) {
        const Row& row = *rows[n];
        // Cached bytes are copied as they are. They are present only when decoding showed they
        // match what writeRow would produce.
        if (!row.encoded.isEmpty())
            w.out.append(row.encoded);
        else
            writeRow(w, fields, row);
        // Reports a percentage every 100 rows. For example, row 200 of 1000 reports 20. The
        // division runs only inside the loop, so an empty table never divides by zero.
        if (progress && n % 100 == 0)
            progress(int(n * 100 / total));
    }
    w.tag(TagNull);
    return std::move(w.out);
}

// Everything that comes before the row list, so write and assemble can place the rows directly
// after it.
QByteArray header(const std::vector<FieldDef>& fields, const std::vector<IndexDef>& indexes)
{
    Writer w;
    w.out.append("TPF0", 4);
    w.integer(Version);
    writeFieldDefs(w, fields);
    writeIndexDefs(w, indexes);
    return std::move(w.out);
}

// Starts with its own TagList and ends with TagNull, so the result is a complete row ready to be
// placed between assemble's list tags.
QByteArray encodeRow(const std::vector<FieldDef>& fields, const Row& row)
{
    Writer w;
    writeRow(w, fields, row);
    return std::move(w.out);
}

QByteArray assemble(const QByteArray& head, const std::vector<QByteArray>& rows)
{
    // The two extra bytes are the list tag and end tag around the rows.
    qsizetype size = head.size() + 2;
    for (const QByteArray& r : rows)
        size += r.size();
    QByteArray out;
    out.reserve(size);
    out.append(head);
    out.append(char(TagList));
    for (const QByteArray& r : rows)
        out.append(r);
    out.append(char(TagNull));
    return out;
}

// Accepts only the exact bytes of one row at the current version, with nothing trailing. The bytes
// are cached when every value would be written back identically.
Row decodeRow(const QByteArray& bytes, const std::vector<FieldDef>& fields)
{
    Reader r(bytes);
    Row row;
    bool canonical = true;
    qint64 autoIncMax = 0;
    r.listBegin();
    row.status = r.integer();
    readValues(r, fields, Version, row.values, autoIncMax, canonical);
    r.listEnd();
    if (r.left() != 0)
        valueError();
    if (canonical)
        row.encoded = bytes;
    return row;
}

bool write(QIODevice& device, const TableData& data)
{
    std::vector<const Row*> rows;
    rows.reserve(data.rows.size());
    for (const Row& r : data.rows)
        rows.push_back(&r);
    const QByteArray bytes = write(data.fields, data.indexes, rows);
    // Succeeds only when the device took every byte.
    return device.write(bytes) == bytes.size();
}

TableData read(const QByteArray& bytes, const std::vector<FieldDef>& ownFields,
               const std::vector<IndexDef>& ownIndexes)
{
    Reader r(bytes);
    const unsigned char* sig = r.take(4);
    if (std::memcmp(sig, "TPF0", 4) != 0)
        fail("Invalid stream format");
    // When no integer precedes the field list, the stream is treated as version 100.
    int version = 100;
    if (r.peekTag() != TagList)
        version = r.integer();

    TableData data;
    r.listBegin();
    while (!r.endOfList()) {
        FieldDef f;
        f.name = r.text();
        const QString typeName = r.text();
        bool known = false;
        f.type = FieldTypes::fromName(typeName, &known);
        if (!known || !FieldTypes::isStorable(f.type))
            throw MedrovaError(QStringLiteral("Unknown field type (%1)").arg(typeName));
        f.size = r.integer();
        f.displayName = r.text();
        f.editMask = r.text();
        f.displayWidth = r.integer();
        f.required = r.boolean();
        f.readOnly = r.boolean();
        // Field kinds appear from version 250, and default expressions only after version 250.
        f.kind = version >= 250 ? kindFromName(r.text()) : FieldKind::Data;
        if (version > 250)
            f.defaultExpression = r.text();
        data.fields.push_back(std::move(f));
        checkFieldCount(data.fields.size());
    }
    r.listEnd();
    // A stream without field definitions takes the table's own. Only when those are empty as well
    // does loading fail further down.
    if (data.fields.empty())
        data.fields = ownFields;

    // Index definitions exist only from version 200.
    if (version >= 200) {
        r.listBegin();
        while (!r.endOfList()) {
            IndexDef d;
            d.name = r.text();
            d.fields = r.text();
            d.displayName = r.text();
            d.descending = r.boolean();
            d.caseInsensitive = r.boolean();
            d.notMaintained = r.boolean();
            d.unique = r.boolean();
            data.indexes.push_back(std::move(d));
        }
        r.listEnd();
    }
    if (data.indexes.empty())
        data.indexes = ownIndexes;

    if (data.fields.empty())
        fail("Couldnt determine field count for load.");

    // Every row takes at least one byte per field, which bounds the reservation.
    data.rows.reserve(size_t(r.left()) / (data.fields.size() + 3) / 4);
    qint64 autoIncMax = 0;
    // Only streams of the version written here can hold rows in the writer's exact bytes.
    const bool current = version == Version;
    r.listBegin();
    while (!r.endOfList()) {
        Row row;
        // Marks the row's first byte, so that canonical bytes can be kept from here up to the end
        // of the row list.
        const unsigned char* start = r.at();
        bool canonical = current;
        if (version >= 230) {
            r.listBegin();
            bool zero = true;
            // `zero` only checks that the status tag is the writer's choice. The status must also
            // be 0, since writeRow never writes anything else.
            row.status = r.integer(zero);
            canonical &= zero && row.status == 0;
            readValues(r, data.fields, version, row.values, autoIncMax, canonical);
            // Earlier versions of a row are kept in Row::earlier. writeRow does not emit them, so
            // such a row must never reuse its bytes.
            while (!r.endOfList()) {
                canonical = false;
                RowVersion older;
                older.status = r.integer();
                readValues(r, data.fields, version, older.values, autoIncMax, canonical);
                row.earlier.push_back(std::move(older));
            }
            r.listEnd();
        } else {
            // Before version 230 a row is not wrapped in a list and has no status, only its
            // values.
            readValues(r, data.fields, version, row.values, autoIncMax, canonical);
        }
        if (canonical)
            row.encoded = QByteArray(reinterpret_cast<const char*>(start), r.at() - start);
        data.rows.push_back(std::move(row));
    }
    r.listEnd();
    // Passes on the largest AutoInc value found, so the table can carry on numbering after it.
    data.autoIncMax = autoIncMax;
    return data;
}

TableData read(QIODevice& device, const std::vector<FieldDef>& ownFields,
               const std::vector<IndexDef>& ownIndexes)
{
    return read(device.readAll(), ownFields, ownIndexes);
}

} // namespace TableFile
