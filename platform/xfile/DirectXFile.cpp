// The DirectX File objects over a parsed document. Every object holds the
// document alive, so data pointers stay valid while any object is held.
#include <cstring>
#include <string>
#include <windows.h>

#include "XFileDocument.h"
#include "platform/win32/LastError.h"
#include "platform/win32/RefCounted.h"
#include "platform/win32/WholeFile.h"

namespace xfile {
namespace {

using win32::AnswerQuery;
using win32::RefCounted;

// Follows the size-query convention: a null buffer only reports the size needed, NUL included, and
// a short buffer fails with BADVALUE but still reports it. For "Frame1" the size needed is 7, so a
// *size of 6 gives BADVALUE with *size set to 7. An empty name reports size 0 and writes nothing,
// even into a given buffer.
HRESULT CopyName(std::string_view name, LPSTR out, LPDWORD size) {
  if (!size) return DXFILEERR_BADVALUE;
  if (name.empty()) {
    *size = 0;
    return DXFILE_OK;
  }
  DWORD needed = DWORD(name.size() + 1);
  if (!out) {
    *size = needed;
    return DXFILE_OK;
  }
  if (*size < needed) {
    *size = needed;
    return DXFILEERR_BADVALUE;
  }
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = '\0';
  *size = needed;
  return DXFILE_OK;
}

// Declared ahead so FileReference::Resolve can create data objects before FileData is defined.
IDirectXFileData* MakeData(std::shared_ptr<const Document> doc, const DataNode* node);

class FileReference final : public RefCounted<IDirectXFileDataReference> {
 public:
  FileReference(std::shared_ptr<const Document> doc, const DataNode* ref) : doc_(std::move(doc)), ref_(ref) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return AnswerQuery<IDirectXFileDataReference>(this, riid, object,
                                                  {&IID_IDirectXFileDataReference, &IID_IDirectXFileObject});
  }
  HRESULT GetName(LPSTR name, LPDWORD size) override { return CopyName(ref_->Name, name, size); }
  // Objects without an id answer DXFILE_OK with a value-initialised GUID rather than failing.
  HRESULT GetId(LPGUID id) override {
    if (!id) return DXFILEERR_BADVALUE;
    *id = ref_->HasId ? ref_->Id : GUID{};
    return DXFILE_OK;
  }
  HRESULT Resolve(LPDIRECTXFILEDATA* data) override {
    if (!data) return DXFILEERR_BADVALUE;
    *data = nullptr;
    const DataNode* target = nullptr;
    // The name is looked up first; the id is tried only when the name is empty or finds nothing. A
    // reference with neither fails with BADDATAREFERENCE.
    if (!ref_->Name.empty()) target = doc_->FindByName(ref_->Name);
    if (!target && ref_->HasId) target = doc_->FindById(ref_->Id);
    if (!target) return DXFILEERR_BADDATAREFERENCE;
    *data = MakeData(doc_, target);
    return DXFILE_OK;
  }

 private:
  std::shared_ptr<const Document> doc_;
  const DataNode* ref_;
};

// A data object plus a cursor over its children: next_ starts at FirstChild and only GetNextObject
// advances it, so one FileData walks its children once.
class FileData final : public RefCounted<IDirectXFileData> {
 public:
  FileData(std::shared_ptr<const Document> doc, const DataNode* node)
      : doc_(std::move(doc)), node_(node), next_(node->FirstChild) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return AnswerQuery<IDirectXFileData>(this, riid, object, {&IID_IDirectXFileData, &IID_IDirectXFileObject});
  }
  HRESULT GetName(LPSTR name, LPDWORD size) override { return CopyName(node_->Name, name, size); }
  HRESULT GetId(LPGUID id) override {
    if (!id) return DXFILEERR_BADVALUE;
    *id = node_->HasId ? node_->Id : GUID{};
    return DXFILE_OK;
  }
  // With no member name the whole data block comes back; with one, the member is found by a linear
  // search of the template's member names and its slice is taken from MemberEnds.
  HRESULT GetData(LPCSTR member, DWORD* size, void** data) override {
    if (!size || !data) return DXFILEERR_BADVALUE;
    size_t offset = 0, length = node_->DataSize;
    if (member) {
      const std::vector<TemplateMember>& members = node_->Tmpl->Members;
      size_t index = 0;
      while (index < members.size() && members[index].Name != member) ++index;
      // A node without MemberEnds cannot be split by member, so any member name fails here.
      if (index == members.size() || !node_->MemberEnds) return DXFILEERR_BADDATAREFERENCE;
      // MemberEnds holds cumulative end offsets: with ends {4, 12, 20}, member 1 starts at 4 with
      // length 8, and member 0 starts at 0 with length 4. A zero-length slice comes back as a null
      // pointer with size 0.
      offset = index ? node_->MemberEnds[index - 1] : 0;
      length = node_->MemberEnds[index] - offset;
    }
    *size = DWORD(length);
    *data = length ? const_cast<uint8_t*>(node_->Data + offset) : nullptr;
    return DXFILE_OK;
  }
  HRESULT GetType(const GUID** type) override {
    if (!type) return DXFILEERR_BADVALUE;
    *type = &node_->Tmpl->Id;
    return DXFILE_OK;
  }
  // Children are handed out in file order, each as a new object the caller releases. References
  // become FileReference objects without being resolved, so the caller decides whether to follow
  // them. Once the list is exhausted every call answers NOMOREOBJECTS.
  HRESULT GetNextObject(LPDIRECTXFILEOBJECT* child) override {
    if (!child) return DXFILEERR_BADVALUE;
    *child = nullptr;
    if (!next_) return DXFILEERR_NOMOREOBJECTS;
    const DataNode* c = next_;
    next_ = next_->Next;
    if (c->IsReference()) *child = new FileReference(doc_, c);
    else *child = MakeData(doc_, c);
    return DXFILE_OK;
  }
  // Building files is not supported by this reader.
  HRESULT AddDataObject(LPDIRECTXFILEDATA) override { return E_NOTIMPL; }
  HRESULT AddDataReference(LPCSTR, const GUID*) override { return E_NOTIMPL; }
  HRESULT AddBinaryObject(LPCSTR, const GUID*, LPCSTR, LPVOID, DWORD) override { return E_NOTIMPL; }

