#pragma once
// The parsed form of one .x file: templates and a tree of data objects with
// their data laid out as the templates describe it. Internal to the reader.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LoadBudget.h"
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

// What a declared template holds in memory, about, for a budget.
uint64_t TemplateBytes(const Template& t);

// Templates by name; later registrations replace earlier ones. A replaced
// template lives on with the set: objects read before point at it.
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
  std::vector<std::shared_ptr<const Template>> replaced_;
};

// Memory for the objects of one document and all they point at, in blocks
// that never move, taken from the document's budget: a small object costs
// its own bytes, not a heap block and a container each.
class Arena {
 public:
  explicit Arena(LoadBudget* budget) : budget_(budget) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // Null when the budget refuses.
  void* Allocate(size_t bytes, size_t align);
  template <typename T>
  T* Make() {
    void* at = Allocate(sizeof(T), alignof(T));
    return at ? new (at) T() : nullptr;
  }
  // A NUL-terminated copy; null when the budget refuses.
  const char* Copy(std::string_view text);
  const uint8_t* Copy(const uint8_t* bytes, size_t size);

 private:
  static constexpr size_t kBlockBytes = 64 * 1024;
  LoadBudget* budget_;
  std::vector<std::pair<uint8_t*, size_t>> blocks_;
  uint8_t* at_ = nullptr;
  size_t left_ = 0;
};

// A data object, or (without a template) a reference among its parent's
// children to an object elsewhere. Made in the document's arena: nothing
// in it owns memory.
struct DataNode {
  const Template* Tmpl = nullptr;  // null for a reference
  // The object's name, or the name a reference names; empty: none.
  std::string_view Name;
  const uint8_t* Data = nullptr;
  uint32_t DataSize = 0;
  // Where each of Tmpl's members ends in Data (null for a template
  // without members).
  const uint32_t* MemberEnds = nullptr;
  DataNode* FirstChild = nullptr;
  DataNode* Next = nullptr;  // the next child of the same parent, or the next top-level object
  GUID Id{};                 // the object's id, or the id a reference names
  bool HasId = false;

  bool IsReference() const { return !Tmpl; }
};

// One parsed file. Everything its objects point at lives in Memory.
struct Document {
  // A null budget takes anything (templates read for the reader itself).
  explicit Document(std::shared_ptr<LoadBudget> budget = nullptr)
      : Budget(std::move(budget)), Memory(Budget.get()), Held(Budget) {}
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  std::shared_ptr<LoadBudget> Budget;
  Arena Memory;
  BudgetHold Held;  // the templates declared and the indexes, counted
  TemplateSet Templates;
  DataNode* FirstTopLevel = nullptr;
  HRESULT Error = DXFILE_OK;  // why reading stopped early, if it did
  // Where it stopped: the byte of the file, or of the unpacked data of a
  // compressed file.
  size_t ErrorOffset = 0;
  bool Compressed = false;
  // Members and array elements read (the parser's units of work).
  uint64_t WorkSpent = 0;

  // Indexes the named objects (or those with ids) once the file is read,
  // for references to resolve; false when the budget refuses them.
  bool IndexNames();
  bool IndexIds();
  // The first object of that name or id, depth first in file order; null
  // when there is none, or no index.
  const DataNode* FindByName(std::string_view name) const;
  const DataNode* FindById(const GUID& id) const;
  // Entries the lookups have compared: their work, for tests.
  uint64_t LookupSteps() const { return steps_; }

 private:
  // Sorted by name (or id), equal ones in file order.
  std::vector<std::pair<std::string_view, const DataNode*>> names_;
  std::vector<std::pair<GUID, const DataNode*>> ids_;
  mutable uint64_t steps_ = 0;
};

// Reads a whole .x file image (with its "xof " header). Templates in
// `known` are available to the file; its own declarations are added to
// the document's set. A failure in the header is returned; a failure later
// in the file leaves the objects read until then and sets doc.Error, which
// is DXFILEERR_BADALLOC when the file needs more than its budget.
HRESULT ParseXFile(const uint8_t* bytes, size_t size, const TemplateSet& known, Document& doc);

}  // namespace xfile
