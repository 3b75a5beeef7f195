#pragma once
// Lists of value ramps (opacity, transform, volume) kept sorted by their start time. An entry is
// any struct with a `range` and `start` / `end` values.
#include <algorithm>
#include <vector>

#include "foundation/Time.hpp"

namespace av::detail {

// Inserts in start order; an entry with the same start as an existing one replaces it.
template <class E>
void insertByStart(std::vector<E>& list, E e) {
    using foundation::compare;
    auto it = std::find_if(list.begin(), list.end(), [&](const E& x) { return compare(x.range.start, e.range.start) == 0; });
    if (it != list.end()) {
        *it = e;
        return;
    }
    it = std::upper_bound(list.begin(), list.end(), e, [](const E& a, const E& b) { return compare(a.range.start, b.range.start) < 0; });
    list.insert(it, e);
}

// The last entry that starts at or before t, or null.
template <class E>
const E* lastStartingBy(const std::vector<E>& list, const foundation::Time& t) {
    const E* found = nullptr;
    for (auto& e : list) {
        if (foundation::compare(e.range.start, t) <= 0)
            found = &e;
        else
            break;
    }
    return found;
}

// Writes an entry's start and end values where asked, or `identity` for both when there is no
// entry; says whether there was one.
template <class E, class V>
bool readRampValues(const E* e, const V& identity, V* start, V* end) {
    if (start)
        *start = e ? e->start : identity;
    if (end)
        *end = e ? e->end : identity;
    return e != nullptr;
}

}  // namespace av::detail
