// Loading a plug-in library and checking its header and module 0.

#include "tools/hostkit/PluginLibrary.h"
#include "tools/hostkit/Utf8.h"

// Loads a library, calls its exported function for the header and asks that header for module 0.
// The plug-in record is filled only when every step has succeeded.
winampVisHeader* VisHeaderOf(HMODULE library) {
    using GetHeader = winampVisHeader*(__cdecl*)();
    auto getHeader = reinterpret_cast<GetHeader>(
        reinterpret_cast<void*>(GetProcAddress(library, "winampVisGetHeader")));
    return getHeader != nullptr ? getHeader() : nullptr;
}

bool LoadPlugin(const std::wstring& path, LoadedPlugin& plugin, std::string& error) {
    // Cleared first, so a failed load leaves null members.
    plugin = LoadedPlugin();
    HMODULE library = LoadLibraryW(path.c_str());
    if (library == nullptr) {
        error = "cannot load " + Utf8(path) + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // Checked separately because VisHeaderOf returns null both for a missing export and for a null
    // header.
    if (GetProcAddress(library, "winampVisGetHeader") == nullptr) {
        FreeLibrary(library);
        error = Utf8(path) + " has no winampVisGetHeader";
        return false;
    }
    winampVisHeader* header = VisHeaderOf(library);
    winampVisModule* module =
        header != nullptr && header->getModule ? header->getModule(0) : nullptr;
    if (header == nullptr || module == nullptr) {
        FreeLibrary(library);
        error = header == nullptr ? "the plug-in's header is null" : "the plug-in has no module 0";
        return false;
    }
    // On success the library stays loaded, and its handle passes to the caller in plugin.
    module->hDllInstance = library;
    plugin.Library = library;
    plugin.Header = header;
    plugin.Module = module;
    return true;
}
