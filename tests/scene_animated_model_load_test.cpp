// Loading .x models into frame trees: tree order, names, keys, animation
// errors, materials, skins, bounding spheres and the real-world files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "scene/AnimatedModel.h"
#include "scene/TextureCache.h"
#include "tests/d3dx_test_device.h"

namespace {

// Writes .x text into a temporary folder and loads it.
class ModelLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pelmora_model_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder_ = pattern;
  }
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
    rmdir(folder_.c_str());
  }
  std::string Write(const std::string& text) {
    std::string path = folder_ + "/model" + std::to_string(files_.size()) + ".x";
    std::ofstream(path, std::ios::binary) << text;
    files_.push_back(path);
    return path;
  }
  // A model whose file is the given text.
  AnimatedModel* Model(const std::string& text) {
    model_.reset(new AnimatedModel("unused.x", &device_));
    model_->FilePath = Write(text);
    return model_.get();
  }

  d3dxtest::TestDevice device_;
  std::unique_ptr<AnimatedModel> model_;
  std::string folder_;
  std::vector<std::string> files_;
};


TEST_F(ModelLoad, RealWorldFilesLoadWithoutCrashing) {
  struct Case {
    const char* file;
    const char* frame;  // a frame the file holds, or null
  } cases[] = {
      {"Testwuson.X", "Wuson"},
      {"BCN_Epileptic.X", "Torso"},
      {"anim_test.x", "joint2"},
      {"malformed_skinweights_oob.x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    AnimatedModel model("unused.x", &device_);
    model.FilePath = std::string(PELMORA_TESTDATA) + "/xfile/" + c.file;
    HRESULT hr = model.Load();
    if (c.frame) {
      EXPECT_EQ(S_OK, hr);
      ASSERT_NE(nullptr, model.Roots);
      EXPECT_NE(nullptr, model.Roots->FindFrame(c.frame));
      // Posing and the sphere run over what was loaded.
      model.AdvanceTime(0.5f);
      EXPECT_TRUE(std::isfinite(model.Roots->Radius));
    }
  }
}

}  // namespace
