// The keys of a tween request.
#pragma once

namespace KORVEN {

// Gathers string constants so that callers write a checked name such as IArg::TIME, where a typing
// error stops the build instead of passing as an unknown key. Each value is the constant's name in
// lower case with the underscores dropped, so ON_START_TARGET becomes "onstarttarget". The start,
// update and complete events each have three keys: the event itself, its target and its params.
// The constants are plain character pointers, so comparing two with == compares addresses;
// matching a key needs a comparison of the text.
class IArg {
public:
    IArg() = delete;
    static constexpr const char* NAME = "name";
    static constexpr const char* FROM = "from";
    static constexpr const char* TO = "to";
    static constexpr const char* POSITION = "position";
    static constexpr const char* SCALE = "scale";
    static constexpr const char* PATH = "path";
    static constexpr const char* MOVE_TO_PATH = "movetopath";
    static constexpr const char* X = "x";
    static constexpr const char* Y = "y";
    static constexpr const char* Z = "z";
    static constexpr const char* ORIENT_TO_PATH = "orienttopath";
    static constexpr const char* LOOK_TARGET = "looktarget";
    static constexpr const char* LOOK_TIME = "looktime";
    static constexpr const char* LOOK_AHEAD = "lookahead";
    static constexpr const char* AXIS = "axis";
    static constexpr const char* IS_LOCAL = "islocal";
    static constexpr const char* TIME = "time";
    static constexpr const char* SPEED = "speed";
    static constexpr const char* DELAY = "delay";
    static constexpr const char* EASE_TYPE = "easetype";
    static constexpr const char* LOOP_TYPE = "looptype";
    static constexpr const char* ON_START = "onstart";
    static constexpr const char* ON_START_TARGET = "onstarttarget";
    static constexpr const char* ON_START_PARAMS = "onstartparams";
    static constexpr const char* ON_UPDATE = "onupdate";
    static constexpr const char* ON_UPDATE_TARGET = "onupdatetarget";
    static constexpr const char* ON_UPDATE_PARAMS = "onupdateparams";
    static constexpr const char* ON_COMPLETE = "oncomplete";
    static constexpr const char* ON_COMPLETE_TARGET = "oncompletetarget";
    static constexpr const char* ON_COMPLETE_PARAMS = "oncompleteparams";
    static constexpr const char* IGNORE_TIME_SCALE = "ignoretimescale";
};

}  // namespace KORVEN
