// A standing character on the track: touched by the runner, it adds its amount to the
// runner's count when their colours match and takes it away when they do not, bursts in
// its own colour and is removed. With a marker template, each pickup leaves a floating
// marker with the amount it gave or took ("+5", "-5") where it happened.
#pragma once

#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/math/math.h"
#include "engine/ui/label.h"
#include "runner/count_pieces.h"

class InActive : public engine::Behaviour, public CountPickup {
public:
    int _damageORRepairAmount = 5;
    engine::Color _color;
    /// The marker copied at each pickup (a label with Plus1); none: no marker.
    engine::Ref<engine::GameObject> _marker;
    engine::Color _markerGainColor{0.45f, 1.0f, 0.45f, 1.0f};
    engine::Color _markerLossColor{1.0f, 0.35f, 0.3f, 1.0f};

    /// Its trigger's reach about it, in the colour of its body.
    [[nodiscard]] PickupSpot SpotFor(const RunnerBody& runner) const override;

    static void Describe(engine::TypeBuilder<InActive>& t);

protected:
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void ShowMarker(bool gain);
};
