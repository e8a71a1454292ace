// The simulator's trace: one JSON object a line for every observable event, in the order
// they happen, each with "t" (simulated seconds since the start), "f" (the frame) and
// "ev". Attach installs the engine's observers; Detach removes them. Writing never
// throws; a trace file that cannot be opened is reported by Open, one that cannot be
// written by Close.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class World;
}

namespace crownrun {

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    /// "-" writes to standard output. False (with `error` set) when the file can't be made.
    bool Open(const std::string& path, std::string& error);
    [[nodiscard]] bool isOpen() const { return _out != nullptr; }

    /// Installs the observers of the engine and the game, stamping events with `world`'s
    /// clock. Only one trace can be attached at a time.
    void Attach(engine::World& world);
    void Detach();

    /// Adds "pos" events for these objects at every WatchFrame call.
    void SetWatch(std::vector<std::string> names) { _watch = std::move(names); }
    void WatchFrame();

    void Emit(const char* event, nlohmann::json fields);

    /// How many settings writes and saves the store refused while attached.
    [[nodiscard]] int failedWrites() const { return _failedWrites; }

    /// Flushes and closes the file; false (with `error` naming the file and the cause) when
    /// any line could not be written (a full disk), so a lost trace is never silent.
    bool Close(std::string& error);

private:
    std::FILE* _out = nullptr;
    bool _ownsFile = false;
    std::string _path;
    int _writeError = 0;  // errno of the first failed write
    int _failedWrites = 0;
    engine::World* _world = nullptr;
    int _logSink = 0;
    std::vector<std::string> _watch;
};

}  // namespace crownrun
