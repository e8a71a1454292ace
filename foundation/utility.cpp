/*
 * Draws distinct random integers by rejection: a value already in the list is thrown away and
 * drawn again.
 */
#include "foundation/utility.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace KORVEN {

std::vector<int> Utility::GetRandomIntegers(int min, int max, int maxLength) {
    std::vector<int> list;
    if (maxLength <= 0) return list;
    // Widened before the subtraction, since the difference of two ints can overflow an int, as
    // from -2000000000 to 2000000000.
    long long range = static_cast<long long>(max) - static_cast<long long>(min);
    if (range < maxLength) {
        engine::Log::Error("GetRandomIntegers: " + std::to_string(maxLength) + " distinct values were asked for, but [" +
                           std::to_string(min) + ", " + std::to_string(max) + ") holds only " +
                           std::to_string(range < 0 ? 0 : range) + "; returning the whole range.");
        if (range <= 0) return list;
        // Without this cap the redraw below would never end: [0, 3) has no fourth value to find.
        maxLength = static_cast<int>(range);
    }
    list.reserve(static_cast<std::size_t>(maxLength));
    for (int i = 0; i < maxLength; ++i) {
        int value = engine::Random::Range(min, max);
        while (std::find(list.begin(), list.end(), value) != list.end()) value = engine::Random::Range(min, max);
        list.push_back(value);
    }
    return list;
}

}  // namespace KORVEN
