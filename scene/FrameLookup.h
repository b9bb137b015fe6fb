#pragma once
// The frames of a model found by name as ModelFrame::FindFrame finds them
// from the root frame: the first of that name in depth-first order,
// children before later siblings. Each name keeps its first frame, so a
// model of many frames and many lookups does not walk its tree for each.
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "scene/AnimatedModel.h"
#include "scene/BuildBudget.h"

class FrameLookup {
 public:
  // A tree being loaded: frames are recorded as they are added.
  explicit FrameLookup(ModelFrame* root);
  // A tree as it stands: every frame below root recorded at once.
  static FrameLookup OfTree(ModelFrame* root);

  // Records a frame its parent has just taken with AddChild. False, with
  // nothing recorded, when the budget (if any) refuses the entry.
  bool Added(ModelFrame* frame, ModelFrame* parent, BuildBudget* budget);

  // Null for a name no frame has.
  ModelFrame* Find(const char* name) const;

  // Places compared and names looked up so far: the lookup's work, for
  // tests.
  uint64_t Steps() const { return steps_; }

 private:
  struct Place {
    ModelFrame* Parent;
    uint64_t Added;  // when its parent took it
    uint32_t Depth;
  };
  // Whether a comes before b in depth-first order.
  bool Precedes(ModelFrame* a, ModelFrame* b);
  void RecordTree(ModelFrame* first);

  std::unordered_map<const ModelFrame*, Place> places_;
  std::unordered_map<std::string_view, ModelFrame*> first_;
  uint64_t added_ = 0;
  mutable uint64_t steps_ = 0;
};
