// Looking up templates and objects in a parsed .x file.
#include "XFileDocument.h"

#include "platform/win32/IgnoreCase.h"

namespace xfile {

void TemplateSet::Add(const Template& t) {
  byName_[t.Name] = std::make_shared<const Template>(t);
  auto [it, added] = byFoldedName_.emplace(win32::LowerAscii(t.Name), t.Name);
  if (!added && t.Name < it->second) it->second = t.Name;
}

const Template* TemplateSet::FindExact(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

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
  return folded == byFoldedName_.end() ? nullptr : FindExact(folded->second);
}

namespace {

void IndexNames(const DataNode& node, std::map<std::string, const DataNode*>& names) {
  if (!node.Name.empty()) names.emplace(node.Name, &node);
  for (const ChildObject& c : node.Children)
    if (c.Data) IndexNames(*c.Data, names);
}

const DataNode* FindNode(const DataNode& node, const GUID& id) {
  if (node.HasId && node.Id == id) return &node;
  for (const ChildObject& c : node.Children)
    if (c.Data)
      if (const DataNode* found = FindNode(*c.Data, id)) return found;
  return nullptr;
}

}  // namespace

const DataNode* Document::FindByName(const std::string& name) const {
  // References are resolved once the whole file is read.
  if (!named_) {
    for (const auto& n : TopLevel) IndexNames(*n, names_);
    named_ = true;
  }
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : it->second;
}

const DataNode* Document::FindById(const GUID& id) const {
  for (const auto& n : TopLevel)
    if (const DataNode* found = FindNode(*n, id)) return found;
  return nullptr;
}

}  // namespace xfile
