// The status object's services: detail messages naming the flagged
// cartridges for each message and mask bit, a wrong format in a resource
// library, ink-status addresses (levels, fewer inks, header on and off, not
// configured, a model name that looks like a format), the EMF test of spooled
// jobs (also of a job whose answer grows between the spooler's two calls) and
// the copies of the buffer and the trouble-shooting record.
#include "PrinterStatus.h"
#include "DriverSuite.h"
#include "InkNameInfo.h"
#include "MonitorChecks.h"
#include "MonitorGlobals.h"
#include "ResourceIds.h"
#include "SpoolerGrowth.h"
#include "StatusInfo.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The detail message of the test program's own string table (a broken format).
const int kBadFormatMessage = IDS_DETAIL_INK_END;

// Section name under which WriteModel stores the model's switches; SetUp also makes it the model
// id.
const wchar_t kModel[] = L"SVCMODEL";
// Type texts of slots 0 to 3 in slot order. Names puts slot i's text after its label string
// IDS_CARTRIDGE_DETAIL_CY + i.
const wchar_t* const kTypeTexts[4] = {L"T0712/Cyan/Large", L"T0713", L"T0714/Yellow", L"T0711/Black"};

// A missing id leaves the buffer as initialised, so the result is an empty string.
std::wstring LoadText(HMODULE module, UINT id)
{
    wchar_t text[512] = L"";
    LoadStringW(module, id, text, 512);
    return text;
}

// The format with its one "%s" replaced.
std::wstring Filled(const std::wstring& format, const std::wstring& names)
{
    // Only the first "%s" is replaced, and a format without one comes back unchanged. For example,
    // "Ink %s end" filled with "C\r\n" gives "Ink C\r\n end".
    const size_t at = format.find(L"%s");
    return at == std::wstring::npos ? format : format.substr(0, at) + names + format.substr(at + 2);
}

// Slots 0 to 3 hold ink codes 3, 4, 5 and 1, the codes each slot must carry to be named; the
// mismatched-code test shows this. Only the two masks vary between cases.
StatusBuffer CartridgeBuffer(DWORD inkMask, DWORD warningMask)
{
    StatusBuffer buffer;
    InitStatusBuffer(buffer);
    const WORD inkCodes[4] = {3, 4, 5, 1};
    for (int i = 0; i < 4; ++i)
        buffer.wCartridgeInkCode[i] = inkCodes[i];
    buffer.bCartridgeCount = 4;
    buffer.dwInkConditionMask = inkMask;
    buffer.dwWarningMask = warningMask;
    return buffer;
}

struct PrinterStatusServicesTestTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"StatusServices"; }
};

class PrinterStatusServicesTest : public CDriverSuite<PrinterStatusServicesTestTag>
{
protected:
    // The English library is loaded as a data file, so its strings can be read without running its
    // code. The model file goes in the temporary folder.
    static void SetUpTestSuite()
    {
        CDriverSuite::SetUpTestSuite();
        s_english = LoadLibraryExW((CDriverFixture::ProgramDir() + L"\\IKWRES_ENU.DLL").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE);
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        s_modelFile = std::wstring(folder) + L"PrinterStatusServicesTest.ini";
    }
    static void TearDownTestSuite()
    {
        // The library is freed and the model file removed only after the base suite has torn down.
        CDriverSuite::TearDownTestSuite();
        FreeLibrary(s_english);
        DeleteFileW(s_modelFile.c_str());
    }
    void SetUp() override
    {
        // Stops the test when the suite could not provide a printer, and reports the fixture's
        // error.
        ASSERT_FALSE(s_printer.empty()) << s_fixture->Error();
        ASSERT_NE(nullptr, s_english);
        // Both the resource module and the default string module point at the English library, so
        // messages load the same strings that LoadText reads for the expected values.
        g_hResourceModule = s_english;
        SetDefaultStringModule(s_english);
        g_BaseInfo.PrinterName = s_printer.c_str();
        g_BaseInfo.ModelID = kModel;
        g_BaseInfo.DatFileName = s_modelFile.c_str();
        // Each test starts with both switches on and the model name SM-1, which Header expects.
        WriteModel(L"1", L"1", L"SM-1");
    }
    void TearDown() override
    {
        // Resets every global that SetUp changed and restores any replaced system call, so a
        // replaced GetJobW cannot reach the next test.
        g_hResourceModule = nullptr;
        SetDefaultStringModule(nullptr);
        g_BaseInfo.PrinterName = L"";
        g_BaseInfo.ModelID = L"";
        g_BaseInfo.DatFileName = L"";
        RestoreSystemCalls();
    }

