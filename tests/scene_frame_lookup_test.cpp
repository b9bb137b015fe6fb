// Frames found by name while a model loads: what the full search from the
// root finds, without a walk of the tree for each name.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scene/AnimatedModel.h"
#include "scene/FrameLookup.h"

namespace {

ModelFrame* NewFrame(const std::string& name) {
  auto* frame = new ModelFrame;
  if (!name.empty()) {
    frame->Name = new char[name.size() + 1];
    std::memcpy(frame->Name, name.c_str(), name.size() + 1);
  }
  return frame;
}

// Random trees grown the way the loader grows them (AddChild puts a new
// child after the first), names shared by many frames or by none: after
// every frame, each name finds the frame the full search finds, and so
// does a lookup made of the finished tree.
TEST(FrameLookup, FindsWhatTheFullSearchFinds) {
  std::mt19937 random(3);
  const std::vector<std::string> names = {"a", "b", "c", "d", "e", "missing"};
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    ModelFrame root;
    FrameLookup lookup(&root);
    std::vector<ModelFrame*> frames{&root};
    for (int i = 0; i < 150; ++i) {
      ModelFrame* parent = frames[random() % frames.size()];
      ModelFrame* frame = NewFrame(random() % 4 ? names[random() % 5] : "");
      parent->AddChild(frame);
      ASSERT_TRUE(lookup.Added(frame, parent, nullptr));
      frames.push_back(frame);
      for (const std::string& name : names) ASSERT_EQ(root.FindFrame(name.c_str()), lookup.Find(name.c_str())) << name;
    }
    FrameLookup finished = FrameLookup::OfTree(&root);
    for (const std::string& name : names) EXPECT_EQ(root.FindFrame(name.c_str()), finished.Find(name.c_str())) << name;
    EXPECT_EQ(nullptr, lookup.Find(nullptr));
  }
}

// Thousands of frames, side by side and one inside the other, many of one
// name, each looked up as soon as it is added (as an animation names the
// frame it drives): each is placed against the first of its name by its
// depth, and found, without a walk of its siblings or of the tree.
TEST(FrameLookup, ManyFramesAndLookupsCostLittleEach) {
  constexpr int kFrames = 20000;
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "one inside the other" : "side by side");
    ModelFrame root;
    FrameLookup lookup(&root);
    ModelFrame* parent = &root;
    for (int i = 0; i < kFrames; ++i) {
      const std::string name = i % 2 ? "f" + std::to_string(i) : "twin" + std::to_string(i % 100);
      ModelFrame* frame = NewFrame(name);
      parent->AddChild(frame);
      ASSERT_TRUE(lookup.Added(frame, parent, nullptr));
      ModelFrame* found = lookup.Find(name.c_str());
      if (i % 2) {
        ASSERT_EQ(frame, found) << i;
      }
      if (i % 1000 == 0) {
        ASSERT_EQ(root.FindFrame(name.c_str()), found) << i;
      }
      if (nested && i % 100 == 99) parent = frame;
    }
    EXPECT_LE(lookup.Steps(), uint64_t(kFrames) * (nested ? 2 * kFrames / 100 + 8 : 8));
  }
}

// A frame of one name under each of many siblings, the oldest first (the
// first child aside, the last of them in the tree's order): each is placed
// against the first of its name through the order the siblings were added
// in, not by walking the siblings before them.
TEST(FrameLookup, TwinsUnderManySiblingsArePlacedWithoutAWalk) {
  constexpr int kSiblings = 10000;
  ModelFrame root;
  FrameLookup lookup(&root);
  std::vector<ModelFrame*> siblings;
  for (int i = 0; i < kSiblings; ++i) {
    siblings.push_back(NewFrame("s" + std::to_string(i)));
    root.AddChild(siblings.back());
    ASSERT_TRUE(lookup.Added(siblings.back(), &root, nullptr));
  }
  const uint64_t before = lookup.Steps();
  for (size_t i = 1; i < siblings.size(); ++i) {
    ModelFrame* sibling = siblings[i];
    ModelFrame* twin = NewFrame("twin");
    sibling->AddChild(twin);
    ASSERT_TRUE(lookup.Added(twin, sibling, nullptr));
  }
  EXPECT_EQ(root.FindFrame("twin"), lookup.Find("twin"));
  EXPECT_LE(lookup.Steps() - before, uint64_t(kSiblings) * 8);
}

}  // namespace
