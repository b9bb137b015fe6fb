/*
 * Declares a COM-style interface for reading .x files, with the result codes, load flags and GUIDs
 * that go with it. DirectXFileCreate hands out an IDirectXFile, which takes template blocks
 * through RegisterTemplates and opens a source as an IDirectXFileEnumObject. The enumerator yields
 * top-level IDirectXFileData objects by order, id or name. Each data object gives out its children
 * through GetNextObject as IDirectXFileObject pointers, and the three interfaces derived from that
 * base (data, reference, binary) share GetName and GetId. Failures come back as HRESULTs in one
 * facility, built by the macro below.
 */
#pragma once
// DirectX File: the reader of .x files (text, binary and MSZIP-compressed),
// with template registration, enumeration of data objects, child objects
// and references. Only reading is supported; the save interfaces answer
// E_NOTIMPL.
#include <windows.h>

// The format of a save object's output, as passed to CreateSaveObject.
typedef DWORD DXFILEFORMAT;
#define DXFILEFORMAT_BINARY 0
#define DXFILEFORMAT_TEXT 1
#define DXFILEFORMAT_COMPRESSED 2

// Bit values, so at most one source bit is meant to be set; DXFILELOAD_FROMFILE is 0, so options
// with none of the other bits set mean a file.
typedef DWORD DXFILELOADOPTIONS;
#define DXFILELOAD_FROMFILE 0x00L
#define DXFILELOAD_FROMRESOURCE 0x01L
#define DXFILELOAD_FROMMEMORY 0x02L
#define DXFILELOAD_FROMSTREAM 0x04L
#define DXFILELOAD_FROMURL 0x08L

// dSize is a DWORD, so one memory source holds at most 2^32 - 1 bytes.
typedef struct _DXFILELOADMEMORY {
  LPVOID lpMemory;
  DWORD dSize;
} DXFILELOADMEMORY, *LPDXFILELOADMEMORY;

// The only success code here; every DXFILEERR_ value has the severity bit set, so FAILED() holds
// for each of them.
#define DXFILE_OK 0
// Severity 1 (failure), facility 0x876, with the code in the low 16 bits; for example, code 850
// (0x352) gives 0x88760352, which is DXFILEERR_BADOBJECT.
#define PELMORA_DXFILEERR(code) MAKE_HRESULT(1, 0x876, code)
#define DXFILEERR_BADOBJECT PELMORA_DXFILEERR(850)
#define DXFILEERR_BADVALUE PELMORA_DXFILEERR(851)
#define DXFILEERR_BADTYPE PELMORA_DXFILEERR(852)
#define DXFILEERR_BADSTREAMHANDLE PELMORA_DXFILEERR(853)
#define DXFILEERR_BADALLOC PELMORA_DXFILEERR(854)
#define DXFILEERR_NOTFOUND PELMORA_DXFILEERR(855)
#define DXFILEERR_NOTDONEYET PELMORA_DXFILEERR(856)
#define DXFILEERR_FILENOTFOUND PELMORA_DXFILEERR(857)
#define DXFILEERR_RESOURCENOTFOUND PELMORA_DXFILEERR(858)
#define DXFILEERR_URLNOTFOUND PELMORA_DXFILEERR(859)
#define DXFILEERR_BADRESOURCE PELMORA_DXFILEERR(860)
#define DXFILEERR_BADFILETYPE PELMORA_DXFILEERR(861)
#define DXFILEERR_BADFILEVERSION PELMORA_DXFILEERR(862)
#define DXFILEERR_BADFILEFLOATSIZE PELMORA_DXFILEERR(863)
#define DXFILEERR_BADFILECOMPRESSIONTYPE PELMORA_DXFILEERR(864)
#define DXFILEERR_BADFILE PELMORA_DXFILEERR(865)
#define DXFILEERR_PARSEERROR PELMORA_DXFILEERR(866)
#define DXFILEERR_NOTEMPLATE PELMORA_DXFILEERR(867)
#define DXFILEERR_BADARRAYSIZE PELMORA_DXFILEERR(868)
#define DXFILEERR_BADDATAREFERENCE PELMORA_DXFILEERR(869)
#define DXFILEERR_INTERNALERROR PELMORA_DXFILEERR(870)
#define DXFILEERR_NOMOREOBJECTS PELMORA_DXFILEERR(871)
#define DXFILEERR_BADINTRINSICS PELMORA_DXFILEERR(872)
#define DXFILEERR_NOMORESTREAMHANDLES PELMORA_DXFILEERR(873)
#define DXFILEERR_NOMOREDATA PELMORA_DXFILEERR(874)
#define DXFILEERR_BADCACHEFILE PELMORA_DXFILEERR(875)
#define DXFILEERR_NOINTERNET PELMORA_DXFILEERR(876)