    // The model's switches of the address and its name for the header (null:
    // missing).
    static void WriteModel(LPCWSTR statusUrl, LPCWSTR headerUrl, LPCWSTR modelName)
    {
        // The file is removed first. A null value makes WritePrivateProfileStringW delete its key,
        // so that key ends up missing instead of keeping an older value.
        DeleteFileW(s_modelFile.c_str());
        const LPCWSTR file = s_modelFile.c_str();
        ASSERT_TRUE(WritePrivateProfileStringW(kModel, L"EnableStatUrl", statusUrl, file));
        ASSERT_TRUE(WritePrivateProfileStringW(kModel, L"EnableStUrlHdr", headerUrl, file));
        ASSERT_TRUE(WritePrivateProfileStringW(kModel, L"IOURLMDL", modelName, file));
    }

    // The names of the slots in the bits of slots, as the messages list them.
    static std::wstring Names(unsigned slots)
    {
        // Builds the expected list for a bit set of slots. For example, 0x5 gives slot 0's label
        // and text, then slot 2's, each ending in CR LF.
        std::wstring names;
        for (int i = 0; i < 4; ++i)
            if (slots & (1u << i))
                names += LoadText(s_english, IDS_CARTRIDGE_DETAIL_CY + i) + kTypeTexts[i] + L"\r\n";
        return names;
    }

    static std::wstring Header()
    {
        // A nation id of -1 is written as 0.
        const int nation = GetNationID();
        return L"?model=" + std::wstring(L"SM-1") + L"&nation=" + std::to_wstring(nation == -1 ? 0 : nation);
    }

    static HMODULE s_english;
    static std::wstring s_modelFile;
};

HMODULE PrinterStatusServicesTest::s_english = nullptr;
std::wstring PrinterStatusServicesTest::s_modelFile;

struct DetailCase
{
    const char* name;
    int message;
    DWORD inkMask;
    DWORD warningMask;
    unsigned slots; // the cartridges named
};

TEST_F(PrinterStatusServicesTest, DetailMessagesNameTheCartridgesTheirMaskBitsFlag)
{
    // Each case sets one mask, and slots is the bit set of cartridges the message must name. Which
    // bits count depends on the message. For example, 0x8888 makes the ink-end message name all
    // four slots, but 0x888 makes it name none. Warning bits 0x22 belong only to the second
    // low-ink message.
    const DetailCase cases[] = {
        {"3024: the fourth state bit of every ink names all", IDS_DETAIL_INK_END, 0x8888, 0, 0xF},
        {"3024: an empty ink", IDS_DETAIL_INK_END, 0x10, 0, 0x2},
        {"3024: the first three state bits", IDS_DETAIL_INK_END, 0x1 | 0x20 | 0x400, 0, 0x7},
        {"3024: the fourth bit of some inks only", IDS_DETAIL_INK_END, 0x888, 0, 0},
        {"3024: bits past the fourth ink", IDS_DETAIL_INK_END, 0x70000, 0, 0},
        {"3026: bits 1 to 3", IDS_DETAIL_INK_SETUP, 0x1 | 0x200 | 0x8000, 0, 0xC},
        {"3026: all four fourth bits", IDS_DETAIL_INK_SETUP, 0x8888, 0, 0xF},
        {"3029: ink not reported", IDS_DETAIL_INK_MISSING, 0x4, 0, 0x1},
        {"3032: all four and one more bit", IDS_DETAIL_INK_UNKNOWN, 0x888A, 0, 0xF},
        {"3047: black", IDS_DETAIL_INK_CHECK, 0x2000, 0, 0x8},
        {"3051: first warning bits", IDS_DETAIL_INK_LOW, 0, 0x1001, 0x9},
        {"3051: second warning bits are not its own", IDS_DETAIL_INK_LOW, 0, 0x22, 0},
        {"3052: second warning bits", IDS_DETAIL_INK_LOW_SECOND, 0, 0x22, 0x3},
        {"3052: first warning bits are not its own", IDS_DETAIL_INK_LOW_SECOND, 0, 0x11, 0},
        {"3052: the ink mask is not its own", IDS_DETAIL_INK_LOW_SECOND, 0xFFFF, 0, 0},
    };
    for (const DetailCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWideString out(L"untouched");
        // The returned length must equal the filled text's length in characters, without the
        // terminator.
        const int length = CPrinterStatus::GetDetailMessage(c.message, CartridgeBuffer(c.inkMask, c.warningMask), out);
        const std::wstring expected = Filled(LoadText(s_english, c.message), Names(c.slots));
        EXPECT_EQ(expected, static_cast<LPCWSTR>(out));
        EXPECT_EQ(static_cast<int>(expected.size()), length);
    }
}

