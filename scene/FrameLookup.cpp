#include "scene/FrameLookup.h"

namespace {

// An entry of each map: its node and its share of the buckets.
constexpr uint64_t kEntryBytes = 2 * (48 + 16);

}  // namespace

FrameLookup::FrameLookup(ModelFrame* root) { places_.emplace(root, Place{nullptr, 0, 0}); }

FrameLookup FrameLookup::OfTree(ModelFrame* root) {
  FrameLookup lookup(root);
  if (root && root->Name) lookup.first_.emplace(root->Name, root);
  if (root) lookup.RecordTree(root->FirstChild);
  return lookup;
}

void FrameLookup::RecordTree(ModelFrame* first) {
  // Depth first, in order: the first frame met of a name is the one kept.
  for (ModelFrame* frame = first; frame; frame = frame->Sibling) {
    if (frame->Name) first_.emplace(frame->Name, frame);
    RecordTree(frame->FirstChild);
  }
}

bool FrameLookup::Added(ModelFrame* frame, ModelFrame* parent, BuildBudget* budget) {
  auto at = places_.find(parent);
  if (at == places_.end()) return true;  // not in this tree
  if (budget && !budget->Take(kEntryBytes)) return false;
  places_.emplace(frame, Place{parent, ++added_, at->second.Depth + 1});
  if (!frame->Name) return true;
  auto [kept, first] = first_.emplace(frame->Name, frame);
  if (!first && Precedes(frame, kept->second)) kept->second = frame;
  return true;
}

ModelFrame* FrameLookup::Find(const char* name) const {
  if (!name) return nullptr;
  ++steps_;
  auto found = first_.find(name);
  return found == first_.end() ? nullptr : found->second;
}

bool FrameLookup::Precedes(ModelFrame* a, ModelFrame* b) {
  const Place* pa = &places_.at(a);
  const Place* pb = &places_.at(b);
  // An ancestor comes before its subtree.
  ModelFrame* x = a;
  ModelFrame* y = b;
  while (pa->Depth > pb->Depth) {
    ++steps_;
    x = pa->Parent;
    pa = &places_.at(x);
  }
  while (pb->Depth > pa->Depth) {
    ++steps_;
    y = pb->Parent;
    pb = &places_.at(y);
  }
  if (x == y) return x == a;
  while (pa->Parent != pb->Parent) {
    ++steps_;
    x = pa->Parent;
    y = pb->Parent;
    pa = &places_.at(x);
    pb = &places_.at(y);
  }
  // Siblings: the first child first, then the others newest first (each
  // new child goes directly after the first).
  const ModelFrame* parent = pa->Parent;
  if (parent->FirstChild == x) return true;
  if (parent->FirstChild == y) return false;
  return pa->Added > pb->Added;
}
