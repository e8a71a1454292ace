// AsyncOperation: a scene load or unload that was begun now and is done at the start of
// a later frame.
#pragma once

namespace engine {

class AsyncOperation {
public:
    [[nodiscard]] bool isDone() const { return _done; }
    /// False when the operation finished without doing its work (a missing scene).
    [[nodiscard]] bool succeeded() const { return _succeeded; }
    void Finish(bool succeeded) {
        _done = true;
        _succeeded = succeeded;
    }

private:
    bool _done = false;
    bool _succeeded = false;
};

}  // namespace engine
