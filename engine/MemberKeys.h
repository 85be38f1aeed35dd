#pragma once

// The members of a set: the key of each of its rows, in the set's order.
//
// A key is the row's id. Ids are compared as numbers whatever the column's
// declared type or the value's storage class: a text "13" is 13 and comes
// after 9. A key stored as an integer is kept as that number (8 bytes a row);
// any other key (a text, a real, a blob) is also kept as it is stored, so
// that its row can be found again by that exact value. Keys that are whole
// numbers sort by value; the others (fractions, texts that are no number,
// blobs, numbers beyond 64 bits) come after them, in the order met.

#include <QVariant>
#include <utility>
#include <vector>

class MemberKeys
{
public:
    // Collecting, in the order the rows come: a key stored as an integer, or
    // any other stored value.
    void addInteger(qint64 key) { m_numbers.push_back(key); }
    void addStored(const QVariant& value);
    // Puts the members in ascending order of their ids.
    void finish();

    size_t size() const { return m_numbers.size(); }
    bool empty() const { return m_numbers.empty(); }

    // The key of member pos is stored as something other than an integer.
    bool isStored(size_t pos) const { return storedIndex(pos) >= 0; }
    qint64 integer(size_t pos) const { return m_numbers[pos]; }
    // The key as stored: the integer, or the text, real or blob.
    QVariant key(size_t pos) const;
    // How many members before pos have the very same key (rows sharing an id).
    qint64 occurrence(size_t pos) const;

    // Every key is an integer and they ascend.
    bool ascendingIntegers() const { return m_stored.empty(); }

    // The first member whose key is not a whole number within [low, high];
    // an invalid QVariant when every key is.
    QVariant firstOutside(qint64 low, qint64 high) const;

private:
    qint64 storedIndex(size_t pos) const;

    // One slot per member: the integer, or for a stored key the whole number
    // it stands for (0 when none).
    std::vector<qint64> m_numbers;
    // (position, value) of the keys stored otherwise, by position.
    std::vector<std::pair<size_t, QVariant>> m_stored;
    // Members whose key is a whole number: [0, m_whole), the others after them.
    size_t m_whole = 0;
};
