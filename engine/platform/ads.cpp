/*
 * Keeps the ads as slots shared between the game's handles and one list, and moves them from
 * loading to loaded to shown. A handle's calls change its slot at once and tell the observer; time
 * passes only in HouseAds::Advance, which the ads service runs each frame. The list holds the live
 * slots, and a destroyed flag tells a handle that its slot has left it. A full-screen ad also
 * takes a hold on time scale and audio, and the service gives it up on its first run after no
 * interstitial is showing.
 */
#include "engine/platform/ads.h"

#include <algorithm>

// component.h before world.h: game_object.h needs Component complete under clang.
#include "engine/audio/audio_listener.h"
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"

namespace engine {

const AdSize AdSize::Banner{320, 50};

namespace detail {

// Loading, loaded and showing are tracked apart: a new load on an ad already loaded leaves
// `loaded` true while it counts down.
struct AdSlot {
    std::uint64_t id = 0;
    AdKind kind = AdKind::Banner;
    std::string unitId;
    AdSize size = AdSize::Banner;
    AdPosition position = AdPosition::Bottom;
    bool loaded = false;
    bool hidden = false;
    bool showing = false;
    bool destroyed = false;
    float loadRemaining = -1.0f;  // < 0: no load under way
};

}  // namespace detail

namespace {

using detail::AdSlot;

// A load counted down to within this of zero is done (frame steps don't add up exactly).
constexpr float kTimeTolerance = 1e-5f;

// The game held while a full-screen ad shows, and what it had before.
struct GameHold {
    // Non-null means a hold is in force; the two saved values count only then.
    World* world = nullptr;
    float timeScale = 1.0f;
    bool audioPaused = false;
};

struct AdsState {
    std::vector<std::shared_ptr<AdSlot>> slots;
    GameHold hold;
    std::uint64_t nextId = 1;
    bool initialized = false;
    std::vector<std::function<void(InitializationStatus)>> pendingInitializations;
    HouseAds::Observer observer;
};

AdsState& State() {
    static WorldLocal<AdsState> state;
    return *state;
}

// The observer runs inside the call that raised the event, so callers change the slot or state
// first and notify afterwards.
void Notify(const char* call, const std::string& unit = {}) {
    if (State().observer) State().observer(HouseAds::Event{call, unit});
}

const char* Prefix(AdKind kind) { return kind == AdKind::Banner ? "banner" : "interstitial"; }

void Emit(const AdSlot& slot, const char* action) {
    Notify((std::string(Prefix(slot.kind)) + "." + action).c_str(), slot.unitId);
}

std::shared_ptr<AdSlot> MakeSlot(AdKind kind, std::string unitId, AdSize size, AdPosition position) {
    auto slot = std::make_shared<AdSlot>();
    slot->id = State().nextId++;
    slot->kind = kind;
    slot->unitId = std::move(unitId);
    slot->size = size;
    slot->position = position;
    State().slots.push_back(slot);
    return slot;
}

bool Usable(const std::shared_ptr<AdSlot>& slot) { return slot && !slot->destroyed; }

// Loading again before the countdown ends starts it over at the full kLoadSeconds. An empty unit
// id changes nothing and raises no event.
void Load(AdSlot& slot) {
    if (slot.unitId.empty()) {
        Log::Warning("Ads: an ad unit id is needed to load an ad");
        return;
    }
    slot.loadRemaining = HouseAds::kLoadSeconds;
    Emit(slot, "load");
}

// The caller must hold its own reference to the slot: the erase drops the list's, and Emit still
// reads the slot after it. The early return makes an explicit Destroy followed by the handle's
// destructor raise a single event.
void DestroySlot(AdSlot& slot) {
    if (slot.destroyed) return;
    slot.destroyed = true;
    slot.showing = false;
    auto& slots = State().slots;
    slots.erase(std::remove_if(slots.begin(), slots.end(), [&](const auto& s) { return s.get() == &slot; }),
                slots.end());
    Emit(slot, "destroy");
}

bool InterstitialShowing() {
    for (const auto& s : State().slots)
        if (s->kind == AdKind::Interstitial && s->showing) return true;
    return false;
}

void HoldGame() {
    GameHold& hold = State().hold;
    World* world = World::Current();
    // A second interstitial must not save the state again: it would record scale 0 and paused
    // audio as the game's own, and the release would then leave the game stopped.
    if (hold.world || !world) return;
    hold = GameHold{world, Time::timeScale(), AudioListener::pause()};
    Time::SetTimeScale(0.0f);
    AudioListener::SetPause(true);
}

void ReleaseGame(World& world) {
    GameHold& hold = State().hold;
    if (hold.world != &world) return;
    const GameHold before = hold;
    hold = GameHold{};
    Time::SetTimeScale(before.timeScale);
    AudioListener::SetPause(before.audioPaused);
}

// Counts the ads' time at the input phase and holds the game under a full-screen ad. The
// hold is laid again after Update (at the tweens phase), since the game's own code may
// raise the time scale every frame: the next frame then starts with none.
class AdsService final : public WorldService {
public:
    AdsService(World& world, bool advancesAds) : _world(world), _advancesAds(advancesAds) {}
    // The audio pause is the process's: a world that ends under an ad gives it back.
    ~AdsService() override {
        // A world has two of these services; whichever goes first gives the audio back and clears
        // the hold, so the other returns early.
        GameHold& hold = State().hold;
        if (hold.world != &_world) return;
        AudioListener::SetPause(hold.audioPaused);
        hold = GameHold{};
    }
    void Run(float) override {
        // Unscaled time keeps loads counting while the hold has the time scale at 0.
        if (_advancesAds) HouseAds::Advance(Time::unscaledDeltaTime());
        if (!InterstitialShowing()) {
            ReleaseGame(_world);
            return;
        }
        const GameHold& hold = State().hold;
        // An ad shown while there was no current world has no hold yet, so it is taken here. A
        // hold that belongs to another world is left alone.
        if (!hold.world)
            HoldGame();
        else if (hold.world == &_world)
            Time::SetTimeScale(0.0f);
    }

private:
    World& _world;
    bool _advancesAds;
};

}  // namespace

void MobileAds::Initialize(std::function<void(InitializationStatus)> onComplete) {
    // An empty handler is queued too, since a non-empty queue is what makes Advance complete the
    // initialisation.
    State().pendingInitializations.push_back(std::move(onComplete));
    Notify("initialize");
}

bool MobileAds::initialized() { return State().initialized; }

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : _slot(MakeSlot(AdKind::Banner, std::move(adUnitId), size, position)) {}

BannerView::~BannerView() {
    if (_slot) DestroySlot(*_slot);
}

void BannerView::LoadAd(const AdRequest&) {
    if (Usable(_slot)) Load(*_slot);
}

void BannerView::Show() {
    if (!Usable(_slot)) return;
    // This may come before the load ends: it only clears the flag, and the banner becomes visible
    // once `loaded` is set too.
    _slot->hidden = false;
    Emit(*_slot, "show");
}

void BannerView::Hide() {
    if (!Usable(_slot)) return;
    _slot->hidden = true;
    Emit(*_slot, "hide");
}

void BannerView::Destroy() {
    if (_slot) DestroySlot(*_slot);
}

bool BannerView::isLoaded() const { return Usable(_slot) && _slot->loaded; }

bool BannerView::isVisible() const { return Usable(_slot) && _slot->loaded && !_slot->hidden; }

InterstitialAd::InterstitialAd(std::string adUnitId)
    : _slot(MakeSlot(AdKind::Interstitial, std::move(adUnitId), AdSize{0, 0}, AdPosition::Center)) {}

InterstitialAd::~InterstitialAd() {
    if (_slot) DestroySlot(*_slot);
}

void InterstitialAd::LoadAd(const AdRequest&) {
    if (Usable(_slot)) Load(*_slot);
}

bool InterstitialAd::IsLoaded() const { return Usable(_slot) && _slot->loaded; }

void InterstitialAd::Show() {
    if (!Usable(_slot) || !_slot->loaded) return;
    // Cleared here, so a second Show without another load stops at the check above.
    _slot->loaded = false;
    _slot->showing = true;
    Emit(*_slot, "show");
    HoldGame();
}

bool InterstitialAd::isShowing() const { return Usable(_slot) && _slot->showing; }

void InterstitialAd::Destroy() {
    if (_slot) DestroySlot(*_slot);
}

std::vector<HouseAd> HouseAds::Live() {
    std::vector<HouseAd> out;
    for (const auto& s : State().slots) {
        bool visible = s->kind == AdKind::Banner ? s->loaded && !s->hidden : s->showing;
        out.push_back(HouseAd{s->id, s->kind, s->unitId, s->size, s->position, s->loaded, visible});
    }
    return out;
}

bool HouseAds::InterstitialShowing() { return ::engine::InterstitialShowing(); }

void HouseAds::CloseInterstitials() {
    // Works on a copy because the observer may create or destroy ads, which would change the list
    // during the loop. Time and audio come back at the service's next run, not here.
    auto slots = State().slots;
    for (const auto& s : slots)
        if (s->kind == AdKind::Interstitial && s->showing) {
            s->showing = false;
            Emit(*s, "close");
        }
}

void HouseAds::Advance(float realSeconds) {
    AdsState& state = State();
    if (!state.pendingInitializations.empty()) {
        // Handlers may initialise again; those wait for the next frame.
        auto due = std::move(state.pendingInitializations);
        state.pendingInitializations.clear();
        // Set before the handlers run, so they already read initialized() as true. One pass
        // completes all the Initialize calls waiting.
        state.initialized = true;
        Notify("initialized");
        for (auto& handler : due)
            if (handler) handler(InitializationStatus{});
    }
    // Most frames no ad is loading: then there is nothing to copy the list for.
    auto loading = [](const std::shared_ptr<detail::AdSlot>& s) {
        return !s->destroyed && s->loadRemaining >= 0.0f;
    };
    if (std::none_of(state.slots.begin(), state.slots.end(), loading)) return;
    // Copied after the handlers, so a load they start is already counted down by this frame's
    // time. The copy also keeps slots alive if the observer destroys ads, which is why the loop
    // checks `destroyed` again.
    auto slots = state.slots;
    for (const auto& s : slots) {
        if (s->destroyed || s->loadRemaining < 0.0f) continue;
        // A negative step counts as zero, so a countdown can't grow. With steps of 0.016 s, the
        // 0.5 s load has 0.004 left after 31 frames and ends on the 32nd.
        s->loadRemaining -= std::max(0.0f, realSeconds);
        if (s->loadRemaining > kTimeTolerance) continue;
        // Zero would still count as a load under way and raise "loaded" again every frame.
        s->loadRemaining = -1.0f;
        s->loaded = true;
        Emit(*s, "loaded");
    }
}

// Handles that outlive this turn inert through the destroyed flag, and their destructors raise no
// event. The observer and the id counter are kept, so ids are not reused.
void HouseAds::Reset() {
    AdsState& state = State();
    for (auto& s : state.slots) s->destroyed = true;
    state.slots.clear();
    if (state.hold.world) AudioListener::SetPause(state.hold.audioPaused);
    state.hold = GameHold{};
    state.pendingInitializations.clear();
    state.initialized = false;
}

void HouseAds::SetObserver(Observer observer) { State().observer = std::move(observer); }

void RegisterAdsService() {
    // Only the input service advances the ads; if both did, each frame would count twice and a 0.5
    // s load would end after about 0.25 s.
    World::RegisterServiceFactory([](World& world) {
        world.AddService(ServicePhase::Input, std::make_unique<AdsService>(world, true));
        world.AddService(ServicePhase::Tweens, std::make_unique<AdsService>(world, false));
    });
}

}  // namespace engine
