// Renderers: the own material copy versus the shared material, and what a copy of an
// object keeps.
#include "engine/render/mesh_renderer.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/render/material.h"

using namespace engine;

namespace {

// Pins down which material a renderer draws with: the shared one it was given, or a copy of its
// own. The fixture gives each test a fresh World and one red material, and Body hangs that same
// material on every renderer it makes. Asking a renderer for material(), or setting its colour, is
// what gives it a copy; reading color() or drawnMaterial() does not. The tests follow that copy
// through recolouring, the death of its renderer and the copying of whole objects.
const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kGreen{0, 1, 0, 1};

class MeshRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<World>();
        world->CreateScene("Level");
        shared.color = kRed;
        shared.SetName("Skin");
    }
    // A template so that plain and skinned renderers get the same setup. Create is given no scene
    // here, so SetUp must have made one first.
    template <class R>
    R* Body(const char* name) {
        auto* r = GameObject::Create(name)->AddComponent<R>();
        r->SetMesh("figure");
        r->SetSharedMaterial(&shared);
        return r;
    }

    std::unique_ptr<World> world;
    Material shared;
};

TEST_F(MeshRendererTest, RecolouringTheOwnCopyLeavesTheSharedMaterialAndOtherRenderersAlone) {
    auto* player = Body<SkinnedMeshRenderer>("Player");
    auto* standing = Body<SkinnedMeshRenderer>("Standing");
    EXPECT_EQ(player->color(), kRed) << "draws the shared material until it has its own";
    // Has to be asked before material() is called below, since that call makes the copy.
    EXPECT_FALSE(player->hasOwnMaterial());

    Material* own = player->material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &shared);
    EXPECT_EQ(own->color, kRed) << "the copy starts as the shared material";
    EXPECT_EQ(player->material(), own) << "later calls return the same copy";

    own->color = kBlue;
    EXPECT_EQ(player->color(), kBlue);
    // The drawn material is now the copy, so a write through the `own` pointer shows without
    // telling the renderer.
    EXPECT_EQ(player->drawnMaterial(), own);
    EXPECT_EQ(shared.color, kRed);
    EXPECT_EQ(standing->color(), kRed);
    EXPECT_EQ(standing->sharedMaterial(), &shared);

    // Changing the shared material reaches every renderer that has no copy of its own.
    shared.color = kGreen;
    EXPECT_EQ(standing->color(), kGreen);
    EXPECT_EQ(player->color(), kBlue);
}

TEST_F(MeshRendererTest, TheCopyDiesWithItsRenderer) {
    auto* box = Body<MeshRenderer>("Box");
    // The Ref tests false once its material is gone, where a plain pointer could not tell.
    Ref<Material> own(box->material());
    ASSERT_TRUE(own);
    Destroy(box->gameObject());
    // The step after Destroy lets the removal take place before the Ref is looked at.
    world->Step(0.02f);
    EXPECT_FALSE(own);
    EXPECT_EQ(shared.color, kRed);
}

TEST_F(MeshRendererTest, ARendererWithoutAMaterialGetsAWhiteCopy) {
    // Made without Body, so that no shared material is set.
    auto* box = GameObject::Create("Box")->AddComponent<MeshRenderer>();
    EXPECT_EQ(box->drawnMaterial(), nullptr);
    EXPECT_EQ(box->color(), Color::White());
    // With nothing to copy from, SetColor still has to produce a material; the checks below read
    // it back both ways.
    box->SetColor(kBlue);
    EXPECT_EQ(box->color(), kBlue);
    EXPECT_EQ(box->material()->color, kBlue);
}

TEST_F(MeshRendererTest, ACopiedObjectSharesTheMaterialAndKeepsARecolouredLookInACopyOfItsOwn) {
    auto* plain = Body<MeshRenderer>("Gate");
    auto* tinted = Body<SkinnedMeshRenderer>("Tinted");
    // This gives `tinted` its own copy, while `plain` stays on the shared material; the two then
    // show both outcomes of Instantiate.
    tinted->SetColor(kBlue);

    auto* plainCopy = Instantiate(*plain->gameObject())->GetComponent<MeshRenderer>();
    auto* tintedCopy = Instantiate(*tinted->gameObject())->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(plainCopy, nullptr);
    ASSERT_NE(tintedCopy, nullptr);
    EXPECT_EQ(plainCopy->mesh(), "figure");
    EXPECT_EQ(plainCopy->sharedMaterial(), &shared);
    EXPECT_FALSE(plainCopy->hasOwnMaterial());
    EXPECT_EQ(tintedCopy->color(), kBlue);
    EXPECT_NE(tintedCopy->drawnMaterial(), tinted->drawnMaterial());
    // Equal colours could hide a material used by both objects, so one is recoloured and the other
    // must stay blue.
    tintedCopy->SetColor(kGreen);
    EXPECT_EQ(tinted->color(), kBlue);
}

}  // namespace
