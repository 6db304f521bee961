// The plug-in's settings file under Wine: where it is looked for and how failures read.

#include "plugin/SettingsFile.h"
#include "tools/hostkit/Utf8.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// Long forms let the tests make and remove folders beyond the ordinary path limit.
std::wstring LongForm(const std::wstring& path) {
    // The prefix also turns off the system's path parsing, so path must be absolute, with
    // backslashes only and no "." or ".." parts.
    return L"\\\\?\\" + path;
}

// A null module means the running test program. DirectoryPart leaves the trailing backslash on, so
// callers append file names directly.
std::wstring ModuleDirectory() {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), buffer.size());
    return DirectoryPart(std::wstring_view(buffer.data(), length));
}

// Creates each folder that is followed by a backslash, from the top down; the search starts at 3
// to skip the drive root. C:\a\b\f.txt makes C:\a, then C:\a\b, and leaves f.txt alone. To create
// the last folder too, path must end in a backslash.
void MakeFolders(const std::wstring& path) {
    for (size_t end = path.find(L'\\', 3); end != std::wstring::npos;
         end = path.find(L'\\', end + 1)) {
        // The result is ignored because folders that already exist report an error here; a folder
        // that is really absent shows when a file is created in it.
        CreateDirectoryW(LongForm(path.substr(0, end)).c_str(), nullptr);
    }
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    MakeFolders(path);
    const HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // ASSERT leaves only this helper, so the calling test carries on after a failure here.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Utf8(path);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

// A file that cannot be opened reads as an empty string, and at most the first 64 kB are returned.
std::string ReadBytes(const std::wstring& path) {
    const HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::string();
    }
    std::string bytes(65536, '\0');
    DWORD count = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr);
    CloseHandle(file);
    bytes.resize(count);
    return bytes;
}

// Works depth first, since RemoveDirectoryW takes only empty folders. A folder that does not exist
// is no error, so SetUp can call this before anything has been made.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(LongForm(folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Following these two entries would recurse into the same folder or climb out to its
            // parent.
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                DeleteFileW(LongForm(path).c_str());
            }
        } while (FindNextFileW(search, &found));
        // The search has to be closed before the folder goes, as an open search handle can keep it
        // from being removed.
        FindClose(search);
    }
    RemoveDirectoryW(LongForm(folder).c_str());
}

// What the probe library reported from inside its host.
struct HostRun {
    // 0 for loaded, 1 for failed, 3 when the library could not create its report; 90 to 92 come
    // from the host itself, before the library was called.
    DWORD ExitCode = 0;
    std::string Outcome;
    std::string Code;
    std::string Message;
    std::string Path;
    std::string Values;
};

const std::string ExampleFile = "0.25 gravity\r\n0.5 size\r\n2 bounce\r\n3 colour\r\n-4 drift\r\n"
                                "0.125 drift rate\r\n1 style\r\n";
// The numbers of ExampleFile as the probe prints them with %.17g. All are exact in binary, so no
// rounding digits appear; a value such as 0.1 would print with a long tail.
const char* const ExampleValues = "0.25 0.5 2 3 -4 0.125 1";
// What the probe puts in the settings before it loads them. This must match the initial values in
// SettingsProbe.cpp.
const char* const UntouchedValues = "11 12 13 14 15 16 17";

// A scratch folder with a host program in one place and the library that reads the settings in
// another, which also holds a decoy settings file of its own.
class SettingsFileInHost : public testing::Test {
  protected:
    void SetUp() override {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::wstring name(test->name(), test->name() + std::strlen(test->name()));
        for (wchar_t& character : name) {
            // Parameterised test names contain a slash, which cannot be part of a folder name.
            character = iswalnum(character) ? character : L'-';
        }
        Root =
            ModuleDirectory() + L"scratch-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
        // Process ids are reused, so an earlier run that was cut short may have left a folder of
        // this name.
        RemoveTree(Root);
        Library = Root + L"\\Library\\" PROBE_LIBRARY;
        MakeFolders(Library);
        ASSERT_TRUE(CopyFileW((ModuleDirectory() + L"" PROBE_LIBRARY).c_str(),
                              LongForm(Library).c_str(), FALSE));
        // The two decoys hold different numbers, so a wrong lookup shows which place was read:
        // nines for Plugins beside the library, eights for the library's own folder.
        WriteBytes(Root + L"\\Library\\Plugins\\glowmote.txt", "9\n9\n9\n9\n9\n9\n9\n");
        WriteBytes(Root + L"\\Library\\glowmote.txt", "8\n8\n8\n8\n8\n8\n8\n");
    }

    void TearDown() override { RemoveTree(Root); }