  // Lets BudgetOf reach the load budget of the document behind a data object.
  const std::shared_ptr<const Document>& Doc() const { return doc_; }

 private:
  std::shared_ptr<const Document> doc_;
  const DataNode* node_;
  const DataNode* next_;  // the next child to hand out
};

IDirectXFileData* MakeData(std::shared_ptr<const Document> doc, const DataNode* node) {
  return new FileData(std::move(doc), node);
}

class FileEnum final : public RefCounted<IDirectXFileEnumObject> {
 public:
  explicit FileEnum(std::shared_ptr<const Document> doc) : doc_(std::move(doc)) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return AnswerQuery<IDirectXFileEnumObject>(this, riid, object, {&IID_IDirectXFileEnumObject});
  }
  // The objects read before any error come first; then the error, if the
  // file had one, else NOMOREOBJECTS.
  HRESULT GetNextDataObject(LPDIRECTXFILEDATA* data) override {
    if (!data) return DXFILEERR_BADVALUE;
    *data = nullptr;
    // Each top-level object handed out is a new FileData that the caller releases.
    if (next_) {
      *data = MakeData(doc_, next_);
      next_ = next_->Next;
      return DXFILE_OK;
    }
    return FAILED(doc_->Error) ? doc_->Error : DXFILEERR_NOMOREOBJECTS;
  }
  // Only top-level objects are searched, in file order, and the first match wins; nested objects
  // are never found here or by name.
  HRESULT GetDataObjectById(REFGUID id, LPDIRECTXFILEDATA* data) override {
    if (!data) return DXFILEERR_BADVALUE;
    *data = nullptr;
    for (const DataNode* n = doc_->FirstTopLevel; n; n = n->Next)
      if (n->HasId && n->Id == id) {
        *data = MakeData(doc_, n);
        return DXFILE_OK;
      }
    return DXFILEERR_NOTFOUND;
  }
  HRESULT GetDataObjectByName(LPCSTR name, LPDIRECTXFILEDATA* data) override {
    if (!data || !name) return DXFILEERR_BADVALUE;
    *data = nullptr;
    for (const DataNode* n = doc_->FirstTopLevel; n; n = n->Next)
      if (n->Name == name) {
        *data = MakeData(doc_, n);
        return DXFILE_OK;
      }
    return DXFILEERR_NOTFOUND;
  }

 private:
  std::shared_ptr<const Document> doc_;
  // Initialised from doc_, which works only because doc_ is declared first and so is constructed
  // before next_.
  const DataNode* next_ = doc_->FirstTopLevel;
};

// Why the objects of a file end early, for the player.
std::string ReadingStopped(const Document& doc) {
  // Only a damaged compressed stream omits the offset. For any other error, an ErrorOffset of 512
  // in a compressed file gives "malformed at byte 512 of its unpacked data".
  if (doc.Error == DXFILEERR_BADFILE && doc.Compressed) return "damaged compressed data";
  return "malformed at byte " + std::to_string(doc.ErrorOffset) + (doc.Compressed ? " of its unpacked data" : "");
}

