#include "qv_commons/gpu_presence.h"

#include <windows.h>
#include <dxgi.h>

namespace qv {

namespace {
// Windows' own rasteriser: listed as an adapter where no real one is usable.
constexpr UINT kMicrosoftVendor = 0x1414;
constexpr UINT kBasicRenderDriver = 0x8c;

using CreateFactory = HRESULT(WINAPI *)(REFIID, void **);
} // namespace

bool hasOpenableRenderNode(const QString &)
{
    return false;
}

bool pcHasGpu()
{
    // Listing adapters loads no driver of theirs. Looked up at run time, so
    // the launcher needs no import library for it.
    HMODULE dxgi = ::LoadLibraryW(L"dxgi.dll");
    if (!dxgi)
        return false;
    bool found = false;
    auto create = reinterpret_cast<CreateFactory>(::GetProcAddress(dxgi, "CreateDXGIFactory1"));
    IDXGIFactory1 *factory = nullptr;
    if (create && SUCCEEDED(create(__uuidof(IDXGIFactory1), reinterpret_cast<void **>(&factory)))) {
        IDXGIAdapter1 *adapter = nullptr;
        for (UINT i = 0; !found && factory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
            DXGI_ADAPTER_DESC1 desc{};
            if (SUCCEEDED(adapter->GetDesc1(&desc)))
                found = !(desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE)
                        && !(desc.VendorId == kMicrosoftVendor && desc.DeviceId == kBasicRenderDriver);
            adapter->Release();
        }
        factory->Release();
    }
    ::FreeLibrary(dxgi);
    return found;
}

} // namespace qv
