#include "engine/MemberKeys.h"

#include "runtime/VariantConvert.h"

#include <algorithm>
#include <cmath>
#include <numeric>

void MemberKeys::addStored(const QVariant& value)
{
    m_stored.emplace_back(m_numbers.size(), value);
    m_numbers.push_back(ReadNumber(value).whole.value_or(0));
}

void MemberKeys::finish()
{
    const size_t n = m_numbers.size();
    m_whole = n;
    if (m_stored.empty()) {
        if (!std::is_sorted(m_numbers.begin(), m_numbers.end()))
            std::sort(m_numbers.begin(), m_numbers.end());
        return;
    }

    // Keys stored otherwise: whole numbers by value, the rest after them in
    // the order met.
    std::vector<char> whole(n, 1);
    for (const auto& [pos, value] : m_stored)
        whole[pos] = ReadNumber(value).whole.has_value();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (whole[a] != whole[b])
            return whole[a] > whole[b];
        return whole[a] && m_numbers[a] < m_numbers[b];
    });

    std::vector<qint64> numbers(n);
    std::vector<std::pair<size_t, QVariant>> stored;
    stored.reserve(m_stored.size());
    m_whole = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t from = order[i];
        numbers[i] = m_numbers[from];
        if (const qint64 index = storedIndex(from); index >= 0)
            stored.emplace_back(i, m_stored[size_t(index)].second);
        m_whole += whole[from];
    }
    m_numbers = std::move(numbers);
    m_stored = std::move(stored);
}

qint64 MemberKeys::storedIndex(size_t pos) const
{
    const auto it = std::lower_bound(
        m_stored.begin(), m_stored.end(), pos,
        [](const std::pair<size_t, QVariant>& entry, size_t p) { return entry.first < p; });
    return it != m_stored.end() && it->first == pos ? qint64(it - m_stored.begin()) : -1;
}

QVariant MemberKeys::key(size_t pos) const
{
    const qint64 index = storedIndex(pos);
    return index >= 0 ? m_stored[size_t(index)].second : QVariant(m_numbers[pos]);
}

qint64 MemberKeys::occurrence(size_t pos) const
{
    // The whole numbers come first, in ascending order: only the members
    // before pos of the same kind can have its key.
    const QVariant self = key(pos);
    const bool whole = pos < m_whole;
    qint64 count = 0;
    for (size_t q = pos; q-- > (whole ? 0 : m_whole);) {
        if (whole && m_numbers[q] != m_numbers[pos])
            break;
        const QVariant other = key(q);
        count += other.typeId() == self.typeId() && other == self;
    }
    return count;
}

QVariant MemberKeys::firstOutside(qint64 low, qint64 high) const
{
    // The whole numbers come first, in ascending order: the first member is
    // the one below low, if any; past it, the first one above high; then the
    // first key that is no whole number.
    const auto begin = m_numbers.begin();
    const auto wholeEnd = begin + qsizetype(m_whole);
    if (m_whole > 0 && *begin < low)
        return key(0);
    const auto above = std::upper_bound(begin, wholeEnd, high);
    if (above != wholeEnd)
        return key(size_t(above - begin));
    return m_whole < size() ? key(m_whole) : QVariant();
}
