// Looking up templates and objects in a parsed .x file, and the memory its
// objects live in.
#include "XFileDocument.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win32/IgnoreCase.h"

namespace xfile {

namespace {

// A heap block's own cost beside the bytes asked for.
constexpr uint64_t kHeapBlockBytes = 16;
// A node of a std::map of strings, and a shared_ptr's control block.
constexpr uint64_t kMapNodeBytes = 96;

// A capacity above 15 counts as a heap block holding capacity plus the NUL. A shorter string adds
// nothing beyond the object that holds it.
uint64_t StringBytes(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 + kHeapBlockBytes : 0; }

// Byte order of the GUID's memory: an arbitrary but total order, shared by the sort in IndexIds
// and the search in FindById so the two agree.
bool GuidLess(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }

}  // namespace

// Approximates the cost of one stored Template: its object, three node-sized overheads and two
// copies of the name, then each member's strings and dimension vector.
uint64_t TemplateBytes(const Template& t) {
  uint64_t bytes = sizeof(Template) + 3 * kMapNodeBytes + 2 * StringBytes(t.Name) +
                   t.Members.capacity() * sizeof(TemplateMember) + kHeapBlockBytes;
  for (const TemplateMember& m : t.Members) {
    bytes += StringBytes(m.TypeName) + StringBytes(m.Name);
    if (!m.Dims.empty()) bytes += m.Dims.capacity() * sizeof(ArrayDim) + kHeapBlockBytes;
    for (const ArrayDim& d : m.Dims) bytes += StringBytes(d.MemberName);
  }
  return bytes;
}

void TemplateSet::Add(const Template& t) {
  auto made = std::make_shared<const Template>(t);
  auto [at, added] = byName_.emplace(t.Name, made);
  if (!added) {
    replaced_.push_back(std::move(at->second));
    at->second = std::move(made);
  }
  // Among names that fold alike, the smallest is kept: adding "mesh" after "Mesh" leaves "Mesh",
  // since 'M' sorts before 'm'.
  auto [it, folded] = byFoldedName_.emplace(win32::LowerAscii(t.Name), t.Name);
  if (!folded && t.Name < it->second) it->second = t.Name;
}

const Template* TemplateSet::FindExact(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

// Walks every template in name order, so the first match by name wins when two templates share an
// id.
const Template* TemplateSet::FindById(const GUID& id) const {
  for (const auto& [key, value] : byName_)
    if (value->Id == id) return value.get();
  return nullptr;
}

const Template* TemplateSet::Find(const std::string& name) const {
  if (const Template* exact = FindExact(name)) return exact;
  // Some exporters write template names in another letter case
  // ("TextureFileName").
  auto folded = byFoldedName_.find(win32::LowerAscii(name));
  // The folded map gives a stored spelling, which is then found exactly.
  return folded == byFoldedName_.end() ? nullptr : FindExact(folded->second);
}

// Gives back exactly what Allocate took per block: its size plus the heap block's cost.
Arena::~Arena() {
  uint64_t held = 0;
  for (auto& [block, size] : blocks_) {
    std::free(block);
    held += size + kHeapBlockBytes;
  }
  if (budget_) budget_->Give(held);
}

void* Arena::Allocate(size_t bytes, size_t align) {
  // Bytes to the next multiple of align, which must be a power of two. With at_ ending in 0x13 and
  // align 8, -0x13 & 7 is 5, so out lands on 0x18. An empty arena has left_ 0, which forces a new
  // block.
  size_t pad = size_t(-reinterpret_cast<uintptr_t>(at_)) & (align - 1);
  if (bytes + pad > left_) {
    // A large object gets a block of its own; the block being filled stays.
    const bool own = bytes > kBlockBytes / 4;
    const size_t size = own ? bytes : kBlockBytes;
    if (budget_ && !budget_->Take(size + kHeapBlockBytes)) return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(size));
    // The budget is given back so its count matches the blocks actually held.
    if (!block) {
      if (budget_) budget_->Give(size + kHeapBlockBytes);
      return nullptr;
    }
    blocks_.emplace_back(block, size);
    // A block of its own is handed out whole and leaves at_ and left_ on the block being filled.
    if (own) return block;
    at_ = block;
    left_ = size;
    pad = 0;
  }
  uint8_t* out = at_ + pad;
  at_ += pad + bytes;
  left_ -= pad + bytes;
  return out;
}

const char* Arena::Copy(std::string_view text) {
  auto* out = static_cast<char*>(Allocate(text.size() + 1, 1));
  if (!out) return nullptr;
  // An empty view may carry a null data pointer, which memcpy must not receive.
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

const uint8_t* Arena::Copy(const uint8_t* bytes, size_t size) {
  auto* out = static_cast<uint8_t*>(Allocate(size, alignof(std::max_align_t)));
  if (out && size) std::memcpy(out, bytes, size);
  return out;
}

namespace {

// Every data object below and after `first`, depth first in file order.
template <typename Visit>
void ForEachData(const DataNode* first, Visit& visit) {
  // A reference has no template and no children, so it is neither visited nor descended into.
  for (const DataNode* n = first; n; n = n->Next) {
    if (n->IsReference()) continue;
    visit(n);
    ForEachData(n->FirstChild, visit);
  }
}

}  // namespace

// Counts first, so that the budget is charged for the exact size before the vector is reserved.
// The second walk fills it without regrowth.
bool Document::IndexNames() {
  size_t count = 0;
  auto counting = [&](const DataNode* n) { count += !n->Name.empty(); };
  ForEachData(FirstTopLevel, counting);
  if (!Held.Take(count * sizeof(names_[0]) + kHeapBlockBytes)) return false;
  names_.reserve(count);
  auto add = [&](const DataNode* n) {
    if (!n->Name.empty()) names_.emplace_back(n->Name, n);
  };
  ForEachData(FirstTopLevel, add);
  // A stable sort keeps equal names in depth-first file order, so lower_bound finds the first
  // object of that name.
  std::stable_sort(names_.begin(), names_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

// Same two walks as IndexNames, keyed by id instead.
bool Document::IndexIds() {
  size_t count = 0;
  auto counting = [&](const DataNode* n) { count += n->HasId; };
  ForEachData(FirstTopLevel, counting);
  if (!Held.Take(count * sizeof(ids_[0]) + kHeapBlockBytes)) return false;
  ids_.reserve(count);
  auto add = [&](const DataNode* n) {
    if (n->HasId) ids_.emplace_back(n->Id, n);
  };
  ForEachData(FirstTopLevel, add);
  std::stable_sort(ids_.begin(), ids_.end(), [](const auto& a, const auto& b) { return GuidLess(a.first, b.first); });
  return true;
}

const DataNode* Document::FindByName(std::string_view name) const {
  // The comparator counts each entry compared into steps_. The search then takes log2 of the entry
  // count steps, so a lookup among 1024 names compares about 10 entries.
  auto it = std::lower_bound(names_.begin(), names_.end(), name, [this](const auto& entry, std::string_view wanted) {
    ++steps_;
    return entry.first < wanted;
  });
  // lower_bound gives the first entry not less than the name, so equality must still be checked.
  return it != names_.end() && it->first == name ? it->second : nullptr;
}

const DataNode* Document::FindById(const GUID& id) const {
  auto it = std::lower_bound(ids_.begin(), ids_.end(), id, [this](const auto& entry, const GUID& wanted) {
    ++steps_;
    return GuidLess(entry.first, wanted);
  });
  return it != ids_.end() && it->first == id ? it->second : nullptr;
}

}  // namespace xfile