TEST_F(PrinterStatusServicesTest, ASlotWhoseInkCodeIsNotItsOwnIsNotNamed)
{
    StatusBuffer buffer = CartridgeBuffer(0x8888, 0);
    buffer.wCartridgeInkCode[1] = 1; // black's code in magenta's slot
    CWideString out;
    CPrinterStatus::GetDetailMessage(IDS_DETAIL_INK_END, buffer, out);
    // Names(0xD) lists slots 0, 2 and 3: slot 1 drops out even though its mask bit is set.
    EXPECT_EQ(Filled(LoadText(s_english, IDS_DETAIL_INK_END), Names(0xD)), static_cast<LPCWSTR>(out));
}

TEST_F(PrinterStatusServicesTest, OtherMessagesAreTheStringAsItIsAndAMissingOneIsEmpty)
{
    CWideString out(L"untouched");
    // A message that names no cartridges comes back as loaded, even with every mask bit set, and
    // the return value is its length.
    EXPECT_EQ(static_cast<int>(LoadText(s_english, IDS_DETAIL_PAPER_JAM).size()),
              CPrinterStatus::GetDetailMessage(IDS_DETAIL_PAPER_JAM, CartridgeBuffer(0xFFFF, 0xFFFF), out));
    EXPECT_EQ(LoadText(s_english, IDS_DETAIL_PAPER_JAM), static_cast<LPCWSTR>(out));
    out = L"untouched";
    // An id with no string clears the output and returns 0.
    EXPECT_EQ(0, CPrinterStatus::GetDetailMessage(3006, CartridgeBuffer(0, 0), out));
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(out));
    // The test program has no such string: the cartridge message is missing too.
    SetDefaultStringModule(GetModuleHandleW(nullptr));
    out = L"untouched";
    EXPECT_EQ(0, CPrinterStatus::GetDetailMessage(IDS_DETAIL_INK_MISSING, CartridgeBuffer(0x8888, 0), out));
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(out));
}

TEST_F(PrinterStatusServicesTest, AWrongFormatInTheResourceLibraryFillsOnlyItsFirstText)
{
    // The test program's own string is "Bad %d %s %s %n%%".
    SetDefaultStringModule(GetModuleHandleW(nullptr));
    CWideString out;
    CPrinterStatus::GetDetailMessage(kBadFormatMessage, CartridgeBuffer(0x1, 0), out);
    // Only the first "%s" takes the names. The later "%s", "%n" and "%d" stay as text, and "%%"
    // becomes a single "%".
    EXPECT_EQ(L"Bad %d " + Names(0x1) + L" %s %n%", static_cast<LPCWSTR>(out));
}

