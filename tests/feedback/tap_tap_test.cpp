#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "feedback/tap_tap.h"
#include "support/game_fixture.h"

using namespace engine;

namespace {

// The hint grows by (1, 1, 1) at speed 6: a cycle of |(1,1,1)| / 6 ≈ 0.2887 s; the outer
// circle by (0.5, 0.5, 0.5): ≈ 0.1443 s. Both snap back at the end of each cycle.
TEST(TapTap, PulsesAtTheSameRealTimePaceWhateverTheTimeScale) {
    for (float scale : {1.0f, 0.05f}) {
        test_support::GameFixture f;
        GameObject* hint = f.Make("TapHint");
        GameObject* circle = GameObject::Create("BigCircle", *hint->transform());
        hint->SetActive(false);
        auto* tap = hint->AddComponent<Tap_Tap>();
        tap->_bigCircle = Ref<GameObject>(circle);
        hint->SetActive(true);
        Time::SetTimeScale(scale);
        f.Frame(0.0f);  // Start: the tweens are requested
        f.Run(0.1443f / 2, 600.0f);
        EXPECT_NEAR(circle->transform()->localScale().x, 1.25f, 0.02f) << scale;
        EXPECT_NEAR(hint->transform()->localScale().x, 1.25f, 0.02f) << scale;
        f.Run(0.2887f - 0.1443f / 2 - 0.01f, 600.0f);
        EXPECT_GT(hint->transform()->localScale().x, 1.9f) << scale;
        f.Run(0.02f, 600.0f);
        EXPECT_LT(hint->transform()->localScale().x, 1.2f) << "snapped back for the next cycle";
        Time::SetTimeScale(1.0f);
    }
}

}  // namespace
