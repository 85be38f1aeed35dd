/*
 * Binds one row's values in two passes over the chosen columns. The first pass sizes one shared
 * buffer for every text and date. The second pass writes each text as UTF-8 and each valid date as
 * "YYYY-MM-DD HH:MM:SS" into that buffer and binds it with SQLITE_STATIC, so those bindings hold
 * only until the next call. Every other value goes to SqlValue::bind.
 */
#include "engine/RowBinder.h"

#include "engine/SqlValue.h"

#include <QDateTime>
#include <sqlite3.h>

namespace {

// Bytes reserved for each date: a date in range takes 19, and a longer fallback text is cut at 40.
constexpr qsizetype DateSpace = 40;

// Writes the last two decimal digits of value, so 2024 is written as twoDigits(20) then
// twoDigits(24), giving "2024".
char* twoDigits(char* out, int value)
{
    *out++ = char('0' + value / 10 % 10);
    *out++ = char('0' + value % 10);
    return out;
}

// "YYYY-MM-DD HH:MM:SS"; falls back on the general formatting for years
// outside 0..9999.
char* writeDate(char* out, const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    // The digit-by-digit path needs a year of at most four digits and a valid time.
    if (d.year() < 0 || d.year() > 9999 || !t.isValid()) {
        const QByteArray text = SqlValue::dateText(value);
        const qsizetype n = std::min(text.size(), DateSpace);
        memcpy(out, text.constData(), size_t(n));
        return out + n;
    }
    out = twoDigits(out, d.year() / 100);
    out = twoDigits(out, d.year() % 100);
    *out++ = '-';
    out = twoDigits(out, d.month());
    *out++ = '-';
    out = twoDigits(out, d.day());
    *out++ = ' ';
    out = twoDigits(out, t.hour());
    *out++ = ':';
    out = twoDigits(out, t.minute());
    *out++ = ':';
    return twoDigits(out, t.second());
}

} // namespace

int RowBinder::bind(sqlite3_stmt* stmt, const std::vector<QVariant>& values,
                    const std::vector<int>& columns)
{
    qsizetype space = 0;
    for (int c : columns) {
        const QVariant& v = values[size_t(c)];
        if (v.typeId() == QMetaType::QString)
            space += m_encoder.requiredSpace(static_cast<const QString*>(v.constData())->size());
        else if (v.typeId() == QMetaType::QDateTime)
            space += DateSpace;
    }
    // The buffer is sized before anything is bound and never shrinks. Growing it later would move
    // the bytes that earlier parameters of the same row still point to.
    if (m_buffer.size() < size_t(space))
        m_buffer.resize(size_t(space));

    char* next = m_buffer.data();
    int parameter = 0;
    for (int c : columns) {
        ++parameter;
        const QVariant& v = values[size_t(c)];
        int rc;
        if (v.typeId() == QMetaType::QString) {
            const QString& text = *static_cast<const QString*>(v.constData());
            char* end = m_encoder.appendToBuffer(next, text);
            // An empty text is bound as "" because the buffer's data pointer can be null, and a
            // null pointer would bind SQL NULL instead of an empty text.
            rc = sqlite3_bind_text(stmt, parameter, text.isEmpty() ? "" : next, int(end - next),
                                   SQLITE_STATIC);
            next = end;
        } else if (v.typeId() == QMetaType::QDateTime &&
                   static_cast<const QDateTime*>(v.constData())->isValid()) {
            char* end = writeDate(next, *static_cast<const QDateTime*>(v.constData()));
            rc = sqlite3_bind_text(stmt, parameter, next, int(end - next), SQLITE_STATIC);
            next = end;
        } else {
            // An invalid date also ends up here, where it is bound as NULL.
            rc = SqlValue::bind(stmt, parameter, v);
        }
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}
