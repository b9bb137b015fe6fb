#pragma once
// The parsed form of one .x file: templates and a tree of data objects with
// their data laid out as the templates describe it. Internal to the reader.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dxfile.h"

namespace xfile {

enum class MemberKind { Word, Dword, Float, Double, Char, UChar, String, Template };

struct ArrayDim {
  bool IsConstant = true;
  uint32_t Value = 0;
  std::string MemberName;  // a member read earlier in the same instance
  int MemberIndex = -1;    // that member's place in the template; -1: none such
};

struct TemplateMember {
  MemberKind Kind = MemberKind::Dword;
  std::string TypeName;  // the template name for Kind == Template
  std::string Name;
  std::vector<ArrayDim> Dims;  // empty: not an array
};

struct Template {
  std::string Name;
  GUID Id{};
  std::vector<TemplateMember> Members;
  bool SizedByMembers = false;  // an array's size is another member's value
};

// Templates by name; later registrations replace earlier ones.
class TemplateSet {
 public:
  void Add(const Template& t);
  // By name, exactly or else without regard to letter case.
  const Template* Find(const std::string& name) const;
  const Template* FindExact(const std::string& name) const;
  const Template* FindById(const GUID& id) const;
  size_t Size() const { return byName_.size(); }

 private:
  std::map<std::string, std::shared_ptr<const Template>> byName_;
  // Lower-case name to the first of byName_'s names that folds to it: a
  // lookup in another letter case costs no walk over every template.
  std::map<std::string, std::string> byFoldedName_;
};

struct DataNode;

struct ChildObject {
  std::unique_ptr<DataNode> Data;  // null for a reference
  std::string RefName;
  GUID RefId{};
  bool RefHasId = false;
};

struct MemberSlot {
  std::string Name;
  size_t Offset = 0;
  size_t Size = 0;
};

struct DataNode {
  GUID Type{};
  std::string TemplateName;
  std::string Name;
  GUID Id{};
  bool HasId = false;
  std::vector<uint8_t> Data;
  std::vector<MemberSlot> Members;
  std::vector<ChildObject> Children;
};

// One parsed file. Strings referred to from object data live in Strings.
struct Document {
  TemplateSet Templates;
  std::vector<std::unique_ptr<DataNode>> TopLevel;
  std::deque<std::string> Strings;
  HRESULT Error = DXFILE_OK;  // why reading stopped early, if it did
  // Where it stopped: the byte of the file, or of the unpacked data of a
  // compressed file.
  size_t ErrorOffset = 0;
  bool Compressed = false;

  // The first object of that name or id, depth first in file order.
  const DataNode* FindByName(const std::string& name) const;
  const DataNode* FindById(const GUID& id) const;

 private:
  mutable std::map<std::string, const DataNode*> names_;  // built on first use
  mutable bool named_ = false;
};

// Reads a whole .x file image (with its "xof " header). Templates in
// `known` are available to the file; its own declarations are added to
// the document's set. A failure in the header is returned; a failure later
// in the file leaves the objects read until then and sets doc.Error.
HRESULT ParseXFile(const uint8_t* bytes, size_t size, const TemplateSet& known, Document& doc);

}  // namespace xfile
