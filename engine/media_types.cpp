/*
 * Fans one call out to the registration functions of the media layer, in a fixed order from
 * textures, materials and mesh renderers to ads.
 */
#include "engine/media_types.h"

#include "engine/audio/audio_source.h"
#include "engine/fx/particle_system.h"
#include "engine/platform/ads.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"

namespace engine {

void RegisterMediaTypes() {
    RegisterTextureTypes();
    RegisterMaterialTypes();
    RegisterMeshRendererTypes();
    RegisterAudioTypes();
    RegisterFxTypes();
    RegisterAdsService();
}

}  // namespace engine
