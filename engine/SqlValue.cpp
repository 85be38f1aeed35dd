/*
 * Converts between SQLite's values and QVariant. read maps each storage class to one type: integer
 * to qint64, float to double, text to QString, blob to QByteArray, and NULL to an invalid
 * QVariant. bind picks a binding by the value's type id. Texts and blobs are bound in place, while
 * numbers and formatted dates are bound by value or copied.
 */
#include "engine/SqlValue.h"

#include <QDateTime>
#include <sqlite3.h>

QVariant SqlValue::read(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                              sqlite3_column_bytes(stmt, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    default:
        return QVariant();
    }
}

namespace {

// SQLite's own date text "YYYY-MM-DD HH:MM:SS" (the fields as held, no zone conversion).
QByteArray dateText(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    // "%04d" pads small years, so year 5 gives "0005-…". The return value of snprintf is the
    // number of characters written.
    char buffer[40];
    const int n = snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year(),
                           d.month(), d.day(), t.hour(), t.minute(), t.second());
    return QByteArray(buffer, n);
}

} // namespace

int SqlValue::bind(sqlite3_stmt* stmt, int parameter, const QVariant& value)
{
    // A null QString binds NULL, whereas an empty but non-null one reaches the "" binding below.
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(stmt, parameter);
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(value.constData());
        if (text.isEmpty())
            return sqlite3_bind_text(stmt, parameter, "", 0, SQLITE_STATIC);
        // The UTF-16 data is bound in place, and its length is in bytes: 3 characters give 6
        // bytes.
        return sqlite3_bind_text16(stmt, parameter, text.constData(),
                                   int(text.size() * sizeof(QChar)), SQLITE_STATIC);
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
        return sqlite3_bind_int64(stmt, parameter, value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // Values above qint64's maximum become doubles, so 2^64−1 is bound as about 1.8e19 and
        // loses its low digits.
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            return sqlite3_bind_double(stmt, parameter, double(v));
        return sqlite3_bind_int64(stmt, parameter, qint64(v));
    }
    case QMetaType::Bool:
        return sqlite3_bind_int64(stmt, parameter, value.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, parameter, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
        // An empty array is bound with "" so that it stays a zero-length blob rather than NULL.
        return sqlite3_bind_blob(stmt, parameter, bytes.isEmpty() ? "" : bytes.constData(),
                                 int(bytes.size()), SQLITE_STATIC);
    }
    case QMetaType::QDateTime: {
        if (!value.toDateTime().isValid())
            return sqlite3_bind_null(stmt, parameter);
        const QByteArray text = dateText(value.toDateTime());
        // SQLITE_TRANSIENT makes SQLite copy the text, because the local array dies on return.
        return sqlite3_bind_text(stmt, parameter, text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT);
    }
    case QMetaType::QDate: {
        if (!value.toDate().isValid())
            return sqlite3_bind_null(stmt, parameter);
        const QByteArray text = value.toDate().toString(Qt::ISODate).toLatin1();
        return sqlite3_bind_text(stmt, parameter, text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT);
    }
    // Any other type is bound as the UTF-8 of its toString(). A type with no text form gives empty
    // text, not NULL.
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(stmt, parameter, text.isEmpty() ? "" : text.constData(),
                                 int(text.size()), SQLITE_TRANSIENT);
    }
    }
}
