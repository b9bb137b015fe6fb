/*
 * Add either lists an edge and indexes its key, or removes a repeated one by moving the last edge
 * into its slot.
 */
#include "scene/EdgeOutline.h"

void EdgeOutline::Reserve(size_t edges) {
  edges_.reserve(edges);
  slotOf_.reserve(edges);
}

void EdgeOutline::Add(DWORD first, DWORD second) {
  ++steps_;
  const uint64_t key = KeyOf(first, second);
  auto listed = slotOf_.find(key);
  if (listed == slotOf_.end()) {
    slotOf_.emplace(key, edges_.size());
    edges_.push_back({first, second});
    return;
  }
  // An edge between two offered faces: the last edge takes its slot.
  const size_t slot = listed->second;
  slotOf_.erase(listed);
  if (slot + 1 < edges_.size()) {
    edges_[slot] = edges_.back();
    // The moved edge's index must name its new slot, or cancelling it later would remove the wrong
    // edge.
    slotOf_[KeyOf(edges_[slot].First, edges_[slot].Second)] = slot;
  }
  edges_.pop_back();
}
