// Reading scenes, prefabs and data assets from JSON content files; the format is
// documented in docs/scene-format.md. A bad file (syntax, unknown type, unknown field,
// wrong type, dangling reference) loads nothing and logs one error that names the file,
// the object and the field. Nothing here throws.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fwd.h"

namespace engine {

[[nodiscard]] std::string SceneFilePath(std::string_view sceneName);
[[nodiscard]] bool SceneFileExists(std::string_view sceneName);
/// Builds a scene from a registered builder or its content file (objects not yet awake).
bool BuildSceneContent(std::string_view name, Scene& scene);
/// Fills `scene` from a scene file; false (with one error logged) when the file is bad.
bool LoadSceneFile(const std::string& file, Scene& scene);
/// Reads a scene file into template object trees, waking nothing (content checks look at
/// a scene without running it); empty, with `error` set, when the file is bad.
std::vector<std::unique_ptr<GameObject>> LoadSceneTemplates(const std::string& file, std::string& error);
/// Reads a prefab file into a template object tree; nullptr (logged) when bad.
std::unique_ptr<GameObject> LoadPrefabFile(const std::string& file);
/// Reads a data asset file ({"type": ..., "fields": {...}}); nullptr (logged) when bad.
std::unique_ptr<Asset> LoadDataAssetFile(const std::string& file);

/// Validates a scene, prefab or data asset file without keeping anything; the error is
/// returned instead of logged. Empty when the file is good.
[[nodiscard]] std::string CheckContentFile(const std::string& file);

}  // namespace engine
