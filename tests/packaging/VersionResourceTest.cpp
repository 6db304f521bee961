// The plug-in DLL's version resource, read with the calls behind Windows' file properties.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads the DLL's version block into memory for each test and looks values up in it, without
// running the DLL. The root entry holds the version as binary numbers; the texts sit in a string
// table whose name comes from the first translation. SetUp must fill the block before Query is
// used, and the pointers Query returns lead into that block. Expected versions come from the
// GLOWMOTE_VERSION macros.
std::wstring Widen(const char* ascii) {
    return std::wstring(ascii, ascii + std::strlen(ascii));
}

// Anything beyond ASCII becomes '?', so it shows up as a mismatch instead of being cut down to a
// byte that might match.
std::string Narrow(const std::wstring& text) {
    std::string result;
    for (wchar_t c : text) {
        result += c < 128 ? static_cast<char>(c) : '?';
    }
    return result;
}

class VersionResourceTest : public testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so Query never sees an unfilled
    // block.
    void SetUp() override {
        const std::wstring path = Widen(GLOWMOTE_PLUGIN_DLL);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_NE(size, 0u) << "no version resource in " << GLOWMOTE_PLUGIN_DLL << " (error "
                            << GetLastError() << ")";
        block.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    }

    const void* Query(const std::wstring& subBlock, UINT& length) {
        void* value = nullptr;
        length = 0;
        if (!VerQueryValueW(block.data(), subBlock.c_str(), &value, &length)) {
            return nullptr;
        }
        return value;
    }

    // Looked up through the resource's first translation, as the file properties do.
    std::string StringValue(const wchar_t* name) {
        UINT length = 0;
        const auto* translation =
            static_cast<const WORD*>(Query(L"\\VarFileInfo\\Translation", length));
        // One translation is two WORDs, language and then code page, so anything under 4 bytes
        // cannot be read as a pair.
        if (translation == nullptr || length < 2 * sizeof(WORD)) {
            ADD_FAILURE() << "no translation table";
            return {};
        }
        // Eight hex digits and the terminator: 0x0409 and 0x04B0 become 040904b0. The leading
        // zeros are part of the table's name.
        wchar_t language[9];
        swprintf(language, 9, L"%04x%04x", translation[0], translation[1]);
        const auto* text = static_cast<const wchar_t*>(
            Query(std::wstring(L"\\StringFileInfo\\") + language + L"\\" + name, length));
        if (text == nullptr) {
            ADD_FAILURE() << "no string " << Narrow(name);
            return {};
        }
        return Narrow(text);
    }

    // Owns the bytes behind Query's pointers; resizing it would leave them dangling.
    std::vector<unsigned char> block;
};

TEST_F(VersionResourceTest, FixedInfoCarriesTheProjectVersion) {
    UINT length = 0;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\", length));
    ASSERT_NE(info, nullptr);
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first, so minor stands before major. Version 2.5.1 gives
    // 0x00020005 here and 0x00010000 below, with the patch in the high word.
    const DWORD expectedMS = MAKELONG(GLOWMOTE_VERSION_MINOR, GLOWMOTE_VERSION_MAJOR);
    const DWORD expectedLS = MAKELONG(0, GLOWMOTE_VERSION_PATCH);
    EXPECT_EQ(info->dwFileVersionMS, expectedMS);
    EXPECT_EQ(info->dwFileVersionLS, expectedLS);
    EXPECT_EQ(info->dwProductVersionMS, expectedMS);
    EXPECT_EQ(info->dwProductVersionLS, expectedLS);
    EXPECT_EQ(info->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionResourceTest, StringsNameTheProductAndItsVersion) {
    struct Expected {
        const wchar_t* name;
        const char* value;
    };
    const Expected table[] = {
        {L"FileVersion", GLOWMOTE_VERSION},
        {L"ProductVersion", GLOWMOTE_VERSION},
        {L"ProductName", "gLoWmoTE"},
        {L"FileDescription", "gLoWmoTE particle fountain visualization for Winamp"},
        {L"OriginalFilename", "vis_glowmote.dll"},
    };
    for (const Expected& expected : table) {
        // A missing string is recorded as a failure and comes back empty, so the loop still checks
        // the remaining names.
        EXPECT_EQ(StringValue(expected.name), expected.value) << Narrow(expected.name);
    }
}

} // namespace
