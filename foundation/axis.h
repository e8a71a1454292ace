// Names of the input axes of the touch pad.
#pragma once

namespace KORVEN {

class Axis {
public:
    Axis() = delete;
    static constexpr const char* HORIZONTAL = "Horizontal";
    static constexpr const char* VERTICLE = "Verticle";
};

}  // namespace KORVEN
