// Small helpers of the game.
#pragma once

#include <vector>

namespace KORVEN {

class Utility {
public:
    Utility() = delete;
    /// `maxLength` distinct integers from [min, max), in the order drawn with the engine's
    /// random generator. Asking for more values than the range holds logs an error and
    /// returns every value of the range, still in drawing order.
    static std::vector<int> GetRandomIntegers(int min, int max, int maxLength);
};

}  // namespace KORVEN
