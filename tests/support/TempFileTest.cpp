// Temporary hand-over files in the real temporary folder of the test's prefix.
#include "TempFile.h"
#include "DriverFiles.h"
#include "DriverFixture.h"
#include <gtest/gtest.h>
#include <string>

namespace {

std::wstring TempFolder()
{
    WCHAR folder[kPathChars];
    GetTempFolder(folder);
    return folder;
}

// The part after the last backslash; a path without one gives npos + 1, which wraps to 0, so the
// whole path comes back.
std::wstring BareName(const std::wstring& path)
{
    return path.substr(path.find_last_of(L'\\') + 1);
}

// Replaces the file's content with exactly these bytes; true only when the open succeeded and
// every byte went out. It lets a test make files of exact sizes without CTempFile.
bool WriteRaw(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

TEST(TempFileTest, WrittenFileIsANewTemporaryFileReadableAtOnce)
{
    // sizeof counts the terminating zero, so eight bytes are written: seven characters and the
    // zero.
    const char text[] = "/P \"A\"\n";
    CTempFile file;
    DWORD written = 0;
    ASSERT_TRUE(file.Write(text, sizeof(text), &written));
    EXPECT_EQ(sizeof(text), written);
    ASSERT_NE(nullptr, file.GetName());
    const std::wstring name = file.GetName();
    // The name must be the folder followed by the bare name: directly in the temporary folder, not
    // below it.
    EXPECT_EQ(TempFolder() + BareName(name), name);
    // compare returns 0 when the first three characters match; the name is added to the failure
    // message.
    EXPECT_EQ(0, BareName(name).compare(0, 3, L"T_S")) << Narrow(name);
    EXPECT_TRUE(CTempFile::IsOwnTempFile(name.c_str()));

    // The started program opens it sharing reading only while this object
    // still lives: the writer must not hold it open for writing.
    CTempFile reader;
    const BYTE* content = nullptr;
    // A second object reads while the writer still holds its name, as the started program does.
    ASSERT_TRUE(reader.Read(name.c_str(), &content));
    ASSERT_NE(nullptr, content);
    EXPECT_EQ(sizeof(text), reader.GetContentSize());
    EXPECT_EQ(0, memcmp(text, content, sizeof(text)));
    // Two zero bytes follow the content, beyond the size GetContentSize reports.
    EXPECT_EQ(0, content[sizeof(text)]);
    EXPECT_EQ(0, content[sizeof(text) + 1]);

    // Open while read: another reader shares, the delete must wait for Close.
    CTempFile second;
    // A second reader opens the same file while the first holds it; a null content pointer is
    // allowed.
    EXPECT_TRUE(second.Read(name.c_str(), nullptr));
    second.Cleanup();
    // Delete succeeds once the second reader has released the file; a second Delete finds nothing
    // to delete and fails.
    EXPECT_TRUE(reader.Delete());
    EXPECT_FALSE(FileExists(name.c_str()));
    EXPECT_FALSE(reader.Delete());
}

TEST(TempFileTest, EachWriteMakesANewFile)
{
    CTempFile file;
    ASSERT_TRUE(file.Write("a", 1, nullptr));
    const std::wstring first = file.GetName();
    // A second Write makes a new file under a new name; the first stays on disk and is no longer
    // the object's, hence the DeleteFileW at the end.
    ASSERT_TRUE(file.Write("b", 1, nullptr));
    const std::wstring second = file.GetName();
    EXPECT_NE(first, second);
    EXPECT_TRUE(FileExists(first.c_str()));
    EXPECT_TRUE(file.Delete());
    EXPECT_TRUE(DeleteFileW(first.c_str()));
}

TEST(TempFileTest, NothingIsWrittenForNoBytes)
{
    CTempFile file;
    DWORD written = 5;
    // Zero bytes fail before any file is made, and written is reset from 5 to 0.
    EXPECT_FALSE(file.Write("x", 0, &written));
    EXPECT_EQ(0u, written);
    EXPECT_EQ(nullptr, file.GetName());
    EXPECT_FALSE(file.Write(nullptr, 4, &written));
}

TEST(TempFileTest, EmptyFileReadsAsTwoZeroBytes)
{
    CTempFile file;
    // CreateName leaves an empty file under the new name, which a reader can open.
    ASSERT_TRUE(file.CreateName());
    const std::wstring name = file.GetName();
    const BYTE* content = nullptr;
    CTempFile reader;
    ASSERT_TRUE(reader.Read(name.c_str(), &content));
    EXPECT_EQ(0u, reader.GetContentSize());
    // Even an empty file reads as a buffer of two zero bytes.
    EXPECT_EQ(0, content[0]);
    EXPECT_EQ(0, content[1]);
    EXPECT_TRUE(reader.Delete());
}

TEST(TempFileTest, ReadFailuresHoldNothing)
{
    CTempFile file;
    // Preset to a non-null pointer to show that a failed Read clears it.
    const BYTE* content = reinterpret_cast<const BYTE*>("left over");
    EXPECT_FALSE(file.Read((TempFolder() + L"T_S_missing.tmp").c_str(), &content));
    EXPECT_EQ(nullptr, content);
    EXPECT_EQ(nullptr, file.GetName());
    // A failed Read leaves no name and no open handle behind.
    EXPECT_EQ(INVALID_HANDLE_VALUE, file.GetHandle());
    EXPECT_FALSE(file.Read(nullptr, &content));
    EXPECT_FALSE(file.Read(L"", &content));
    // A folder is no file.
    EXPECT_FALSE(file.Read(TempFolder().c_str(), &content));

    // A file larger than any argument file is refused, not allocated.
    CTempFile big;
    // big only names the file; WriteRaw then sets its exact content.
    ASSERT_TRUE(big.CreateName());
    const std::wstring name = big.GetName();
    // One byte over kTempFileMaxBytes is refused; exactly kTempFileMaxBytes is read whole.
    ASSERT_TRUE(WriteRaw(name, std::string(kTempFileMaxBytes + 1, 'x')));
    EXPECT_FALSE(file.Read(name.c_str(), &content));
    EXPECT_EQ(nullptr, content);
    ASSERT_TRUE(WriteRaw(name, std::string(kTempFileMaxBytes, 'x')));
    EXPECT_TRUE(file.Read(name.c_str(), &content));
    EXPECT_EQ(kTempFileMaxBytes, file.GetContentSize());
    // Deletes the file it read, which is the name big made.
    EXPECT_TRUE(file.Delete());
}

TEST(TempFileTest, OwnTempFilesAreKnownByFolderAndName)
{
    const std::wstring temp = TempFolder();
    WCHAR current[kPathChars];
    GetCurrentDirectoryW(kPathChars, current);
    // Dropping the trailing backslash lets find_last_of find the parent's separator: "C:\A\B\"
    // becomes "C:\A\B" and then "C:\A".
    std::wstring tempNoSlash = temp.substr(0, temp.size() - 1);
    const std::wstring parent = tempNoSlash.substr(0, tempNoSlash.find_last_of(L'\\'));
    WCHAR shortTemp[kPathChars] = L"";
    // When GetShortPathNameW fails the buffer stays empty, and that case expects false.
    GetShortPathNameW(temp.c_str(), shortTemp, kPathChars);

    struct Case
    {
        const char* name;
        std::wstring path;
        bool own;
    };
    // One to eight hexadecimal digits after the prefix and the .tmp extension, in any letter case,
    // directly in the temporary folder, count as own; the path is resolved, so ".." and the short
    // folder form still match, while a stream, an added extension or a sub-folder do not.
    const Case cases[] = {
        {"four digits", temp + L"T_S1A2B.tmp", true},
        {"one digit", temp + L"T_S1.tmp", true},
        {"eight digits", temp + L"T_S0123abcD.tmp", true},
        {"other letter case", temp + L"t_s1a2b.TMP", true},
        {"through the parent folder", temp + L"sub\\..\\T_S1A2B.tmp", true},
        {"short form of the folder", std::wstring(shortTemp) + L"T_S1A2B.tmp", shortTemp[0] != L'\0'},
        {"no digits", temp + L"T_S.tmp", false},
        {"nine digits", temp + L"T_S123456789.tmp", false},
        {"not hexadecimal", temp + L"T_SXYZ.tmp", false},
        {"other extension", temp + L"T_S1A2B.tmp.exe", false},
        {"stream of an own file", temp + L"T_S1A2B.tmp:data", false},
        {"other prefix", temp + L"ABC1A2B.tmp", false},
        {"other file", temp + L"settings.ini", false},
        {"sub-folder of the temporary folder", temp + L"sub\\T_S1A2B.tmp", false},
        {"parent folder", parent + L"\\T_S1A2B.tmp", false},
        {"system folder", L"C:\\windows\\T_S1A2B.tmp", false},
        {"bare name, current folder elsewhere", L"T_S1A2B.tmp", std::wstring(current) + L"\\" == temp},
        {"empty", L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.own, CTempFile::IsOwnTempFile(c.path.c_str())) << c.name << ": " << Narrow(c.path);
    // A null path is never an own file.
    EXPECT_FALSE(CTempFile::IsOwnTempFile(nullptr));

    // Folder names compare without regard to case.
    std::wstring upper = temp;
    // Upper-cases the string's own buffer in place, up to its terminating zero.
    CharUpperW(&upper[0]);
    EXPECT_TRUE(CTempFile::IsOwnTempFile((upper + L"T_S1.tmp").c_str())) << Narrow(upper);
}

} // namespace