TEST_F(PrinterStatusServicesTest, TheStatusObjectsMessageNamesTheCartridgesOfItsReply)
{
    // "@BDC ST2": status 0, error 5, four inks of which cyan is empty.
    const char fields[] = "\x01\x01\x00\x02\x01\x05\x0F\x0D\x03\x03\x01\x00\x04\x02\x32\x05\x03\x32\x01\x00\x32";
    std::string reply = "@BDC ST2\r\n";
    // After the header line comes the field count as one byte, then a zero byte, then the fields.
    // Subtracting 1 from sizeof leaves out the literal's terminator.
    reply += static_cast<char>(sizeof(fields) - 1);
    reply += '\0';
    reply.append(fields, sizeof(fields) - 1);
    CStatusInfo info;
    info.Initialize(nullptr);
    std::unique_ptr<CPrinterStatus> status(info.CreateStatusObject(
        0x10000005, reinterpret_cast<const BYTE*>(reply.data()), static_cast<int>(reply.size()), 0, FALSE, 0));
    ASSERT_NE(nullptr, status);
    ASSERT_EQ(2, status->GetRealStatusNo());
    CWideString out;
    EXPECT_LT(0, status->GetDetailMessage(out));
    EXPECT_EQ(Filled(LoadText(s_english, IDS_DETAIL_INK_END), Names(0x1)), static_cast<LPCWSTR>(out));

    StatusBuffer copy;
    ASSERT_EQ(1, status->GetStatusBuffer(&copy));
    const StatusBuffer codes = CartridgeBuffer(0, 0);
    // Only the ink codes are compared: the decoded reply must give the same 3, 4, 5, 1 that
    // CartridgeBuffer sets.
    EXPECT_EQ(0, memcmp(copy.wCartridgeInkCode, codes.wCartridgeInkCode, 4 * sizeof(WORD)));
    TroubleDialogInfo trouble;
    // Any value other than 0 shows that GetTroubleDialogInfo clears the record even when it
    // reports no trouble-shooting.
    trouble.dwType = 99;
    EXPECT_EQ(0u, status->GetTroubleDialogInfo(&trouble)) << "no model data file: no trouble-shooting";
    EXPECT_EQ(0u, trouble.dwType);
    EXPECT_EQ(0u, status->GetTroubleDialogInfo(nullptr));

    // A status without reply has no buffer: its message names nobody.
    std::unique_ptr<CPrinterStatus> forced(info.CreateStatusObject(0x10000005, nullptr, 0, 2, FALSE, 0));
    ASSERT_NE(nullptr, forced);
    // The 0xAB fill shows that a status without a buffer leaves the caller's copy untouched.
    memset(&copy, 0xAB, sizeof(copy));
    EXPECT_EQ(0, forced->GetStatusBuffer(&copy));
    EXPECT_EQ(0xAB, copy.bStatusCode);
    forced->GetDetailMessage(out);
    // Without a buffer the format is still filled, with an empty list of names.
    EXPECT_EQ(Filled(LoadText(s_english, IDS_DETAIL_INK_END), L""), static_cast<LPCWSTR>(out));
}

struct UrlCase
{
    const char* name;
    int levels[4];
    int count;
    const wchar_t* texts[4];
};

TEST_F(PrinterStatusServicesTest, InkStatusAddressesWriteStatesAndMissingInksAsNA)
{
    // Levels are written as bk, cy, mg, ye, always as four inks plus two NA extras. A value whose
    // low byte is 252 to 255 becomes NA; any other value is written whole. So 0x1FC (low byte
    // 0xFC) gives NA, 0x100 gives 256, and inks at or past count give NA.
    const UrlCase cases[] = {
        {"levels", {0, 50, 254, 100}, 4, {L"0", L"50", L"NA", L"100"}},
        {"every state byte", {252, 253, 254, 255}, 4, {L"NA", L"NA", L"NA", L"NA"}},
        {"the low byte decides", {0x1FC, 0x100, 101, 251}, 4, {L"NA", L"256", L"101", L"251"}},
        {"two inks", {10, 20, 30, 40}, 2, {L"10", L"20", L"NA", L"NA"}},
        {"no inks", {10, 20, 30, 40}, 0, {L"NA", L"NA", L"NA", L"NA"}},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring expected = std::wstring(L"&inks=4&bk=") + c.texts[0] + L"&cy=" + c.texts[1] + L"&mg=" +
                                      c.texts[2] + L"&ye=" + c.texts[3] + L"&x1=NA&x2=NA";
        EXPECT_EQ(expected, static_cast<LPCWSTR>(CPrinterStatus::GetInkStatusURL(c.levels, c.count, FALSE)));
        // With the header flag, Header's model and nation text comes before the same ink text.
        EXPECT_EQ(Header() + expected, static_cast<LPCWSTR>(CPrinterStatus::GetInkStatusURL(c.levels, c.count, TRUE)));
    }
}

