// A test's own copy of the shipped content in a folder of its own, so the test may change
// it: made before each test, removed after it, with the content root and the scene
// builders as they were.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"

namespace crownrun_test {

class ContentCopyTest : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        _savedRoot = engine::Resources::ContentRoot();
        engine::SceneManager::ClearBuilders();
        _dir = fs::path(testing::TempDir()) /
               (std::string(testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "_" +
                std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        fs::copy(CROWNRUN_CONTENT_DIR, _dir / "content", fs::copy_options::recursive);
    }
    void TearDown() override {
        engine::Resources::SetContentRoot(_savedRoot);
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }
    /// The copy of the content.
    [[nodiscard]] std::string Content() const { return (_dir / "content").string(); }
    /// A file beside it, in the test's folder.
    [[nodiscard]] std::string Path(const std::string& name) const { return (_dir / name).string(); }

private:
    std::string _savedRoot;
    std::filesystem::path _dir;
};

}  // namespace crownrun_test
