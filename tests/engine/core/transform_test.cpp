/*
 * Checks that a Transform's world values, its worldStamp and the MovedList it reports to keep up
 * with changes anywhere on its chain of parents. The first part recomputes world values from local
 * ones and compares them with what the Transform returns, before and after one Change from a
 * table. The other two tests cover what a reader uses to skip work: a stamp that differs after a
 * change on the chain, and a list that is taken and then read. In all of them the order of reads
 * and writes matters, since a read in the wrong place could hide a change.
 */
#include <cstdint>
#include <functional>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// The world matrix from the local values alone, walking the chain on every call.
Matrix4 ChainMatrix(const Transform& t) {
    // Read from the right: scale, then turn, then move, and the parent's matrix after that on the
    // left. With Root at (1, 0, 2) and Middle at (0, 1, 0) under it, Middle's world position is
    // (1, 1, 2).
    Matrix4 local = glm::translate(Matrix4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                    glm::scale(Matrix4(1.0f), t.localScale());
    // Ends at the transform without a parent, whose local matrix is its world matrix.
    return t.parent() ? ChainMatrix(*t.parent()) * local : local;
}

// The expected values come from ChainMatrix and local scales alone, so an outdated world value in
// `t` can't also be in what it is compared with.
void ExpectWorldValuesCurrent(const Transform& t) {
    Matrix4 m = ChainMatrix(t);
    // glm stores matrices by column; the fourth column is the translation.
    Vector3 position(m[3]);
    EXPECT_NEAR(glm::distance(t.position(), position), 0.0f, 1e-4f) << t.gameObject()->name();
    // A w of 0 leaves the translation out of a direction. Normalising removes the length that
    // scale on the chain gives it.
    EXPECT_NEAR(glm::distance(t.forward(), glm::normalize(Vector3(m * Vector4(kForward, 0.0f)))), 0.0f, 1e-4f)
        << t.gameObject()->name();
    // The product of local scales, component by component, with turns ignored. A Root scaled (2,
    // 0.5, 3) gives Leaf that same lossyScale though Middle is turned by 90 between them.
    Vector3 scale(1.0f);
    for (const Transform* up = &t; up; up = up->parent()) scale *= up->localScale();
    EXPECT_NEAR(glm::distance(t.lossyScale(), scale), 0.0f, 1e-4f) << t.gameObject()->name();
    EXPECT_NEAR(glm::distance(t.TransformPoint(Vector3(1.0f, 2.0f, 3.0f)), Vector3(m * Vector4(1, 2, 3, 1))), 0.0f,
                1e-4f)
        << t.gameObject()->name();
    // Back from the world: a turned and moved chain takes the short way, a scaled one the
    // general inverse; both must agree with the chain's own inverse.
    const Vector3 world(-3.0f, 0.5f, 7.0f);
    // Needs a matrix that can be inverted, so a Change must not set a scale component to zero.
    const Vector3 local(glm::inverse(m) * Vector4(world, 1.0f));
    EXPECT_NEAR(glm::distance(t.InverseTransformPoint(world), local), 0.0f, 1e-4f) << t.gameObject()->name();
    EXPECT_NEAR(glm::distance(Vector3(t.worldToLocalMatrix() * Vector4(world, 1.0f)), local), 0.0f, 1e-4f)
        << t.gameObject()->name();
}

struct Change {
    const char* name;
    // Makes the change and returns a further transform to check, one it created or copied, or null
    // when the three given ones are enough.
    std::function<Transform*(Transform& root, Transform& middle, Transform& leaf, Scene& scene)> apply;
};

class WorldValues : public ::testing::TestWithParam<Change> {};

// Every world value read before a change must not be served stale after it.
TEST_P(WorldValues, FollowEveryChangeOnTheChain) {
    World world;
    Scene& scene = world.CreateScene("Transforms");
    Transform& root = *GameObject::Create("Root", scene)->transform();
    Transform& middle = *GameObject::Create("Middle", root)->transform();
    Transform& leaf = *GameObject::Create("Leaf", middle)->transform();
    root.SetLocalPosition(Vector3(1.0f, 0.0f, 2.0f));
    middle.SetLocalPosition(Vector3(0.0f, 1.0f, 0.0f));
    middle.SetLocalEulerAngles(Vector3(0.0f, 90.0f, 0.0f));
    leaf.SetLocalPosition(Vector3(0.0f, 0.0f, 1.0f));
    // This read is needed: it gives the transforms world values that could go stale. Without it
    // the reads after the change would be the first ones and would prove little.
    for (Transform* t : {&root, &middle, &leaf}) ExpectWorldValuesCurrent(*t);

    Transform* extra = GetParam().apply(root, middle, leaf, scene);
    for (Transform* t : {&root, &middle, &leaf}) ExpectWorldValuesCurrent(*t);
    if (extra) ExpectWorldValuesCurrent(*extra);
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Transform, WorldValues,
    ::testing::Values(
        Change{"RootMoved",
               [](Transform& root, Transform&, Transform&, Scene&) {
                   root.SetPosition(Vector3(-4.0f, 3.0f, 0.5f));
                   return nullptr;
               }},
        Change{"MiddleTurned",
               [](Transform&, Transform& middle, Transform&, Scene&) {
                   middle.Rotate(kRight, 30.0f);
                   return nullptr;
               }},
        Change{"RootMovedAndReadThenTurned",
               [](Transform& root, Transform&, Transform& leaf, Scene&) {
                   root.SetPosition(Vector3(-4.0f, 3.0f, 0.5f));
                   // A read between the two changes, so that the second one meets values that are
                   // up to date again and must make them stale once more.
                   ExpectWorldValuesCurrent(leaf);
                   root.Rotate(kUp, 30.0f);
                   return nullptr;
               }},
        Change{"MiddleMovedThenRootScaled",
               [](Transform& root, Transform& middle, Transform&, Scene&) {
                   // The lower transform changes first and its ancestor after it, with no read
                   // between: work skipped because Middle is already out of date must not lose
                   // Root's change.
                   middle.SetLocalPosition(Vector3(2.0f, 1.0f, 0.0f));
                   root.SetLocalScale(Vector3(2.0f, 0.5f, 3.0f));
                   return nullptr;
               }},
        Change{"RootScaled",
               [](Transform& root, Transform&, Transform&, Scene&) {
                   // An uneven scale above a turned Middle skews what lies below, which position,
                   // turn and scale kept apart could not express.
                   root.SetLocalScale(Vector3(2.0f, 0.5f, 3.0f));
                   return nullptr;
               }},
        Change{"RootScaledAndReadThenUnscaled",
               [](Transform& root, Transform&, Transform& leaf, Scene&) {
                   root.SetLocalScale(Vector3(2.0f, 0.5f, 3.0f));
                   ExpectWorldValuesCurrent(leaf);
                   // Back to a scale of one: the chain must stop being treated as scaled and still
                   // give right values.
                   root.SetLocalScale(Vector3(1.0f));
                   return nullptr;
               }},
        Change{"LeafMovedToTheRootKeepingItsLocalValues",
               [](Transform& root, Transform&, Transform& leaf, Scene&) {
                   // With false the local values stay, so the world ones change: Leaf at local (0,
                   // 0, 1) goes from under Middle to (1, 0, 3) directly under Root.
                   leaf.SetParent(&root, false);
                   return nullptr;
               }},
        Change{"MiddleMovedOutOfTheHierarchyThenRootMoved",
               [](Transform& root, Transform& middle, Transform&, Scene&) {
                   // Middle, with Leaf below it, now stands at its local values, and Root's later
                   // move must not reach either.
                   middle.SetParent(nullptr, false);
                   root.SetPosition(Vector3(9.0f, 9.0f, 9.0f));
                   return nullptr;
               }},
        Change{"ChildCreatedUnderTheLeafThenRootTurned",
               [](Transform& root, Transform&, Transform& leaf, Scene&) {
                   Transform* child = GameObject::Create("Child", leaf)->transform();
                   child->SetLocalPosition(Vector3(1.0f, 0.0f, 0.0f));
                   // The new child is read before Root turns, so it too has something to go stale.
                   ExpectWorldValuesCurrent(*child);
                   root.Rotate(kUp, 45.0f);
                   return child;
               }},
        Change{"CopyOfTheMiddlePlacedUnderTheLeaf",
               [](Transform&, Transform& middle, Transform& leaf, Scene&) {
                   // The copy goes inside the very tree it is made from: Root, Middle, Leaf, copy
                   // of Middle, copy of Leaf. The last of these, the deepest, is returned for
                   // checking.
                   GameObject* copy = Instantiate(*middle.gameObject(), &leaf);
                   return copy->transform()->GetChild(0);
               }},
        Change{"CopyOfTheLeafAtTheRootThenMiddleMoved",
               [](Transform&, Transform& middle, Transform& leaf, Scene&) {
                   // Made from a Leaf whose world values were already read. The copy must work out
                   // its own and not follow Middle, which moves afterwards.
                   GameObject* copy = Instantiate(*leaf.gameObject());
                   middle.SetLocalPosition(Vector3(5.0f, 0.0f, 0.0f));
                   return copy->transform();
               }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// What the physics sync relies on to skip what did not move.
TEST(WorldStamp, ChangesWithEveryChangeOnTheChainAndOnlyThen) {
    World world;
    Scene& scene = world.CreateScene("Stamps");
    Transform& root = *GameObject::Create("Root", scene)->transform();
    Transform& middle = *GameObject::Create("Middle", root)->transform();
    Transform& leaf = *GameObject::Create("Leaf", middle)->transform();
    Transform& sibling = *GameObject::Create("Sibling", middle)->transform();
    Transform& other = *GameObject::Create("Other", scene)->transform();

    std::uint64_t stamp = leaf.worldStamp();
    // Answers for the time since its last call, as it stores the stamp it has just read. Each
    // expectation below thus covers only the lines after the one before it.
    auto changed = [&] {
        std::uint64_t now = leaf.worldStamp();
        bool differs = now != stamp;
        stamp = now;
        return differs;
    };
    EXPECT_FALSE(changed()) << "nothing happened";
    sibling.SetLocalPosition(Vector3(1.0f));
    // Other becomes Middle's sibling under Root, so Leaf's chain is still Root, Middle, Leaf.
    other.SetParent(&root);
    (void)middle.position();
    EXPECT_FALSE(changed()) << "a sibling, a newcomer above and a read are not changes of the chain";
    middle.SetLocalPosition(middle.localPosition());
    root.SetLocalRotation(root.localRotation());
    EXPECT_FALSE(changed()) << "writing the values a transform has changes nothing";

    middle.SetLocalPosition(Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_TRUE(changed());
    root.Rotate(kUp, 10.0f);
    (void)leaf.position();  // read by someone else between the change and the stamp
    // The read above may have brought Leaf up to date, but the stamp must still tell this reader
    // that something changed.
    EXPECT_TRUE(changed());
    root.SetLocalScale(Vector3(2.0f));
    root.SetLocalScale(Vector3(3.0f));  // twice before the stamp is read
    EXPECT_TRUE(changed());
    // The chain is now Root, Other, Middle, Leaf, since Other was put under Root earlier. That is
    // why moves of both Other and Root count below.
    middle.SetParent(&other);
    EXPECT_TRUE(changed()) << "a new chain";
    other.SetLocalPosition(Vector3(5.0f));
    EXPECT_TRUE(changed()) << "the new parent moved";
    root.SetLocalPosition(Vector3(7.0f));
    EXPECT_TRUE(changed()) << "the new parent's parent moved";
    // Shows that the stamp settles again after all these changes, rather than differing at each
    // read.
    EXPECT_FALSE(changed());
}

// What the physics sync relies on to visit only the transforms that moved.
TEST(MovedList, ListsEachTransformOnceForEveryMoveOnItsChain) {
    World world;
    Scene& scene = world.CreateScene("Moves");
    Transform& root = *GameObject::Create("Root", scene)->transform();
    Transform& leaf = *GameObject::Create("Leaf", root)->transform();
    Transform& other = *GameObject::Create("Other", scene)->transform();
    // Declared after the World, so it is destroyed first, while transforms that report to it are
    // still alive.
    MovedList moves;
    leaf.ListMoves(&moves);
    other.ListMoves(&moves);
    std::vector<Transform*> taken;
    // What a reader does: take the list and read each one's world values.
    auto take = [&] {
        // Reading the stamp after taking is part of the reader's job, not only of this test. The
        // names are joined in list order, so the expectations check order and duplicates as well.
        moves.Take(taken);
        for (Transform* t : taken) (void)t->worldStamp();
        std::string names;
        for (Transform* t : taken) names += (names.empty() ? "" : " ") + t->gameObject()->name();
        return names;
    };
    // Neither has moved since ListMoves; joining the list is itself enough to be on it for the
    // first take.
    EXPECT_EQ(take(), "Leaf Other") << "not yet read: listed at once";
    EXPECT_EQ(take(), "");
    leaf.SetLocalPosition(leaf.localPosition());
    (void)root.position();
    EXPECT_EQ(take(), "") << "writing the values it has, or a read, moves nothing";

    root.SetLocalPosition(Vector3(1.0f, 0.0f, 0.0f));
    (void)leaf.position();  // read by someone else in between
    // Two moves of the parent and one of Leaf itself, with a read in between, still make a single
    // entry. Root is not in the result, as it never joined the list.
    root.Rotate(kUp, 30.0f);
    leaf.SetLocalScale(Vector3(2.0f));
    EXPECT_EQ(take(), "Leaf") << "a parent's moves list the child, once";
    other.SetLocalPosition(Vector3(0.0f, 1.0f, 0.0f));
    // Other moved first and Leaf only when it changed parent, hence "Other Leaf", the reverse of
    // the take above.
    leaf.SetParent(&other);
    EXPECT_EQ(take(), "Other Leaf") << "in the order they moved";

    // Null takes Other off its list. Its moves still list Leaf, which is now its child and has
    // stayed on.
    other.ListMoves(nullptr);
    other.SetLocalPosition(Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(take(), "Leaf") << "one that left the list is not listed";

    GameObject* gone = GameObject::Create("Gone", scene);
    gone->transform()->ListMoves(&moves);
    // Gone would be listed at the next take, having just joined. Destroying it first must remove
    // the entry, or `take` would follow a pointer to a dead transform.
    DestroyImmediate(gone);
    EXPECT_EQ(take(), "") << "a destroyed transform leaves the list";

    {
        // The reverse case: here the list dies while Other still reports to it.
        MovedList shortLived;
        other.ListMoves(&shortLived);
    }
    // Must not write into the destroyed list, and must still reach Leaf, which reports to `moves`.
    other.SetLocalPosition(Vector3(0.0f, 3.0f, 0.0f));  // the list it was on is gone
    EXPECT_EQ(take(), "Leaf");
}

}  // namespace
