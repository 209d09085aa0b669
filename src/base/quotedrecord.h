#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The record syntax shared by the program's small text files: fields separated by
// commas, text fields between double quotes with nothing escaped, records ended by
// CR LF. The reader accepts any bytes and always comes to a defined result.
class QuotedRecordReader
{
public:
    explicit QuotedRecordReader(QString text);

    // Reads the next field. Blanks before a field are skipped; a quoted field runs
    // to the next quote (or the end of the data) and whatever follows it up to the
    // next comma or line end is dropped; any other field runs to the next comma or
    // line end, trimmed of blanks. A line end (CR LF, CR or LF) ends the field and
    // the next field starts on the next line. std::nullopt once the data is used up.
    std::optional<QString> readField();

    // Reads `count` fields; those past the end of the data are empty.
    QStringList readFields(int count);

    bool atEnd() const { return m_pos >= m_text.size(); }

    // Files that are only appended to can end up with a record cut short (a crash
    // or a full disk mid-write), followed by the next complete one. With a
    // detector, a quote that is followed neither by a comma nor by a line end
    // but by text the detector recognises as the start of a record is taken as
    // that record's opening quote: the cut record ends before it (and before the
    // line end written after it) and the next one is read whole.
    void setRecordStartDetector(std::function<bool(QStringView rest)> startsRecord)
    {
        m_startsRecord = std::move(startsRecord);
    }

private:
    void skipLineEnd();

    QString m_text;
    qsizetype m_pos = 0;
    std::function<bool(QStringView)> m_startsRecord;
};

namespace QuotedRecord {
// One record of text fields, each between double quotes, ended by CR LF.
QString format(const QStringList& fields);
} // namespace QuotedRecord