    // Puts the host program into folder (below the scratch folder) and returns its directory.
    std::wstring PlaceHost(const std::wstring& folder) {
        const std::wstring directory = Root + L"\\" + folder + L"\\";
        MakeFolders(directory);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(CopyFileW((ModuleDirectory() + L"" PROBE_HOST).c_str(),
                              LongForm(directory + L"host.exe").c_str(), FALSE));
        return directory;
    }

    HostRun Run(const std::wstring& hostDirectory) {
        HostRun run;
        const std::wstring host = hostDirectory + L"host.exe";
        const std::wstring result = Root + L"\\result.txt";
        // A test may call Run twice; without this, a second host that wrote nothing would seem to
        // repeat the first one's report.
        DeleteFileW(LongForm(result).c_str());
        // The paths are quoted because folder names may hold spaces. The string is not const
        // because CreateProcessW may write into its command line buffer.
        std::wstring commandLine = L"\"" + host + L"\" \"" + Library + L"\" \"" + result + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(host.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &process)) {
            ADD_FAILURE() << "cannot start the host, error " << GetLastError();
            return run;
        }
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
        GetExitCodeProcess(process.hProcess, &run.ExitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);

        const std::string report = ReadBytes(result);
        std::string* const fields[] = {&run.Outcome, &run.Code, &run.Message, &run.Path,
                                       &run.Values};
        // The report has one field a line, in the order of the array. A missing or short report
        // leaves the remaining fields empty, which then fails the comparisons in the tests.
        size_t start = 0;
        for (std::string* field : fields) {
            const size_t end = report.find('\n', start);
            if (end == std::string::npos) {
                break;
            }
            *field = report.substr(start, end - start);
            start = end + 1;
        }
        return run;
    }

    // Has no trailing backslash, unlike the directories that PlaceHost returns.
    std::wstring Root;
    std::wstring Library;
};

TEST_F(SettingsFileInHost, ReadsFromPluginsBesideTheHostNotBesideTheLibrary) {
    const std::wstring host = PlaceHost(L"Player");
    WriteBytes(host + L"Plugins\\glowmote.txt", ExampleFile);
    const HostRun run = Run(host);
    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_EQ(run.Outcome, "loaded");
    // Drift and DriftRate too are overwritten from the file, whatever they held before.
    EXPECT_EQ(run.Values, ExampleValues);
}

TEST_F(SettingsFileInHost, FolderNamesOutsideTheAnsiCodePageWork) {
    // Mixes accented Latin, Cyrillic, Japanese and the euro sign, so a path squeezed through a
    // code page such as Windows-1252 would lose characters.
    const std::wstring host = PlaceHost(L"Sp\u00e9ler \u0416\u65e5\u672c\u20ac");
    WriteBytes(host + L"Plugins\\glowmote.txt", ExampleFile);
    const HostRun run = Run(host);
    EXPECT_EQ(run.Outcome, "loaded");
    EXPECT_EQ(run.Values, ExampleValues);
}

struct OpenFailureCase {
    const char* Name;
    bool MakePluginsFolder;
    // Text, not a number, because it is compared with a line of the report.
    const char* Code;
    const char* Message;
};

class SettingsOpenFailure : public SettingsFileInHost,
                            public testing::WithParamInterface<OpenFailureCase> {};

TEST_P(SettingsOpenFailure, ReportsCodeMessageAndPathAndStoresNothing) {
    const std::wstring host = PlaceHost(L"Player \u0416");
    if (GetParam().MakePluginsFolder) {
        // The trailing backslash makes MakeFolders create Plugins itself. With the folder there
        // the system reports 2, file not found; without it 3, path not found.
        MakeFolders(host + L"Plugins\\");
    }
    const HostRun run = Run(host);
    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(run.Outcome, "failed");
    EXPECT_EQ(run.Code, GetParam().Code);
    EXPECT_EQ(run.Message, GetParam().Message);
    EXPECT_EQ(run.Path, Utf8(host + L"Plugins\\glowmote.txt"));
    EXPECT_EQ(run.Values, UntouchedValues);
}

