// MeshRenderer and SkinnedMeshRenderer: what an object looks like, as data the renderer
// draws — a mesh kind by name ("box", "capsule", "figure", ...) and a material.
//
// Materials: `sharedMaterial` is an asset that many renderers may use; changing it
// changes all of them. `material()` hands out the renderer's own copy, made from the
// shared one on the first call and returned by every later call; the renderer owns it
// and it dies with the renderer, so recolouring it changes no other object. The
// renderer draws its own copy once there is one, else the shared material. A switched
// off renderer (enabled false) is not drawn. Both kinds derive from MeshRendererBase, so
// a drawing pass can list them together. Nothing here draws or touches the GPU.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/render/material.h"

namespace engine {

class MeshRendererBase : public Behaviour {
public:
    ~MeshRendererBase() override;

    /// The mesh kind the renderer draws.
    [[nodiscard]] const std::string& mesh() const { return _mesh; }
    void SetMesh(std::string mesh) { _mesh = std::move(mesh); }

    [[nodiscard]] Material* sharedMaterial() const { return _sharedMaterial.get(); }
    /// Replaces the shared material; the renderer's own copy, if any, is dropped.
    void SetSharedMaterial(Material* material);

    /// The renderer's own copy of its material, made on first use (from the shared
    /// material, or a default white one when there is none).
    [[nodiscard]] Material* material();
    [[nodiscard]] bool hasOwnMaterial() const { return static_cast<bool>(_ownMaterial); }
    /// What is drawn: the own copy once there is one, else the shared material (may be null).
    [[nodiscard]] const Material* drawnMaterial() const;

    /// Colour of the drawn material (white without any material).
    [[nodiscard]] Color color() const;
    /// Recolours the renderer's own copy (making it first when needed).
    void SetColor(const Color& color) { material()->color = color; }

    static void Describe(TypeBuilder<MeshRendererBase>& t);

protected:
    MeshRendererBase() = default;
    void OnCopied(const Component& source) override;

private:
    std::string _mesh;
    Ref<Material> _sharedMaterial;
    std::unique_ptr<Material> _ownMaterial;
};

class MeshRenderer : public MeshRendererBase {};

/// A renderer whose mesh bends with the object's skeleton (the character's body).
class SkinnedMeshRenderer : public MeshRendererBase {};

/// Registers MeshRendererBase, MeshRenderer and SkinnedMeshRenderer.
void RegisterMeshRendererTypes();

}  // namespace engine