// CreateEnumObject passes templates_ to every parse, and RegisterTemplates replaces it, so
// templates must be registered before the files that need them are opened.
class DirectXFile final : public RefCounted<IDirectXFile> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    return AnswerQuery<IDirectXFile>(this, riid, object, {&IID_IDirectXFile});
  }

  HRESULT CreateEnumObject(LPVOID source, DXFILELOADOPTIONS options, LPDIRECTXFILEENUMOBJECT* enumObject) override {
    if (!enumObject || !source) return DXFILEERR_BADVALUE;
    *enumObject = nullptr;
    std::vector<uint8_t> fileBytes;
    const char* name = nullptr;  // a file's, to name it when it is unusable
    const uint8_t* bytes;
    size_t size;
    // Only the low four bits of options pick the source: FROMFILE takes source as a path,
    // FROMMEMORY as a DXFILELOADMEMORY.
    if ((options & 0xF) == DXFILELOAD_FROMFILE) {
      name = static_cast<const char*>(source);
      if (!win32::ReadWholeFile(name, fileBytes)) {
        ReportUnusableDataFile(name, "cannot open: " + win32::LastErrorReason());
        return DXFILEERR_FILENOTFOUND;
      }
      bytes = fileBytes.data();
      size = fileBytes.size();
    } else if ((options & 0xF) == DXFILELOAD_FROMMEMORY) {
      auto* memory = static_cast<const DXFILELOADMEMORY*>(source);
      // A null pointer is accepted only with a size of zero, which parses as empty input.
      if (!memory->lpMemory && memory->dSize) return DXFILEERR_BADVALUE;
      bytes = static_cast<const uint8_t*>(memory->lpMemory);
      size = memory->dSize;
    } else {
      // Resources, streams and URLs do not exist on this platform.
      return DXFILEERR_BADVALUE;
    }
    // The file's bytes, as read, count against it while they are held.
    auto budget = std::make_shared<LoadBudget>(size, name ? name : "");
    BudgetHold read(budget);
    // Only a buffer read from a file is charged, at its capacity rather than its size; caller
    // memory is not counted.
    if (name) read.Take(fileBytes.capacity());
    auto doc = std::make_shared<Document>(budget);
    // A failed parse means the input was unusable as a whole. A successful parse can still leave
    // doc->Error set for a file that stopped partway, and its earlier objects stay enumerable.
    HRESULT hr = ParseXFile(bytes, size, templates_, *doc);
    if (name && FAILED(hr)) ReportUnusableDataFile(name, "not a DirectX file of a supported format");
    if (FAILED(hr)) return hr;
    // A file past its budget is refused whole (the budget has named it).
    if (doc->Error == DXFILEERR_BADALLOC) return DXFILEERR_BADALLOC;
    // Other mid-file errors are only reported; the enumerator still hands out the objects read
    // before them.
    if (name && FAILED(doc->Error)) ReportUnusableDataFile(name, ReadingStopped(*doc));
    *enumObject = new FileEnum(std::move(doc));
    return DXFILE_OK;
  }

  // Writing is not supported; a given out pointer is cleared so callers never see a stale value.
  HRESULT CreateSaveObject(LPCSTR, DXFILEFORMAT, LPDIRECTXFILESAVEOBJECT* saveObject) override {
    if (saveObject) *saveObject = nullptr;
    return E_NOTIMPL;
  }

  HRESULT RegisterTemplates(LPVOID data, DWORD size) override {
    if (!data) return DXFILEERR_BADVALUE;
    Document doc;
    HRESULT hr = ParseXFile(static_cast<const uint8_t*>(data), size, templates_, doc);
    if (FAILED(hr)) return hr;
    // A template blob that parses but stops with an error registers nothing and leaves templates_
    // unchanged.
    if (FAILED(doc.Error)) return doc.Error;
    templates_ = doc.Templates;
    return DXFILE_OK;
  }

 private:
  TemplateSet templates_;
};

}  // namespace

// Only objects made by this reader carry a budget; for any other IDirectXFileData, or a null
// pointer, dynamic_cast gives null and so does the result.
std::shared_ptr<LoadBudget> BudgetOf(IDirectXFileData* data) {
  auto* ours = dynamic_cast<FileData*>(data);
  return ours ? ours->Doc()->Budget : nullptr;
}

}  // namespace xfile

// Each call gives a new reader with its own template set, so templates registered on one are not
// seen by another.
HRESULT WINAPI DirectXFileCreate(LPDIRECTXFILE* file) {
  if (!file) return DXFILEERR_BADVALUE;
  *file = new xfile::DirectXFile();
  return DXFILE_OK;
}