// Interface ids (our own values: nothing stored depends on them).
DEFINE_GUID(IID_IDirectXFile, 0x50e1b0a1, 0x3c2d, 0x4f10, 0x9a, 0x01, 0x70, 0x65, 0x6c, 0x6d, 0x6f, 0x01);
// The seven interface ids differ only in their last byte, 0x01 through 0x07, in the order of the
// interfaces.
DEFINE_GUID(IID_IDirectXFileEnumObject, 0x50e1b0a1, 0x3c2d, 0x4f10, 0x9a, 0x01, 0x70, 0x65, 0x6c, 0x6d, 0x6f, 0x02);
DEFINE_GUID(IID_IDirectXFileSaveObject, 0x50e1b0a1, 0x3c2d, 0x4f10, 0x9a, 0x01, 0x70, 0x65, 0x6c, 0x6d, 0x6f, 0x03);
DEFINE_GUID(IID_IDirectXFileObject, 0x50e1b0a1, 0x3c2d, 0x4f10, 0x9a, 0x01, 0x70, 0x65, 0x6c, 0x6d, 0x6f, 0x04);
DEFINE_GUID(IID_IDirectXFileData, 0x50e1b0a1, 0x3c2d, 0x4f10, 0x9a, 0x01, 0x70, 0x65, 0x6c, 0x6d, 0x6f, 0x05);
DEFINE_GUID(IID_IDirectXFileDataReference, 0x50e1b0a1, 0x3c2d, 0x4f10, 0x9a, 0x01, 0x70, 0x65, 0x6c, 0x6d, 0x6f, 0x06);
DEFINE_GUID(IID_IDirectXFileBinary, 0x50e1b0a1, 0x3c2d, 0x4f10, 0x9a, 0x01, 0x70, 0x65, 0x6c, 0x6d, 0x6f, 0x07);

