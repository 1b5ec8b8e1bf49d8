// Names and descriptions of the result codes that the Direct3D and D3DX layers return, for the
// error texts the game shows and logs.
#include "compat/d3dx9/d3dx9.h"

namespace {

// Turns an HRESULT into constant text. Both public functions hand the code to find(), which
// searches kErrors from the top, and then take either the name or the description from the row it
// returns. A code without a row gives "Unknown" from both. The table is never written, so there is
// no order of calls to keep.
struct ErrorText {
    HRESULT code;
    const char* name;
    const char* description;
};

// The order of rows matters only if two constants share a value, when the upper one wins. A new
// code needs just a new row, since the search takes its bounds from the array. Success codes are
// listed too, so S_FALSE yields its own text rather than "Unknown".
const ErrorText kErrors[] = {
    {S_OK, "S_OK", "Success"},
    {S_FALSE, "S_FALSE", "Success, with a false answer"},
    {E_FAIL, "E_FAIL", "The operation failed"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "Not enough memory"},
    {E_INVALIDARG, "E_INVALIDARG", "An argument is not valid"},
    {E_NOTIMPL, "E_NOTIMPL", "Not implemented"},
    {E_NOINTERFACE, "E_NOINTERFACE", "The interface is not supported"},
    {E_POINTER, "E_POINTER", "A pointer is not valid"},
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT", "The texture format cannot be used here"},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION", "The colour operation is not supported"},
    {D3DERR_UNSUPPORTEDCOLORARG, "D3DERR_UNSUPPORTEDCOLORARG", "The colour argument is not supported"},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION", "The alpha operation is not supported"},
    {D3DERR_UNSUPPORTEDALPHAARG, "D3DERR_UNSUPPORTEDALPHAARG", "The alpha argument is not supported"},
    {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS", "The texture stages ask for too many operations"},
    {D3DERR_CONFLICTINGTEXTUREFILTER, "D3DERR_CONFLICTINGTEXTUREFILTER", "The texture filters conflict"},
    {D3DERR_UNSUPPORTEDFACTORVALUE, "D3DERR_UNSUPPORTEDFACTORVALUE", "The factor value is not supported"},
    {D3DERR_CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE", "The render states conflict"},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER", "The texture filter is not supported"},
    {D3DERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE", "The texture palettes conflict"},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR", "The graphics driver failed"},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND", "The item was not found"},
    {D3DERR_MOREDATA, "D3DERR_MOREDATA", "More data is available than the buffer holds"},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST", "The device is lost"},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET", "The device is lost and can now be reset"},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE", "The device does not offer this"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY", "Not enough video memory"},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE", "The device type is not valid"},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL", "The call is not valid"},
    {D3DERR_DRIVERINVALIDCALL, "D3DERR_DRIVERINVALIDCALL", "The driver refused the call"},
    {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING", "The device was still drawing"},
    {D3DOK_NOAUTOGEN, "D3DOK_NOAUTOGEN", "Success, but no mip levels will be generated"},
    {D3DXERR_CANNOTMODIFYINDEXBUFFER, "D3DXERR_CANNOTMODIFYINDEXBUFFER", "The index buffer cannot be changed"},
    {D3DXERR_INVALIDMESH, "D3DXERR_INVALIDMESH", "The mesh is not valid"},
    {D3DXERR_CANNOTATTRSORT, "D3DXERR_CANNOTATTRSORT", "The mesh cannot be sorted by attribute"},
    {D3DXERR_SKINNINGNOTSUPPORTED, "D3DXERR_SKINNINGNOTSUPPORTED", "Skinning is not supported"},
    {D3DXERR_TOOMANYINFLUENCES, "D3DXERR_TOOMANYINFLUENCES", "Too many bone influences"},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA", "The data is not valid"},
    {D3DXERR_LOADEDMESHASNODATA, "D3DXERR_LOADEDMESHASNODATA", "The loaded mesh holds no data"},
    {D3DXERR_DUPLICATENAMEDFRAGMENT, "D3DXERR_DUPLICATENAMEDFRAGMENT", "A fragment of that name exists already"},
    {D3DXERR_CANNOTREMOVELASTITEM, "D3DXERR_CANNOTREMOVELASTITEM", "The last item cannot be removed"},
};

// Compares whole values instead of testing the sign, so an unlisted success code such as 2 is as
// unknown as an unlisted failure. The pointer leads into kErrors and stays valid for the life of
// the program.
const ErrorText* find(HRESULT hr) {
    for (const ErrorText& e : kErrors)
        if (e.code == hr) return &e;
    // Both callers test for this null before they read a field.
    return nullptr;
}

}  // namespace

// The result is a string literal in either case, so it is never null and the caller must not free
// it.
const char* DXGetErrorDescription9A(HRESULT hr) {
    const ErrorText* e = find(hr);
    return e ? e->description : "Unknown";
}

// Gives the spelling of the constant: D3DERR_DEVICELOST comes back as "D3DERR_DEVICELOST", where
// the function above answers "The device is lost".
const char* DXGetErrorString9A(HRESULT hr) {
    const ErrorText* e = find(hr);
    return e ? e->name : "Unknown";
}
