// Asset: an object that lives outside any scene (settings assets, prefabs, clips,
// textures, materials, animator controllers). The resource store owns assets.
#pragma once

#include <string>

#include "engine/core/object.h"

namespace engine {

class TypeInfo;

class Asset : public Object {
public:
    ~Asset() override;
    /// Resource path it was loaded from ("" for one made in memory).
    [[nodiscard]] const std::string& path() const { return _path; }
    [[nodiscard]] const TypeInfo* type() const { return _type; }
    /// Set by whoever creates the asset from a registered type.
    void SetType(const TypeInfo* type) { _type = type; }

private:
    friend class Resources;
    friend class AssetFactory;
    std::string _path;
    const TypeInfo* _type = nullptr;
};

}  // namespace engine
