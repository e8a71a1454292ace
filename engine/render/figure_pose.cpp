/*
 * Poses a jointed figure by formula and turns the pose into matrices and meshes. MotionForState
 * picks a motion from an animation state's name, PoseFigure gives the joint rotations of that
 * motion at a moment of its loop, and FigureJointFrames chains them from the hips outwards into
 * one matrix per bone. FigureParts lists the shapes hung on the bones, and BuildFigureMesh joins
 * both into a single mesh. FigureBoneForName and BoneName translate between bones and object
 * names. Angles are in degrees, and each joint turns relative to its parent.
 */
#include "engine/render/figure_pose.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kPi = 3.14159265359f;
constexpr float kHipsHeight = 0.95f;
constexpr float kRestArmSpread = 6.0f;  // degrees away from the body

using B = FigureBone;

// Turns about the figure's own axes, in degrees. Pitch tilts +y towards +z, so a hanging
// limb swings backwards with a positive pitch and forwards with a negative one.
Quaternion Pitch(float degrees) { return AngleAxis(degrees, kRight); }
Quaternion Yaw(float degrees) { return AngleAxis(degrees, kUp); }
Quaternion Roll(float degrees) { return AngleAxis(degrees, kForward); }
Quaternion SwingForward(float degrees) { return Pitch(-degrees); }
// A left limb (at -x) spreads outwards with a negative roll, a right one with a positive.
Quaternion Spread(bool left, float degrees) { return Roll(left ? -degrees : degrees); }