TEST_F(PrinterStatusServicesTest, InkStatusAddressOfABufferTakesItsFirstFourInks)
{
    StatusBuffer buffer;
    InitStatusBuffer(buffer);
    // Six levels are stored, but only the first four are used, and no more than bInkCount of them.
    // 0xFD falls in the NA range.
    const BYTE levels[6] = {5, 0xFD, 7, 8, 9, 10};
    memcpy(buffer.bInkLevel, levels, sizeof(levels));
    buffer.bInkCount = 2;
    EXPECT_STREQ(L"&inks=4&bk=5&cy=NA&mg=NA&ye=NA&x1=NA&x2=NA",
                 static_cast<LPCWSTR>(CPrinterStatus::GetInkStatusURL(&buffer, FALSE)));
    buffer.bInkCount = 6;
    EXPECT_STREQ(L"&inks=4&bk=5&cy=NA&mg=7&ye=8&x1=NA&x2=NA",
                 static_cast<LPCWSTR>(CPrinterStatus::GetInkStatusURL(&buffer, FALSE)));
    // A null buffer gives an empty address even when the header is asked for.
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(CPrinterStatus::GetInkStatusURL(nullptr, TRUE)));
}

TEST_F(PrinterStatusServicesTest, InkStatusAddressNeedsTheModelsSwitchAndTheHeaderItsOwn)
{
    const int levels[4] = {1, 2, 3, 4};
    const std::wstring plain = L"&inks=4&bk=1&cy=2&mg=3&ye=4&x1=NA&x2=NA";

    // A status switch of 0, or none at all, turns the whole address off, whatever the header flag
    // says.
    WriteModel(L"0", L"1", L"SM-1");
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(CPrinterStatus::GetInkStatusURL(levels, 4, TRUE)));
    WriteModel(nullptr, L"1", L"SM-1");
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(CPrinterStatus::GetInkStatusURL(levels, 4, FALSE)));

    // With the header switch off, the header is left out even when the caller asks for it.
    WriteModel(L"1", L"0", L"SM-1");
    EXPECT_EQ(plain, static_cast<LPCWSTR>(CPrinterStatus::GetInkStatusURL(levels, 4, TRUE)));

    // A model without an address name still has the header, with an empty name.
    WriteModel(L"1", L"1", nullptr);
    const int nation = GetNationID();
    EXPECT_EQ(L"?model=&nation=" + std::to_wstring(nation == -1 ? 0 : nation) + plain,
              static_cast<LPCWSTR>(CPrinterStatus::GetInkStatusURL(levels, 4, TRUE)));

    // No address strings in the default module (the test program's): not configured.
    WriteModel(L"1", L"1", L"SM-1");
    SetDefaultStringModule(GetModuleHandleW(nullptr));
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(CPrinterStatus::GetInkStatusURL(levels, 4, TRUE)));
}

TEST_F(PrinterStatusServicesTest, TheModelsAddressNameIsNeverReadAsAFormat)
{
    const int levels[4] = {1, 2, 3, 4};
    // A name made of format specifiers must come back verbatim in the header.
    WriteModel(L"1", L"1", L"SM%s%d%n-%%");
    const int nation = GetNationID();
    EXPECT_EQ(L"?model=SM%s%d%n-%%&nation=" + std::to_wstring(nation == -1 ? 0 : nation) +
                  L"&inks=4&bk=1&cy=2&mg=3&ye=4&x1=NA&x2=NA",
              static_cast<LPCWSTR>(CPrinterStatus::GetInkStatusURL(levels, 4, TRUE)));
}

