#pragma once
// The data objects below a .x data object, as loaders walk them.
#include <vector>

#include "dxfile.h"

namespace xfile {

// The child data objects of one object in file order, each held until the
// list goes. References to objects elsewhere are resolved or passed over.
class ChildData {
 public:
  enum class References { Resolve, Skip };
  ChildData(IDirectXFileData* parent, References references);
  ~ChildData();
  ChildData(const ChildData&) = delete;
  ChildData& operator=(const ChildData&) = delete;

  std::vector<IDirectXFileData*>::const_iterator begin() const { return objects_.begin(); }
  std::vector<IDirectXFileData*>::const_iterator end() const { return objects_.end(); }

 private:
  std::vector<IDirectXFileData*> objects_;
};

}  // namespace xfile