// Eases from 0 at `from` to 1 at `to` and holds those values outside the range; the two must
// differ. Smooth(0.5, 0.65, t) is 0 up to t = 0.5, 0.5 at 0.575 and 1 from 0.65 on.
float Smooth(float from, float to, float t) {
    float x = std::clamp((t - from) / (to - from), 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

// The limbs of one side.
struct Side {
    bool left;
    B upperArm, lowerArm, upperLeg, lowerLeg;
};
// Left comes first: PoseFigure takes its two sides by index.
const Side kSides[] = {{true, B::LeftUpperArm, B::LeftLowerArm, B::LeftUpperLeg, B::LeftLowerLeg},
                       {false, B::RightUpperArm, B::RightLowerArm, B::RightUpperLeg, B::RightLowerLeg}};

// The right-hand factor applies first, so the arm swings forwards and the result is then spread
// outwards. The elbow turns relative to the upper arm, and a positive value bends the forearm
// forwards.
void Arm(FigurePose& pose, const Side& s, float forward, float spread, float elbow) {
    pose[s.upperArm] = Spread(s.left, spread) * SwingForward(forward);
    pose[s.lowerArm] = SwingForward(elbow);
}

// A knee bends the other way from an elbow: a positive value takes the shin backwards.
void Leg(FigurePose& pose, const Side& s, float forward, float spread, float knee) {
    pose[s.upperLeg] = Spread(s.left, spread) * SwingForward(forward);
    pose[s.lowerLeg] = Pitch(knee);
}

// Legs and arms swinging in opposition: the gait of walking and running.
void Gait(FigurePose& pose, float phase, float legSwing, float kneeBend, float armSwing, float elbow) {
    // The sides get opposite signs, each arm swings against its own leg, and a knee bends further
    // while its thigh is behind. Walking at phase pi/2: the left thigh is 22 degrees forward with
    // its knee at 10, the right thigh 22 back with its knee at 40, the left arm 18 back and the
    // right arm 18 forward.
    for (const Side& s : kSides) {
        float swing = std::sin(phase) * (s.left ? 1.0f : -1.0f);
        Leg(pose, s, legSwing * swing, 0.0f, 10.0f + kneeBend * std::max(0.0f, -swing));
        Arm(pose, s, -armSwing * swing, kRestArmSpread, elbow);
    }
}

void Stance(FigurePose& pose, float knee) {
    for (const Side& s : kSides) Leg(pose, s, 0.0f, 8.0f, knee);
}

// Curls the body up by `amount`, from 0 to 1, replacing the limbs and the spine set before. The
// arms' spread grows from 6 to 26 degrees, while the thighs keep their 4 degrees even at 0.
void Tuck(FigurePose& pose, float amount, float thighs, float knees, float arms) {
    for (const Side& s : kSides) {
        Leg(pose, s, thighs * amount, 4.0f, knees * amount);
        Arm(pose, s, arms * amount, kRestArmSpread + 20.0f * amount, 20.0f * amount);
    }
    pose[B::Spine] = Pitch(12.0f * amount);
}

}  // namespace

// The hips are the root and name themselves as parent, so a walk up the bones has to stop at them.
FigureBone ParentBone(FigureBone bone) {
    switch (bone) {
        case B::Hips:
        case B::Spine:
        case B::LeftUpperLeg:
        case B::RightUpperLeg: return B::Hips;
        case B::Head:
        case B::LeftUpperArm:
        case B::RightUpperArm: return B::Spine;
        case B::LeftLowerArm: return B::LeftUpperArm;
        case B::RightLowerArm: return B::RightUpperArm;
        case B::LeftLowerLeg: return B::LeftUpperLeg;
        case B::RightLowerLeg: return B::RightUpperLeg;
    }
    return B::Hips;
}

// Where a joint sits in its parent's frame, before the figure's scale. At rest the heights add up:
// a knee is at 0.95 - 0.05 - 0.44 = 0.46 and a shoulder at 0.95 + 0.08 + 0.40 = 1.43.
Vector3 RestOffset(FigureBone bone) {
    switch (bone) {
        case B::Hips: return {0.0f, kHipsHeight, 0.0f};
        case B::Spine: return {0.0f, 0.08f, 0.0f};
        case B::Head: return {0.0f, 0.45f, 0.0f};
        case B::LeftUpperArm: return {-0.22f, 0.40f, 0.0f};
        case B::RightUpperArm: return {0.22f, 0.40f, 0.0f};
        case B::LeftLowerArm:
        case B::RightLowerArm: return {0.0f, -0.30f, 0.0f};
        case B::LeftUpperLeg: return {-0.10f, -0.05f, 0.0f};
        case B::RightUpperLeg: return {0.10f, -0.05f, 0.0f};
        case B::LeftLowerLeg:
        case B::RightLowerLeg: return {0.0f, -0.44f, 0.0f};
    }
    return Vector3(0.0f);
}

const char* BoneName(FigureBone bone) {
    // Indexed by the bone's number, so the names must stay in the enum's order.
    static const char* const names[kFigureBoneCount] = {
        "Hips",          "Spine",        "Head",         "LeftUpperArm",  "LeftLowerArm", "RightUpperArm",
        "RightLowerArm", "LeftUpperLeg", "LeftLowerLeg", "RightUpperLeg", "RightLowerLeg"};
    return names[static_cast<int>(bone)];
}

std::optional<FigureBone> FigureBoneForName(std::string_view objectName) {
    // Keeps letters and digits in lower case, then drops a rig prefix unless it is the whole name.
    // "Bip01 L Thigh" becomes "bip01lthigh", then "lthigh", which is the left upper leg.
    std::string name;
    for (char c : objectName)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A rig prefix ("mixamorig", "bip01", "armature") names no bone.
    for (const char* prefix : {"mixamorig", "bip01", "bip001", "armature"})
        if (name.rfind(prefix, 0) == 0 && name.size() > std::string(prefix).size())
            name.erase(0, std::string(prefix).size());

    // From here on whole names are compared, not parts of them, so "HeadBand" is no head.
    for (const char* w : {"hips", "hip", "pelvis"})
        if (name == w) return B::Hips;
    for (const char* w : {"spine", "spine1", "spine2", "chest", "upperchest", "torso"})
        if (name == w) return B::Spine;
    for (const char* w : {"head", "neck"})
        if (name == w) return B::Head;

    struct Limb {
        const char* const* words;
        std::size_t count;
        B left, right;
    };
    // Since whole names are compared, a plain "arm" can stand for the upper arm and a plain "leg"
    // for the lower one without catching "forearm" or "upleg".
    static const char* const upperArm[] = {"upperarm", "arm", "shoulder"};
    static const char* const lowerArm[] = {"lowerarm", "forearm", "elbow"};
    static const char* const upperLeg[] = {"upperleg", "upleg", "thigh"};
    static const char* const lowerLeg[] = {"lowerleg", "leg", "shin", "calf", "knee"};
    const Limb limbs[] = {{upperArm, 3, B::LeftUpperArm, B::RightUpperArm},
                          {lowerArm, 3, B::LeftLowerArm, B::RightLowerArm},
                          {upperLeg, 3, B::LeftUpperLeg, B::RightUpperLeg},
                          {lowerLeg, 5, B::LeftLowerLeg, B::RightLowerLeg}};
    for (const Limb& limb : limbs)
        for (std::size_t i = 0; i < limb.count; ++i) {
            const std::string part = limb.words[i];
            // The side may come before or after the word: "LeftArm" and "Arm_L" both match. A limb
            // without a side matches nothing, and the result is empty.
            for (const char* side : {"left", "l"})
                if (name == side + part || name == part + side) return limb.left;
            for (const char* side : {"right", "r"})
                if (name == side + part || name == part + side) return limb.right;
        }
    return std::nullopt;
}

namespace {

std::string Lower(std::string_view text) {
    std::string n;
    for (char c : text) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

// Finds the words anywhere in the text, even inside longer words. The words are lower case, so the
// text must have been through Lower.
bool HasAny(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text.find(w) != std::string::npos) return true;
    return false;
}

}  // namespace

// The first match wins, so the order of the tests matters: "HighJump" also contains "jump" and has
// to be tested before it, and "RunAttack" is an attack because running comes last.
FigureMotion MotionForState(std::string_view stateName, const std::vector<std::string_view>& eventMethods) {
    const std::string n = Lower(stateName);
    auto has = [&](std::initializer_list<const char*> words) { return HasAny(n, words); };
    if (has({"highjump", "high_jump", "high jump"})) return FigureMotion::HighJump;
    if (has({"jump"})) return FigureMotion::Jump;
    if (has({"roll"})) return FigureMotion::Roll;
    if (has({"kick"})) return FigureMotion::Kick;
    if (has({"box", "punch"})) return FigureMotion::Boxing;
    if (has({"fight"})) return FigureMotion::Fight;
    if (has({"win", "victory", "dance", "celebrat"})) return FigureMotion::Win;
    if (has({"injur", "hurt", "hit"})) return FigureMotion::Injured;
    if (has({"attack", "slash", "smash", "swing"})) return FigureMotion::Attack;
    if (has({"shoot", "arrow", "bow", "archer"})) return FigureMotion::Shoot;
    if (has({"death", "die", "dead", "fall"})) return FigureMotion::Death;
    if (has({"walk"})) return FigureMotion::Walk;
    if (has({"run", "sprint"})) return FigureMotion::Run;
    // The name said nothing. A state that calls no methods is idle; one that does is taken for an
    // attack, or for shooting if a method's name hints at it, such as "SpawnArrow".
    if (eventMethods.empty()) return FigureMotion::Idle;
    for (std::string_view method : eventMethods)
        if (HasAny(Lower(method), {"shoot", "arrow", "bow"})) return FigureMotion::Shoot;
    return FigureMotion::Attack;
}

FigurePose RestFigurePose() {
    FigurePose pose;
    for (const Side& s : kSides) Arm(pose, s, 0.0f, kRestArmSpread, 0.0f);
    return pose;
}

FigurePose PoseFigure(FigureMotion motion, float normalizedTime) {
    // Keeps the fraction of the time, so a motion loops: 2.25 gives 0.25 and -0.25 gives 0.75. An
    // infinite or NaN time ends up as NaN and is replaced by the start of the loop.
    float t = normalizedTime - std::floor(normalizedTime);
    if (!std::isfinite(t)) t = 0.0f;
    const float phase = kTwoPi * t;
    // Motions change just the joints they move; the others keep the rest pose.
    FigurePose pose = RestFigurePose();
    const Side& left = kSides[0];
    const Side& right = kSides[1];
    switch (motion) {
        case FigureMotion::Idle:
            pose[B::Spine] = Pitch(2.0f * std::sin(phase));
            for (const Side& s : kSides) Arm(pose, s, 3.0f * std::sin(phase), kRestArmSpread, 5.0f);
            break;
        case FigureMotion::Walk: Gait(pose, phase, 22.0f, 30.0f, 18.0f, 15.0f); break;
        case FigureMotion::Run:
            Gait(pose, phase, 38.0f, 65.0f, 42.0f, 85.0f);
            pose[B::Spine] = Pitch(12.0f);
            pose[B::Head] = Pitch(-8.0f);
            // Highest when the legs pass each other and 0 at the widest stride, so the body rises
            // twice in a loop.
            pose.rootOffset.y = 0.05f * std::abs(std::cos(phase));
            break;
        case FigureMotion::Jump: {
            // 0 at both ends of the loop and 1 in the middle, so the tuck opens again before
            // landing.
            float b = std::sin(kPi * t);
            Tuck(pose, b, 70.0f, 100.0f, 150.0f);
            break;
        }
        case FigureMotion::HighJump:
            Tuck(pose, std::sin(kPi * t), 100.0f, 130.0f, 120.0f);
            // One forward somersault about the hips between t = 0.1 and 0.9. It ends at 360
            // degrees, the same as no turn, so the loop closes without a jump.
            pose.rootTurn = Pitch(360.0f * Smooth(0.1f, 0.9f, t));
            pose.pivotHeight = kHipsHeight;
            break;
        case FigureMotion::Roll:
            // Curled up all the way through, turning at a steady rate about a point lower than the
            // standing hips.
            Tuck(pose, 1.0f, 110.0f, 140.0f, 60.0f);
            pose.rootTurn = Pitch(360.0f * t);
            pose.pivotHeight = 0.6f;
            break;
        case FigureMotion::Kick: {
            // The kick fills the first 0.7 of the loop: at t = 0.35 the right leg is 100 degrees
            // forward with a straight knee, and from 0.7 on the figure stands. The spine leans
            // back and the arms spread with the same value.
            float k = std::sin(kPi * std::clamp(t / 0.7f, 0.0f, 1.0f));
            Leg(pose, right, 100.0f * k, 0.0f, 30.0f * (1.0f - k));
            Leg(pose, left, -10.0f * k, 0.0f, 10.0f);
            pose[B::Spine] = Pitch(-15.0f * k);
            Arm(pose, left, 40.0f * k, 30.0f * k + kRestArmSpread, 20.0f);
            Arm(pose, right, -30.0f * k, 30.0f * k + kRestArmSpread, 20.0f);
            break;
        }
        case FigureMotion::Boxing:
        case FigureMotion::Fight: {
            const bool fight = motion == FigureMotion::Fight;
            const float rate = fight ? 2.0f : 1.0f;
            float s = std::sin(phase * rate);
            // The sine's positive half drives the left fist and its negative half the right, so
            // they take turns. A punch at full reach has the arm at 90 degrees and the elbow at 5;
            // on guard these are 70 and 115. Fight goes through this twice a loop.
            float leftPunch = std::max(0.0f, s), rightPunch = std::max(0.0f, -s);
            Arm(pose, left, 70.0f + 20.0f * leftPunch, 10.0f, 110.0f * (1.0f - leftPunch) + 5.0f);
            Arm(pose, right, 70.0f + 20.0f * rightPunch, 10.0f, 110.0f * (1.0f - rightPunch) + 5.0f);
            pose[B::Spine] = Yaw((fight ? 25.0f : 15.0f) * (rightPunch - leftPunch)) * Pitch(8.0f);
            Stance(pose, 15.0f);
            if (fight) pose.rootOffset.y = 0.03f * std::abs(std::sin(phase * rate));
            break;
        }
        case FigureMotion::Win: {
            float wave = std::sin(2.0f * phase);
            // Opposite signs sway both raised arms to the same side: when the left one spreads by
            // 25 degrees, the right one spreads by 5.
            Arm(pose, left, 165.0f, 15.0f + 10.0f * wave, 10.0f);
            Arm(pose, right, 165.0f, 15.0f - 10.0f * wave, 10.0f);
            float hop = std::abs(std::sin(phase));
            pose.rootOffset.y = 0.12f * hop;
            for (const Side& s : kSides) Leg(pose, s, 10.0f * (1.0f - hop), 0.0f, 20.0f * (1.0f - hop));
            break;
        }
        case FigureMotion::Injured:
            pose[B::Spine] = Pitch(-20.0f);
            pose[B::Head] = Pitch(-15.0f);
            for (const Side& s : kSides) Arm(pose, s, 30.0f, 25.0f, 30.0f);
            Stance(pose, 20.0f);
            break;
        case FigureMotion::Attack: {
            // The right arm rises to 170 degrees by t = 0.5, comes down to 170 - 140 = 30 by 0.65
            // and stays there. Meanwhile the spine goes from 10 degrees back to 25 forward.
            float raise = Smooth(0.0f, 0.5f, t), strike = Smooth(0.5f, 0.65f, t);
            Arm(pose, right, 170.0f * raise - 140.0f * strike, 10.0f, 20.0f);
            Arm(pose, left, 30.0f, 15.0f, 30.0f);
            pose[B::Spine] = Pitch(-10.0f * raise + 35.0f * strike);
            Stance(pose, 15.0f);
            break;
        }
        case FigureMotion::Shoot: {
            // The right elbow bends to 140 degrees by t = 0.7, holds until 0.8 and opens to 20 by
            // 0.85. The draw stays at 1 after 0.7, so the release alone ends it.
            float draw = Smooth(0.0f, 0.7f, t), release = Smooth(0.8f, 0.85f, t);
            Arm(pose, left, 90.0f, 0.0f, 0.0f);
            Arm(pose, right, 90.0f, 0.0f, 140.0f * draw * (1.0f - release) + 20.0f * release);
            pose[B::Spine] = Yaw(-20.0f);
            Stance(pose, 10.0f);
            break;
        }
        case FigureMotion::Death: {
            // Falls backwards in the first half of the loop and lies still for the second.
            float fall = Smooth(0.0f, 0.5f, t);
            pose.rootTurn = Pitch(-85.0f * fall);
            for (const Side& s : kSides) {
                Arm(pose, s, 20.0f * fall, kRestArmSpread + 45.0f * fall, 20.0f);
                Leg(pose, s, 10.0f * fall, 5.0f, 20.0f * fall);
            }
            break;
        }
    }
    return pose;
}

std::array<Matrix4, kFigureBoneCount> FigureJointFrames(const FigurePose& pose) {
    std::array<Matrix4, kFigureBoneCount> frames{};
    const Vector3 pivot(0.0f, pose.pivotHeight, 0.0f);
    // Read from right to left: the pivot moves to the origin, the figure turns, the pivot moves
    // back together with the root offset, and the scale comes last. Offsets and pivot heights in a
    // pose are therefore in unscaled units.
    const Matrix4 root = glm::scale(Matrix4(1.0f), Vector3(kFigureScale)) *
                         glm::translate(Matrix4(1.0f), pose.rootOffset + pivot) *
                         glm::mat4_cast(pose.rootTurn) * glm::translate(Matrix4(1.0f), -pivot);
    // Parents come before their children in the bone order.
    for (int i = 0; i < kFigureBoneCount; ++i) {
        auto bone = static_cast<FigureBone>(i);
        // The hips must take the root here: ParentBone gives them themselves, and their frame
        // isn't filled in yet.
        const Matrix4& parent = bone == B::Hips ? root : frames[static_cast<int>(ParentBone(bone))];
        // The offset is applied in the parent's turned frame before the joint's own turn, so
        // swinging an upper arm carries the forearm along.
        frames[i] = parent * glm::translate(Matrix4(1.0f), RestOffset(bone)) * glm::mat4_cast(pose.joints[i]);
    }
    return frames;
}

namespace {

constexpr float kBeltShade = 0.65f;
constexpr float kShoeShade = 0.45f;
constexpr float kEyeShade = 0.12f;

std::vector<FigurePart> MakeParts(FigureDetail detail) {
    const bool near = detail == FigureDetail::Near;
    // Made once and kept for the program run, like the library's meshes.
    static const Mesh nearCapsule = BuildRoundedMesh(0.5f, 12, 6), nearSphere = BuildRoundedMesh(0.0f, 12, 6);
    static const Mesh farCapsule = BuildRoundedMesh(0.5f, 5, 2), farSphere = BuildRoundedMesh(0.0f, 5, 2);
    const Mesh* box = &MeshLibrary::Get("box");
    const Mesh* capsule = near ? &nearCapsule : &farCapsule;
    const Mesh* sphere = near ? &nearSphere : &farSphere;
    // Scales first, then moves, so the position is where the shape's centre goes in the bone's
    // frame.
    auto at = [](Vector3 position, Vector3 scale) {
        return glm::translate(Matrix4(1.0f), position) * glm::scale(Matrix4(1.0f), scale);
    };
    // A capsule of the library is 1 across and 2 high: a y scale of h/2 makes it h high.
    std::vector<FigurePart> p = {
        {B::Hips, box, at({0.0f, 0.0f, 0.0f}, {0.30f, 0.16f, 0.19f}), kBeltShade},
        {B::Spine, capsule, at({0.0f, 0.22f, 0.0f}, {0.34f, 0.25f, 0.22f})},
        {B::Head, sphere, at({0.0f, 0.16f, 0.0f}, {0.30f, 0.31f, 0.30f})},
        {B::Head, &farSphere,
         at({0.0f, 0.15f, 0.14f}, {0.06f, 0.06f, 0.06f})},  // the nose: which way it faces
    };
    // Eyes read only on a figure tall on the screen.
    if (near)
        for (float x : {-0.065f, 0.065f})
            p.push_back({B::Head, &farSphere, at({x, 0.2f, 0.13f}, {0.055f, 0.065f, 0.04f}), kEyeShade});
    // Capsules reach slightly past the joints so that bent limbs show no gap. The upper arm is 2 *
    // 0.16 = 0.32 high and centred at -0.15, so it runs from 0.01 to -0.31, just past the elbow at
    // -0.30.
    for (const Side& s : kSides) {
        p.push_back({s.upperArm, capsule, at({0.0f, -0.15f, 0.0f}, {0.11f, 0.16f, 0.11f})});
        p.push_back({s.lowerArm, capsule, at({0.0f, -0.13f, 0.0f}, {0.10f, 0.14f, 0.10f})});
        p.push_back({s.lowerArm, sphere, at({0.0f, -0.29f, 0.0f}, {0.12f, 0.12f, 0.12f})});
        p.push_back({s.upperLeg, capsule, at({0.0f, -0.21f, 0.0f}, {0.16f, 0.235f, 0.16f})});
        p.push_back({s.lowerLeg, capsule, at({0.0f, -0.20f, 0.0f}, {0.13f, 0.21f, 0.13f})});
        p.push_back({s.lowerLeg, box, at({0.0f, -0.42f, 0.05f}, {0.12f, 0.08f, 0.24f}), kShoeShade});
    }
    return p;
}

}  // namespace

// The first call builds both lists, whichever detail is asked for. They last for the program run,
// so the reference stays valid.
const std::vector<FigurePart>& FigureParts(FigureDetail detail) {
    static const std::vector<FigurePart> nearParts = MakeParts(FigureDetail::Near);
    static const std::vector<FigurePart> farParts = MakeParts(FigureDetail::Far);
    return detail == FigureDetail::Near ? nearParts : farParts;
}

Mesh BuildFigureMesh(const FigurePose& pose) {
    Mesh m;
    // Each part is placed in its bone's frame first and then by that bone's matrix. The bounds are
    // computed once all the parts are in.
    const auto frames = FigureJointFrames(pose);
    for (const FigurePart& part : FigureParts())
        m.Append(*part.mesh, frames[static_cast<int>(part.bone)] * part.inBone);
    m.ComputeBounds();
    return m;
}

}  // namespace engine
