// The stylised figure: its skeleton, its body parts, and the poses the renderer gives it.
//
// Skeleton (figure space: feet at the origin, +y up, facing +z, 1.9 tall; the offsets
// below are before kFigureScale): Hips at (0, 0.95, 0); Spine 0.08 above the hips; Head
// 0.45 above the spine; the upper arms at the shoulders (-/+0.22, 0.40, 0) from the
// spine, the lower arms 0.30 below them; the upper legs at (-/+0.10, -0.05, 0) from the
// hips, the lower legs 0.44 below them. Each body part hangs in its bone's frame, whose
// origin is the joint.
//
// An animated figure is posed from its animator's current state and normalised time: the
// state's name picks a motion (see MotionForState), and the motion is a procedural swing
// of the limbs, so any controller whose state names say what they are gets a fitting pose.
// A ragdolled figure is drawn from its bones instead (the renderer's part): an object
// below the figure named after a bone (FigureBoneForName) carries that bone's parts
// along as it moves away from where it was. Nothing here touches a transform.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/mesh_library.h"

namespace engine {

enum class FigureBone {
    Hips,
    Spine,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    RightUpperArm,
    RightLowerArm,
    LeftUpperLeg,
    LeftLowerLeg,
    RightUpperLeg,
    RightLowerLeg,
};
inline constexpr int kFigureBoneCount = 11;
/// The skeleton's offsets and parts are scaled by this (a 1.9-unit figure).
inline constexpr float kFigureScale = 1.9f / 1.8f;

/// The bone a bone's frame hangs from (Hips for the hips themselves).
[[nodiscard]] FigureBone ParentBone(FigureBone bone);
/// The joint's place in its parent's frame (for the hips: in figure space).
[[nodiscard]] Vector3 RestOffset(FigureBone bone);
/// "Hips", "LeftUpperArm", ...
[[nodiscard]] const char* BoneName(FigureBone bone);
/// The bone an object's name stands for: the bone names and common rig names, case,
/// spaces, dots and underscores ignored ("mixamorig:LeftForeArm", "Upper_Leg.L", "Thigh_L",
/// "pelvis", "Chest"...).
[[nodiscard]] std::optional<FigureBone> FigureBoneForName(std::string_view objectName);

enum class FigureMotion {
    Idle,
    Walk,
    Run,
    Jump,
    HighJump,
    Roll,
    Kick,
    Boxing,
    Fight,
    Win,
    Injured,
    Attack,
    Shoot,
    Death
};

/// The motion for an animator state, by the words in its name: "HighJump", "Jump",
/// "Roll", "Kick", "Box"/"Punch", "Fight", "Win"/"Victory"/"Dance", "Injur"/"Hurt"/"Hit",
/// "Attack"/"Slash"/"Smash"/"Swing", "Shoot"/"Arrow"/"Bow"/"Archer", "Death"/"Die"/
/// "Dead"/"Fall", "Walk", "Run"/"Sprint"; anything else (and "") is Idle. A state whose
/// name says none of these but whose clip calls methods (a boss's "Character 3") is an
/// attack: a shot when a method's name speaks of shooting, arrows or bows, else a blow.
[[nodiscard]] FigureMotion MotionForState(std::string_view stateName,
                                          const std::vector<std::string_view>& eventMethods = {});

struct FigurePose {
    Vector3 rootOffset{0.0f};
    /// The whole body's turn about the point `pivotHeight` above the feet (flips, falls).
    Quaternion rootTurn{1.0f, 0.0f, 0.0f, 0.0f};
    float pivotHeight = 0.0f;
    /// Each joint's turn in its parent's frame; identity is the rest pose.
    std::array<Quaternion, kFigureBoneCount> joints;

    FigurePose() { joints.fill(Quaternion(1.0f, 0.0f, 0.0f, 0.0f)); }
    [[nodiscard]] const Quaternion& operator[](FigureBone b) const { return joints[static_cast<int>(b)]; }
    Quaternion& operator[](FigureBone b) { return joints[static_cast<int>(b)]; }
};

/// Standing at rest, arms a little away from the body.
[[nodiscard]] FigurePose RestFigurePose();
/// The motion's pose at `normalizedTime` (its fractional part, for looping states).
[[nodiscard]] FigurePose PoseFigure(FigureMotion motion, float normalizedTime);

/// Each bone's frame in figure space for a pose (origin at the joint).
[[nodiscard]] std::array<Matrix4, kFigureBoneCount> FigureJointFrames(const FigurePose& pose);

struct FigurePart {
    FigureBone bone;
    const Mesh* mesh;
    Matrix4 inBone;      // the part's placement in its bone's frame
    float shade = 1.0f;  // the figure's colour times this (darker eyes, belt and shoes)
};
/// How finely the parts are made: Near for a figure tall on the screen, Far for a small one.
enum class FigureDetail { Near, Far };
/// The body parts: pelvis (a darker belt), torso, head with eyes and nose, the arm and leg
/// segments with hands and (darker) shoes.
[[nodiscard]] const std::vector<FigurePart>& FigureParts(FigureDetail detail = FigureDetail::Near);

/// The parts of a pose merged into one mesh in figure space.
[[nodiscard]] Mesh BuildFigureMesh(const FigurePose& pose);

}  // namespace engine
