// OpenAL Soft's loopback device: mixes only when asked, so tests can hear what the
// device backend would play on a machine without sound hardware.
#include <AL/alext.h>

#include "engine/audio/openal_audio_backend.h"

namespace engine {

OpenAlLoopback OpenOpenAlLoopback(int sampleRate) {
    OpenAlLoopback result;
    std::string error;
    const OpenAlLibrary* al = LoadOpenAl(error);
    // Asked of a null device, since none is open yet. Each early return leaves `backend` null and
    // `render` empty.
    if (!al || !al->IsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return result;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        al->GetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(al->GetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render) return result;
    ALCdevice* device = open(nullptr);
    if (!device) return result;
    // Key and value pairs ended by 0. Mono floats match the buffer `render` fills, which has one
    // float per frame.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_MONO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 sampleRate,
                                 0};
    ALCcontext* context = al->CreateContext(device, attributes);
    // No backend owns the device yet, so it has to be closed here.
    if (!context) {
        al->CloseDevice(device);
        return result;
    }
    result.backend = std::make_unique<OpenAlBackend>(*al, device, context);
    // Holds the raw device and doesn't keep the backend alive, so it may be called only while that
    // device is open. `frames` can't be negative.
    result.render = [device, render](std::vector<float>& out, int frames) {
        out.assign(static_cast<std::size_t>(frames), 0.0f);
        render(device, out.data(), frames);
    };
    return result;
}

}  // namespace engine