INSTANTIATE_TEST_SUITE_P(Missing, SettingsOpenFailure,
                         testing::Values(OpenFailureCase{"File", true, "2", "File not found"},
                                         OpenFailureCase{"PluginsFolder", false, "3",
                                                         "Invalid filename"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SettingsFileInHost, FileHeldOpenForWritingIsNotRead) {
    const std::wstring host = PlaceHost(L"Player");
    const std::wstring path = host + L"Plugins\\glowmote.txt";
    WriteBytes(path, ExampleFile);
    // This handle shares both reading and writing, so the sharing violation, 32, comes from the
    // reader's refusal to share the file with a writer.
    const HANDLE writer =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const HostRun run = Run(host);
    CloseHandle(writer);
    EXPECT_EQ(run.Code, "32");
    EXPECT_EQ(run.Message, "I/O error 32");
    EXPECT_EQ(run.Values, UntouchedValues);

    // Once the writer lets go the same file reads.
    EXPECT_EQ(Run(host).Values, ExampleValues);
}

// A host whose own path still fits the platform's limit while its settings path does not: the
// failure names the whole settings path.
TEST_F(SettingsFileInHost, OverLongPathFailsWithThePlatformsCode) {
    // MAX_PATH is 260, so the directory gets 245 characters. With "host.exe" that makes 253, which
    // fits; with "Plugins\glowmote.txt" it makes 265, which does not.
    constexpr size_t DirectoryLength = MAX_PATH - 15; // room for "host.exe", not for the rest
    std::wstring folder = L"Player";
    while (Root.size() + folder.size() + 2 < DirectoryLength) {
        // A backslash at every multiple of 60 keeps each folder name well below the file system's
        // limit for a single name.
        folder += folder.size() % 60 == 0 ? L'\\' : L'a';
    }
    // The loop may have ended on a backslash, which would double the separator PlaceHost adds;
    // replacing it keeps the length.
    folder.back() = L'a';
    const std::wstring host = PlaceHost(folder);
    // The file really exists, written through its long form, so the failure cannot come from a
    // missing file.
    WriteBytes(host + L"Plugins\\glowmote.txt", ExampleFile);
    const HostRun run = Run(host);
    EXPECT_EQ(run.Outcome, "failed");
    EXPECT_EQ(run.Code, std::to_string(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(run.Path, Utf8(host + L"Plugins\\glowmote.txt"));
    EXPECT_EQ(run.Values, UntouchedValues);
}

// A pipe whose writer goes away part-way makes the platform fail a read in the middle of the file.
DWORD WINAPI ServePipe(void* parameter) {
    // The thread takes over the pipe handle and closes it; the test must not close it as well.
    const HANDLE pipe = static_cast<HANDLE>(parameter);
    ConnectNamedPipe(pipe, nullptr);
    // Two whole lines and a third without its line end, so the break falls inside the third
    // setting.
    const char text[] = "0.5 gravity\n0.25\n0.12";
    DWORD written = 0;
    WriteFile(pipe, text, sizeof text - 1, &written, nullptr);
    // Waits until the reader has taken every byte. Closing earlier could discard unread text, and
    // the two whole lines might never arrive.
    FlushFileBuffers(pipe);
    CloseHandle(pipe);
    return 0;
}

TEST(ReadSettingsFile, ReadFailureKeepsTheLinesReadBeforeIt) {
    const std::wstring name =
        L"\\\\.\\pipe\\glowmote-settings-" + std::to_wstring(GetCurrentProcessId());
    // Created before the thread starts and before the settings are read, so the name already
    // exists when ReadSettingsFile opens it.
    const HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1,
                                         4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const HANDLE server = CreateThread(nullptr, 0, ServePipe, pipe, 0, nullptr);
    ASSERT_NE(server, nullptr);

    Settings settings{11, 12, 13, 14, 15, 16, 17};
    SettingsLoadFailure failure;
    EXPECT_FALSE(ReadSettingsFile(name, settings, failure));
    WaitForSingleObject(server, 10000);
    CloseHandle(server);

    EXPECT_EQ(failure.Code, static_cast<uint32_t>(ERROR_BROKEN_PIPE));
    EXPECT_EQ(failure.Message, L"I/O error " + std::to_wstring(ERROR_BROKEN_PIPE));
    EXPECT_EQ(failure.Path, name);
    EXPECT_EQ(settings.Gravity, 0.5);
    EXPECT_EQ(settings.SizeDecay, 0.25);
    EXPECT_EQ(settings.BounceDivisor, 13); // its line was cut off by the failure
    EXPECT_EQ(settings.SpriteStyle, 17);
}

TEST(DirectoryPart, KeepsEverythingUpToTheLastBackslash) {
    EXPECT_EQ(DirectoryPart(L"C:\\Players\\host.exe"), L"C:\\Players\\");
    EXPECT_EQ(DirectoryPart(L"\\\\server\\share\\host.exe"), L"\\\\server\\share\\");
    // The backslash matters most at a drive root: "C:" alone would mean the current folder on that
    // drive.
    EXPECT_EQ(DirectoryPart(L"C:\\host.exe"), L"C:\\");
    EXPECT_EQ(SettingsPathFor(L"C:\\Players\\host.exe"), L"C:\\Players\\Plugins\\glowmote.txt");
}

} // namespace
