#include "engine/SqlValue.h"

#include <QDateTime>
#include <sqlite3.h>

namespace {

bool containsNoCase(const char* text, const char* word)
{
    const size_t n = strlen(word);
    for (const char* p = text; *p; ++p) {
        if (strncasecmp(p, word, n) == 0)
            return true;
    }
    return false;
}

int digits(const char* p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

// Parses "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DD HH:MM:SS" with an
// optional fraction of a second ('T' accepted for the blank). Invalid when the
// text has another form or names no real date or time.
QDateTime parseDate(const char* p, int n)
{
    if (n < 10 || p[4] != '-' || p[7] != '-')
        return {};
    const int year = digits(p, 4), month = digits(p + 5, 2), day = digits(p + 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    const QDate date(year, month, day);
    if (!date.isValid())
        return {};
    if (n == 10)
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    if (n < 16 || (p[10] != ' ' && p[10] != 'T') || p[13] != ':')
        return {};
    const int hour = digits(p + 11, 2), minute = digits(p + 14, 2);
    int second = 0, msec = 0;
    if (n > 16) {
        if (n < 19 || p[16] != ':' || (second = digits(p + 17, 2)) < 0)
            return {};
        if (n > 19) {
            if (p[19] != '.' || n == 20)
                return {};
            int scale = 100;
            for (int i = 20; i < n; ++i, scale /= 10) {
                if (p[i] < '0' || p[i] > '9')
                    return {};
                msec += (p[i] - '0') * scale;
            }
        }
    }
    const QTime time(hour, minute, second, msec);
    if (hour < 0 || minute < 0 || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

bool SqlValue::isDateType(const char* declaredType)
{
    return declaredType &&
           (containsNoCase(declaredType, "DATE") || containsNoCase(declaredType, "TIME"));
}

QVariant SqlValue::read(sqlite3_stmt* stmt, int column, bool dateColumn)
{
    // The connections are opened without a mutex of their own, so the column's
    // value may be read through its sqlite3_value directly.
    sqlite3_value* value = sqlite3_column_value(stmt, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const int bytes = sqlite3_value_bytes(value);
        if (dateColumn && bytes >= 10 && bytes <= 26) {
            QDateTime date = parseDate(text, bytes);
            if (date.isValid())
                return QVariant(date);
        }
        return QVariant(QString::fromUtf8(text, bytes));
    }
    case SQLITE_BLOB: {
        const char* data = static_cast<const char*>(sqlite3_value_blob(value));
        return QVariant(QByteArray(data, sqlite3_value_bytes(value)));
    }
    default:
        return QVariant();
    }
}

QByteArray SqlValue::dateText(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    char buffer[40];
    const int n = snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year(),
                           d.month(), d.day(), t.hour(), t.minute(), t.second());
    return QByteArray(buffer, n);
}

int SqlValue::bind(sqlite3_stmt* stmt, int parameter, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(stmt, parameter);
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(value.constData());
        if (text.isEmpty())
            return sqlite3_bind_text(stmt, parameter, "", 0, SQLITE_STATIC);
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
        return sqlite3_bind_blob(stmt, parameter, bytes.isEmpty() ? "" : bytes.constData(),
                                 int(bytes.size()), SQLITE_STATIC);
    }
    case QMetaType::QDateTime: {
        if (!value.toDateTime().isValid())
            return sqlite3_bind_null(stmt, parameter);
        const QByteArray text = dateText(value.toDateTime());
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
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(stmt, parameter, text.isEmpty() ? "" : text.constData(),
                                 int(text.size()), SQLITE_TRANSIENT);
    }
    }
}