// Spooler jobs of the test: id → data type.
struct FakeJob
{
    DWORD id;
    const wchar_t* dataType;
};
// Jobs 5 to 8 cover an EMF type, RAW, a lower-case type and no type at all. Any other id, such as
// 9, is unknown.
const FakeJob kJobs[] = {{5, L"NT EMF 1.008"}, {6, L"RAW"}, {7, L"emf"}, {8, nullptr}};
CSpoolerGrowth g_jobGrowth;

// Only level 1 of a known job is answered. The size is the structure plus the type text with its
// terminator, or the structure alone when there is no type. A missing or short block gets
// ERROR_INSUFFICIENT_BUFFER. An unknown job or another level gets ERROR_INVALID_PARAMETER with a
// size of 0.
BOOL FakeJobAnswer(DWORD jobId, DWORD level, LPBYTE job, DWORD size, LPDWORD needed)
{
    for (const FakeJob& fake : kJobs) {
        if (fake.id != jobId || level != 1)
            continue;
        const size_t textBytes = fake.dataType ? (wcslen(fake.dataType) + 1) * sizeof(wchar_t) : 0;
        *needed = static_cast<DWORD>(sizeof(JOB_INFO_1W) + textBytes);
        if (!job || size < *needed) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        memset(job, 0, *needed);
        JOB_INFO_1W* info = reinterpret_cast<JOB_INFO_1W*>(job);
        info->JobId = jobId;
        if (fake.dataType) {
            info->pDatatype = reinterpret_cast<LPWSTR>(job + sizeof(JOB_INFO_1W));
            memcpy(info->pDatatype, fake.dataType, textBytes);
        }
        return TRUE;
    }
    *needed = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL WINAPI FakeGetJob(HANDLE, DWORD jobId, DWORD level, LPBYTE job, DWORD size, LPDWORD needed)
{
    // Every answer passes through g_jobGrowth, so the growth a case arms applies to the job
    // answers.
    return g_jobGrowth.Answer(job, size, needed, [jobId, level](LPBYTE block, DWORD bytes, LPDWORD own) {
        return FakeJobAnswer(jobId, level, block, bytes, own);
    });
}

TEST_F(PrinterStatusServicesTest, EmfSpoolOnlyForAJobWhoseDataTypeHoldsEMF)
{
    // Replaces the spooler's GetJobW for this test only; TearDown restores it.
    SystemCalls().pfnGetJobW = FakeGetJob;
    // The cases show that the EMF test is case-sensitive ("emf" fails). They also show that the
    // port name serves as the printer when the printer name is null or empty.
    const struct
    {
        const char* name;
        DWORD job;
        LPCWSTR printer;
        LPCWSTR port;
        BOOL emf;
        DWORD growth = 0; // bytes the job's answer grows by between the two calls
    } cases[] = {
        {"EMF job", 5, s_printer.c_str(), L"FILE:", TRUE},
        {"RAW job", 6, s_printer.c_str(), L"FILE:", FALSE},
        {"lower-case emf", 7, s_printer.c_str(), L"FILE:", FALSE},
        {"no data type", 8, s_printer.c_str(), L"FILE:", FALSE},
        {"no such job", 9, s_printer.c_str(), L"FILE:", FALSE},
        {"by the port name when there is no printer name", 5, nullptr, s_printer.c_str(), TRUE},
        {"by the port name when the printer name is empty", 5, L"", s_printer.c_str(), TRUE},
        {"a printer that cannot be opened", 5, L"PrinterStatusServicesTest Nobody", L"FILE:", FALSE},
        {"no names", 5, nullptr, nullptr, FALSE},
        {"EMF job whose answer grows between the two calls", 5, s_printer.c_str(), L"FILE:", TRUE, 64},
        {"RAW job whose answer grows between the two calls", 6, s_printer.c_str(), L"FILE:", FALSE, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Arming with 0 turns growth off, so Grown must be false there. Cases armed with 64 must
        // have grown, whatever the job's type.
        g_jobGrowth.Arm(c.growth);
        EXPECT_EQ(c.emf, CPrinterStatus::IsEMFSpool(c.job, c.printer, c.port));
        EXPECT_EQ(c.growth != 0, g_jobGrowth.Grown());
    }
}

} // namespace
