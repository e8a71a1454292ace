// The figure's skeleton and poses: which motion an animator state gets, what the poses
// do with the limbs, and which objects count as bones.
#include "engine/render/figure_pose.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Where a part's end (a foot, a hand) is in figure space.
Vector3 Tip(const FigurePose& pose, FigureBone bone, float length) {
    const auto frames = FigureJointFrames(pose);
    // The part extends from its joint along its own negative y, and w = 1 lets the frame's
    // translation apply. An unrotated joint at height 1.0 with length 0.42 has its tip at 0.58.
    return Vector3(frames[static_cast<int>(bone)] * Vector4(0.0f, -length, 0.0f, 1.0f));
}

// Lengths handed to Tip for the lower legs and the forearms. The limits on foot and hand positions
// below are measured with them, so they have to agree with the figure's proportions.
constexpr float kShin = 0.42f;
constexpr float kForearm = 0.3f;

TEST(FigurePose, AnimatorStatesPickTheirMotion) {
    struct Case {
        const char* state;
        std::vector<std::string_view> events;
        FigureMotion motion;
    };
    // A telling state name decides by itself: "Kick" stays Kick whatever its event, and "HighJump"
    // must not be taken for the "Jump" it contains. Names that say nothing, such as "Character 3",
    // are settled by their events, and with no events, or with an empty name, the result is Idle.
    const Case cases[] = {
        {"Run", {}, FigureMotion::Run},
        {"Jump", {"StartRayCasting"}, FigureMotion::Jump},
        {"HighJump", {"DownForce"}, FigureMotion::HighJump},
        {"Roll", {}, FigureMotion::Roll},
        {"Kick", {"CallOnCompleteAction"}, FigureMotion::Kick},
        {"Boxing", {}, FigureMotion::Boxing},
        {"Fight", {}, FigureMotion::Fight},
        {"Win", {}, FigureMotion::Win},
        {"Injured", {}, FigureMotion::Injured},
        {"Idle", {}, FigureMotion::Idle},
        {"", {}, FigureMotion::Idle},
        {"Character 3", {"CallShootArrow"}, FigureMotion::Shoot},
        {"Character 1", {"CallPlayerDeath"}, FigureMotion::Attack},
        {"Character 2", {}, FigureMotion::Idle},
    };
    for (const Case& c : cases) EXPECT_EQ(MotionForState(c.state, c.events), c.motion) << c.state;
}

TEST(FigurePose, TheRestingFigureStandsOnItsFeetFacingForward) {
    const Mesh body = BuildFigureMesh(RestFigurePose());
    EXPECT_NEAR(body.boundsMin.y, 0.0f, 0.01f);
    EXPECT_NEAR(body.boundsMax.y, 1.9f, 0.02f);
    EXPECT_NEAR(body.boundsMin.x, -body.boundsMax.x, 0.01f) << "left and right alike";
    // The feet and the nose point along +z.
    const auto frames = FigureJointFrames(RestFigurePose());
    // Column 3 of a joint's frame is its translation, which is the joint's position in figure
    // space.
    const Vector3 head = Vector3(frames[static_cast<int>(FigureBone::Head)][3]);
    EXPECT_GT(body.boundsMax.z, head.z + 0.15f);
}

TEST(FigurePose, RunningSwingsTheFeetInTurnAndKickingRaisesTheRightFoot) {
    // The two samples lie half a cycle apart, so the legs should have swapped places between them.
    // Comparing the feet with each other, by a margin of 0.3, keeps the check independent of where
    // the body itself is.
    const FigurePose quarter = PoseFigure(FigureMotion::Run, 0.25f);
    const FigurePose threeQuarters = PoseFigure(FigureMotion::Run, 0.75f);
    const float leftA = Tip(quarter, FigureBone::LeftLowerLeg, kShin).z;
    const float rightA = Tip(quarter, FigureBone::RightLowerLeg, kShin).z;
    const float leftB = Tip(threeQuarters, FigureBone::LeftLowerLeg, kShin).z;
    const float rightB = Tip(threeQuarters, FigureBone::RightLowerLeg, kShin).z;
    EXPECT_GT(leftA, rightA + 0.3f) << "the left foot ahead first";
    EXPECT_GT(rightB, leftB + 0.3f) << "then the right one";
    EXPECT_GT(Tip(quarter, FigureBone::RightLowerArm, kForearm).z,
              Tip(quarter, FigureBone::LeftLowerArm, kForearm).z)
        << "the arms swing against the legs";
    // A looping state's second pass poses like its first.
    EXPECT_NEAR(Tip(PoseFigure(FigureMotion::Run, 1.25f), FigureBone::LeftLowerLeg, kShin).z, leftA, 1e-4f);

    const FigurePose kick = PoseFigure(FigureMotion::Kick, 0.35f);
    EXPECT_GT(Tip(kick, FigureBone::RightLowerLeg, kShin).y, 0.7f);
    EXPECT_LT(Tip(kick, FigureBone::LeftLowerLeg, kShin).y, 0.15f) << "standing on the left foot";
    // The resting figure is about 1.9 tall, so a hand above 2.0 is over the head and not merely
    // raised.
    const FigurePose win = PoseFigure(FigureMotion::Win, 0.0f);
    EXPECT_GT(Tip(win, FigureBone::LeftLowerArm, kForearm).y, 2.0f) << "arms up";
    const FigurePose dead = PoseFigure(FigureMotion::Death, 0.9f);
    EXPECT_LT(Vector3(FigureJointFrames(dead)[static_cast<int>(FigureBone::Head)][3]).y, 0.5f)
        << "lying down";
}

TEST(FigurePose, ObjectNamesStandForBones) {
    struct Case {
        const char* name;
        // Empty when the name must not be taken for a bone.
        std::optional<FigureBone> bone;
    };
    // The rows fix how loosely names are read: case, a prefix up to a colon, and separators don't
    // matter, and the side may come first or last, as in "right shin" and "Thigh_R". A bare "Arm"
    // is the upper arm, but a bare "Leg" is the lower leg. "Legend" begins with "Leg" and still is
    // no bone.
    const Case cases[] = {
        {"Hips", FigureBone::Hips},
        {"pelvis", FigureBone::Hips},
        {"Chest", FigureBone::Spine},
        {"Spine", FigureBone::Spine},
        {"Head", FigureBone::Head},
        {"LeftUpperArm", FigureBone::LeftUpperArm},
        {"mixamorig:LeftForeArm", FigureBone::LeftLowerArm},
        {"RightArm", FigureBone::RightUpperArm},
        {"LeftLeg", FigureBone::LeftLowerLeg},
        {"Upper_Leg.L", FigureBone::LeftUpperLeg},
        {"Thigh_R", FigureBone::RightUpperLeg},
        {"right shin", FigureBone::RightLowerLeg},
        {"Body", std::nullopt},
        {"Badge", std::nullopt},
        {"Legend", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FigureBoneForName(c.name), c.bone) << c.name;
}

}  // namespace
