/*
 * Reads and writes the comma-separated, double-quoted records. The reader keeps one position in
 * the whole text, and each readField call moves it past one field and its separator. readFields
 * and atEnd therefore depend on the calls that came before. format writes the form the reader
 * takes back.
 */
#include "base/quotedrecord.h"

namespace {
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}
} // namespace

QuotedRecordReader::QuotedRecordReader(QString text) : m_text(std::move(text)) {}

// CR LF, a lone CR and a lone LF each count as one line end.
void QuotedRecordReader::skipLineEnd()
{
    if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\r'))
        ++m_pos;
    if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\n'))
        ++m_pos;
}

std::optional<QString> QuotedRecordReader::readField()
{
    const qsizetype n = m_text.size();
    if (m_pos >= n)
        return std::nullopt;

    while (m_pos < n && isBlank(m_text[m_pos]))
        ++m_pos;

    QString field;
    if (m_pos < n && m_text[m_pos] == QLatin1Char('"')) {
        const qsizetype start = m_pos + 1;
        qsizetype close = m_text.indexOf(QLatin1Char('"'), start);
        // A quote never closed runs to the end of the data.
        if (close < 0)
            close = n;
        field = m_text.mid(start, close - start);
        m_pos = qMin(close + 1, n);
        // Example: in `"ab"cd"...`, if the detector accepts `cd"...`, the field is "ab" and the
        // next read starts again at the quote after ab.
        if (m_startsRecord && m_pos < n && m_text[m_pos] != QLatin1Char(',') &&
            !isLineEnd(m_text[m_pos]) && m_startsRecord(QStringView(m_text).mid(m_pos))) {
            m_pos = close; // the quote opens the next record
            return field;
        }
        // Text after the closing quote is dropped: `"ab"xy,` gives "ab".
        while (m_pos < n && m_text[m_pos] != QLatin1Char(',') && !isLineEnd(m_text[m_pos]))
            ++m_pos;
    } else {
        const qsizetype start = m_pos;
        while (m_pos < n && m_text[m_pos] != QLatin1Char(',') && !isLineEnd(m_text[m_pos]))
            ++m_pos;
        qsizetype end = m_pos;
        while (end > start && isBlank(m_text[end - 1]))
            --end;
        field = m_text.mid(start, end - start);
    }

    // A field ended by a line end consumes it, so the next field starts on the next line.
    if (m_pos < n) {
        if (m_text[m_pos] == QLatin1Char(','))
            ++m_pos;
        else
            skipLineEnd();
    }
    return field;
}

QStringList QuotedRecordReader::readFields(int count)
{
    QStringList fields;
    fields.reserve(count);
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        // After the first missing field no further reads are made; the list still has `count`
        // entries, padded with empty texts.
        std::optional<QString> f = failed ? std::nullopt : readField();
        failed = failed || !f;
        fields.append(f.value_or(QString()));
    }
    return fields;
}

QString QuotedRecord::format(const QStringList& fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += QLatin1Char('"') + fields[i] + QLatin1Char('"');
    }
    line += QLatin1String("\r\n");
    return line;
}
