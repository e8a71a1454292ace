/*
 * Lets renderers share a material until one of them asks for a copy of its own, and from then on
 * draws that copy. The copy is made lazily by material(), wins over the shared material in
 * drawnMaterial(), and is dropped whenever a shared material is set. Duplicated components get a
 * fresh copy, so two renderers never own the same one.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/type_builder.h"

namespace engine {
namespace {

constexpr const char* kInstanceSuffix = " (Instance)";

std::unique_ptr<Material> CopyOf(const Material* source) {
    auto copy = std::make_unique<Material>();
    copy->SetType(TypeRegistry::Of<Material>());
    // Colour and name are what a copy takes from its source; without a source the new Material
    // keeps its default values.
    if (source) {
        copy->color = source->color;
        copy->SetName(source->name() + kInstanceSuffix);
    } else {
        copy->SetName(std::string("Default-Material") + kInstanceSuffix);
    }
    return copy;
}

}  // namespace

MeshRendererBase::~MeshRendererBase() = default;

void MeshRendererBase::SetSharedMaterial(Material* material) {
    _sharedMaterial = material;
    _ownMaterial.reset();
}

Material* MeshRendererBase::material() {
    if (!_ownMaterial) _ownMaterial = CopyOf(_sharedMaterial.get());
    return _ownMaterial.get();
}

const Material* MeshRendererBase::drawnMaterial() const {
    if (_ownMaterial) return _ownMaterial.get();
    return _sharedMaterial.get();
}

Color MeshRendererBase::color() const {
    const Material* m = drawnMaterial();
    return m ? m->color : Color::White();
}

void MeshRendererBase::OnCopied(const Component& source) {
    // A copy of a recoloured object looks like it, with a copy of its own.
    const auto& original = static_cast<const MeshRendererBase&>(source);
    if (!original._ownMaterial) return;
    _ownMaterial = CopyOf(original._ownMaterial.get());
    // CopyOf has just added the suffix to a name that already ends in it, so the original name is
    // put back.
    _ownMaterial->SetName(original._ownMaterial->name());
}

void MeshRendererBase::Describe(TypeBuilder<MeshRendererBase>& t) {
    t.Field("mesh", &MeshRendererBase::_mesh).Field("sharedMaterial", &MeshRendererBase::_sharedMaterial);
}

void RegisterMeshRendererTypes() {
    RegisterType<MeshRendererBase, Behaviour>("MeshRendererBase");
    RegisterType<MeshRenderer, MeshRendererBase>("MeshRenderer");
    RegisterType<SkinnedMeshRenderer, MeshRendererBase>("SkinnedMeshRenderer");
}

}  // namespace engine