// Template ids, as the .x format documents them (files name them).
DEFINE_GUID(TID_DXFILEHeader, 0x3d82ab43, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
// Files refer to templates by these GUIDs, so each value must match the documented one bit for
// bit.
DEFINE_GUID(TID_D3DRMVector, 0x3d82ab5e, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DEFINE_GUID(TID_D3DRMCoords2d, 0xf6f23f44, 0x7686, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMMatrix4x4, 0xf6f23f45, 0x7686, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMColorRGBA, 0x35ff44e0, 0x6c7c, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMColorRGB, 0xd3e16e81, 0x7835, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMIndexedColor, 0x1630b820, 0x7842, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMBoolean, 0x4885ae61, 0x78e8, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMBoolean2d, 0x4885ae63, 0x78e8, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMMaterialWrap, 0x4885ae60, 0x78e8, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMTextureFilename, 0xa42790e1, 0x7810, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMMaterial, 0x3d82ab4d, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DEFINE_GUID(TID_D3DRMMeshFace, 0x3d82ab5f, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DEFINE_GUID(TID_D3DRMMeshFaceWraps, 0x4885ae62, 0x78e8, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMMeshTextureCoords, 0xf6f23f40, 0x7686, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMMeshMaterialList, 0xf6f23f42, 0x7686, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMMeshNormals, 0xf6f23f43, 0x7686, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMMeshVertexColors, 0x1630b821, 0x7842, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMMesh, 0x3d82ab44, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DEFINE_GUID(TID_D3DRMFrameTransformMatrix, 0xf6f23f41, 0x7686, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMFrame, 0x3d82ab46, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DEFINE_GUID(TID_D3DRMFloatKeys, 0x10dd46a9, 0x775b, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMTimedFloatKeys, 0xf406b180, 0x7b3b, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMAnimationKey, 0x10dd46a8, 0x775b, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMAnimationOptions, 0xe2bf56c0, 0x840f, 0x11cf, 0x8f, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xa3);
DEFINE_GUID(TID_D3DRMAnimation, 0x3d82ab4f, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
DEFINE_GUID(TID_D3DRMAnimationSet, 0x3d82ab50, 0x62da, 0x11cf, 0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33);
// These four use the DXFILEOBJ_ prefix; the TID_ aliases below let callers use either spelling for
// the same GUID object.
DEFINE_GUID(DXFILEOBJ_XSkinMeshHeader, 0x3cf169ce, 0xff7c, 0x44ab, 0x93, 0xc0, 0xf7, 0x8f, 0x62, 0xd1, 0x72, 0xe2);
DEFINE_GUID(DXFILEOBJ_VertexDuplicationIndices, 0xb8d65549, 0xd7c9, 0x4995, 0x89, 0xcf, 0x53, 0xa9, 0xa8, 0xb0, 0x31, 0xe3);
DEFINE_GUID(DXFILEOBJ_SkinWeights, 0x6f0d123b, 0xbad2, 0x4167, 0xa0, 0xd0, 0x80, 0x22, 0x4f, 0x25, 0xfa, 0xbb);
DEFINE_GUID(DXFILEOBJ_AnimTicksPerSecond, 0x9e415a43, 0x7ba6, 0x4a73, 0x87, 0x43, 0xb7, 0x3d, 0x47, 0xe8, 0x84, 0x76);
#define TID_D3DRMXSkinMeshHeader DXFILEOBJ_XSkinMeshHeader
#define TID_D3DRMSkinWeights DXFILEOBJ_SkinWeights
#define TID_D3DRMVertexDuplicationIndices DXFILEOBJ_VertexDuplicationIndices

// The standard templates as a text template block, for RegisterTemplates.
extern const char D3DRM_XTEMPLATES[];
// The array is declared with no bound, so sizeof cannot give its length; pass this count as the
// size argument of RegisterTemplates.
extern const DWORD D3DRM_XTEMPLATE_BYTES;

// Forward declarations, because the interfaces take and return pointers to one another before each
// is defined.
struct IDirectXFile;
struct IDirectXFileEnumObject;
struct IDirectXFileSaveObject;
struct IDirectXFileObject;
struct IDirectXFileData;
struct IDirectXFileDataReference;
struct IDirectXFileBinary;
typedef IDirectXFile* LPDIRECTXFILE;
typedef IDirectXFileEnumObject* LPDIRECTXFILEENUMOBJECT;
typedef IDirectXFileSaveObject* LPDIRECTXFILESAVEOBJECT;
typedef IDirectXFileObject* LPDIRECTXFILEOBJECT;
typedef IDirectXFileData* LPDIRECTXFILEDATA;
typedef IDirectXFileDataReference* LPDIRECTXFILEDATAREFERENCE;
typedef IDirectXFileBinary* LPDIRECTXFILEBINARY;

// The root object; templates must be registered before a file that uses them can be parsed into
// typed data.
struct IDirectXFile : IUnknown {
  // source: a file name, or a DXFILELOADMEMORY* with DXFILELOAD_FROMMEMORY.
  virtual HRESULT CreateEnumObject(LPVOID source, DXFILELOADOPTIONS options, LPDIRECTXFILEENUMOBJECT* enumObject) = 0;
  // Listed for completeness; see the header's note on the save interfaces.
  virtual HRESULT CreateSaveObject(LPCSTR fileName, DXFILEFORMAT format, LPDIRECTXFILESAVEOBJECT* saveObject) = 0;
  // A template block: an .x file holding template declarations.
  virtual HRESULT RegisterTemplates(LPVOID data, DWORD size) = 0;
};

// One enumerator per opened source; it walks the source's top-level data objects.
struct IDirectXFileEnumObject : IUnknown {
  // Returns the next top-level object in file order, advancing the enumerator.
  virtual HRESULT GetNextDataObject(LPDIRECTXFILEDATA* data) = 0;
  // Looks up a top-level object by the GUID written in the file, not by its template type.
  virtual HRESULT GetDataObjectById(REFGUID id, LPDIRECTXFILEDATA* data) = 0;
  virtual HRESULT GetDataObjectByName(LPCSTR name, LPDIRECTXFILEDATA* data) = 0;
};

// Has only the IUnknown methods: nothing is declared for saving.
struct IDirectXFileSaveObject : IUnknown {};

// The common base of data objects, references and binary objects, so a child from GetNextObject
// can be queried for whichever of the three it is.
struct IDirectXFileObject : IUnknown {
  // name null: *size gets the length with its terminator, 0 when unnamed.
  virtual HRESULT GetName(LPSTR name, LPDWORD size) = 0;
  // The GUID given to the object in the file, not the GUID of its template.
  virtual HRESULT GetId(LPGUID id) = 0;
};

struct IDirectXFileData : IDirectXFileObject {
  // member null: the whole object's data in its template's layout.
  virtual HRESULT GetData(LPCSTR member, DWORD* size, void** data) = 0;
  // The template GUID that gives the layout GetData uses when member is null.
  virtual HRESULT GetType(const GUID** type) = 0;
  // Advances through the object's children one call at a time; each child may be a data object, a
  // reference or a binary object.
  virtual HRESULT GetNextObject(LPDIRECTXFILEOBJECT* child) = 0;
  // These three Add methods build objects for saving.
  virtual HRESULT AddDataObject(LPDIRECTXFILEDATA data) = 0;
  virtual HRESULT AddDataReference(LPCSTR name, const GUID* id) = 0;
  virtual HRESULT AddBinaryObject(LPCSTR name, const GUID* id, LPCSTR mimeType, LPVOID data, DWORD size) = 0;
};

struct IDirectXFileDataReference : IDirectXFileObject {
  // Looks up the data object that the reference names.
  virtual HRESULT Resolve(LPDIRECTXFILEDATA* data) = 0;
};

struct IDirectXFileBinary : IDirectXFileObject {
  // Call GetSize first to size a buffer for Read; read receives the count of bytes copied.
  virtual HRESULT GetSize(DWORD* size) = 0;
  virtual HRESULT GetMimeType(LPCSTR* mimeType) = 0;
  virtual HRESULT Read(LPVOID data, DWORD size, LPDWORD read) = 0;
};

// The entry point: every other interface is reached from the object it returns.
HRESULT WINAPI DirectXFileCreate(LPDIRECTXFILE* file);
