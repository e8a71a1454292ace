// AudioListener: the ears of the scene, and the global audio pause.
//
// The pause belongs to the world (each world has its own) and outlives scenes. While it is on, no audio
// source's clock advances, nothing is heard, and every source's isPlaying reads false; a source told to play
// during the pause starts from the beginning of its clip when the pause lifts, and one that was playing goes
// on from where it was held. Setting the pause to the value it already has changes nothing and notifies
// nobody.
#pragma once

#include <functional>

#include "engine/core/component.h"

namespace engine {

class AudioListener : public Behaviour {
public:
    static void SetPause(bool paused);
    [[nodiscard]] static bool pause();

    /// Told of every change of the global pause (the simulator's trace).
    using Observer = std::function<void(bool paused)>;
    static void SetObserver(Observer observer);
};

}  // namespace engine
