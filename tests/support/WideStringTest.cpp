/*
 * Exercises a reference-counted wide string whose object is one pointer to its text, with a
 * 24-byte header of length, capacity and reference count placed just before the first character.
 * The helpers reach that header by stepping back from the text pointer and ask the process heap
 * for the real block size. This lets the tests check exact allocation, sharing counts and
 * terminators as well as the visible text. The cases cover the shared read-only empty value,
 * copy-on-write across threads, buffer access, pieces and trimming, printf-style formatting and
 * its length estimate, resource loading, narrow conversion and a holder base class. The resource
 * fixture resets the default string module and the system-call table after each test, so later
 * tests see the defaults.
 */
#include "SystemCalls.h"
#include "WideString.h"
#include "WideStringTestRes.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

// Passing a string object to a printf-style function must not compile
// (-Werror=conditionally-supported needs a non-trivially-copyable type).
static_assert(!std::is_trivially_copyable<CWideString>::value, "CWideString must not pass through '...'");
// Header relies on this: with nothing else in the object, its value is exactly the text pointer.
static_assert(sizeof(CWideString) == sizeof(void*), "a string is one pointer");
// Header and ExactBytes both assume the text starts this many bytes after the block start, so the
// size must not vary between builds.
static_assert(sizeof(CWideStringData) == 24, "three 64-bit header fields on every build");

namespace {

// Casting the text pointer to a header pointer and subtracting one moves back
// sizeof(CWideStringData) bytes. This also works for the shared empty value, whose header the
// tests read as well.
const CWideStringData& Header(const CWideString& s)
{
    return *(reinterpret_cast<const CWideStringData*>(static_cast<LPCWSTR>(s)) - 1);
}

// Bytes the heap really handed out for the string's block.
SIZE_T BlockBytes(const CWideString& s)
{
    // The header address is the start of the heap block, so HeapSize gets the pointer the heap
    // returned rather than one inside the block.
    return HeapSize(GetProcessHeap(), 0, &Header(s));
}

// Header plus capacity characters plus the terminator. For capacity 3 and 2-byte WCHAR this is 24
// + 4 * 2 = 32 bytes, so any rounding up of the block would fail the comparison.
SIZE_T ExactBytes(LONG64 capacity)
{
    return sizeof(CWideStringData) + static_cast<SIZE_T>(capacity + 1) * sizeof(WCHAR);
}

// The function-local static gives one default-constructed string whose pointer every empty string
// is compared against by address.
LPCWSTR EmptyValue()
{
    static const CWideString empty;
    return empty;
}

// Repeats the digits 0 to 9, so Digits(12) is L"012345678901". The digit resources and the long
// format case are compared against this.
std::wstring Digits(int count)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += static_cast<wchar_t>(L'0' + i % 10);
    return text;
}

// Expects `s` to hold its own block of exactly `text` with the given capacity.
void ExpectBlock(const CWideString& s, const std::wstring& text, LONG64 capacity, const char* name)
{
    // The text, length, capacity, a count of exactly 1, the real heap size and the terminator are
    // all checked. A block that is still shared, or has spare room, fails even when its text is
    // right.
    EXPECT_EQ(text, std::wstring(s)) << name;
    EXPECT_EQ(static_cast<LONG64>(text.size()), Header(s).nLength) << name;
    EXPECT_EQ(capacity, Header(s).nCapacity) << name;
    EXPECT_EQ(1, Header(s).nRefs) << name;
    EXPECT_EQ(ExactBytes(capacity), BlockBytes(s)) << name;
    EXPECT_EQ(L'\0', static_cast<LPCWSTR>(s)[text.size()]) << name;
}

// Each way of ending up empty must return the very same pointer, not merely an empty text, so no
// empty result holds a block of its own.
TEST(WideStringEmpty, EveryEmptyStringPointsAtTheSharedEmptyValue)
{
    struct Case
    {
        const char* name;
        std::function<CWideString()> make;
    };
    const Case cases[] = {
        {"default", [] { return CWideString(); }},
        {"null wide text", [] { return CWideString(static_cast<LPCWSTR>(nullptr)); }},
        {"empty wide text", [] { return CWideString(L""); }},
        {"null narrow text", [] { return CWideString(static_cast<LPCSTR>(nullptr)); }},
        {"empty narrow text", [] { return CWideString(""); }},
        {"copy of empty",
         [] {
             CWideString e;
             return CWideString(e);
         }},
        {"sum of empties", [] { return CWideString() + L""; }},
        {"Mid at the end", [] { return CWideString(L"abc").Mid(3); }},
        {"released",
         [] {
             CWideString s(L"abc");
             s.Release();
             return s;
         }},
        {"emptied",
         [] {
             CWideString s(L"abc");
             s.Empty();
             return s;
         }},
        {"assigned empty over a shared block",
         [] {
             CWideString a(L"abc");
             CWideString b(a);
             b = L"";
             return b;
         }},
        {"format printing nothing",
         [] {
             CWideString s(L"abc");
             s.Format(L"");
             return s;
         }},
    };
    // Each case builds a fresh string and compares addresses, not contents.
    for (const Case& c : cases) {
        const CWideString s = c.make();
        EXPECT_EQ(EmptyValue(), static_cast<LPCWSTR>(s)) << c.name;
    }
    // The shared value's header holds -1 references and zero length and capacity. The other tests
    // show owned blocks at counts of 1 or more.
    EXPECT_EQ(-1, Header(CWideString()).nRefs);
    EXPECT_EQ(0, Header(CWideString()).nLength);
    EXPECT_EQ(0, Header(CWideString()).nCapacity);
    EXPECT_EQ(L'\0', EmptyValue()[0]);
}

TEST(WideStringEmpty, OperationsOnTheEmptyValueNeverWriteIntoIt)
{
    // The value is read-only memory, so a write would fault here.
    MEMORY_BASIC_INFORMATION info = {};
    // The low byte of Protect is masked because the higher bits carry modifiers such as
    // PAGE_GUARD, which would make a plain comparison fail.
    ASSERT_NE(0u, VirtualQuery(&Header(CWideString()), &info, sizeof(info)));
    ASSERT_EQ(static_cast<DWORD>(PAGE_READONLY), info.Protect & 0xFF);

    // Each call below gets zero-length input or has nothing to trim or release. Any of them
    // writing a count or terminator into the read-only header would fault.
    CWideString s;
    s.AssignChars(L"abc", 0);
    s.ReleaseBuffer();
    s.TrimLeft();
    s.TrimRight();
    s.Empty();
    s.Unshare();
    s.AppendChars(L"abc", 0);
    s = CWideString();
    EXPECT_EQ(EmptyValue(), static_cast<LPCWSTR>(s));

    // A buffer asked of an empty string is a block of its own, even for 0.
    LPWSTR buffer = s.GetBuffer(0);
    ASSERT_NE(nullptr, buffer);
    EXPECT_NE(EmptyValue(), buffer);
    // Writing only the terminator and releasing gives length 0, back on an empty string.
    buffer[0] = L'\0';
    s.ReleaseBuffer();
    EXPECT_TRUE(s.IsEmpty());
}

// The heap block must be header plus capacity plus terminator with no slack. Capacity follows the
// text length, except that GetBuffer raises it to the request, and a request below the text keeps
// the text's length (6, not 2).
TEST(WideStringAllocation, BlocksAreExactlyTheSizeAskedFor)
{
    struct Case
    {
        const char* name;
        std::function<CWideString()> make;
        std::wstring text;
        LONG64 capacity;
    };
    const Case cases[] = {
        {"wide text", [] { return CWideString(L"abc"); }, L"abc", 3},
        {"narrow text", [] { return CWideString("abcd"); }, L"abcd", 4},
        {"string + string", [] { return CWideString(L"ab") + CWideString(L"cde"); }, L"abcde", 5},
        {"string + text", [] { return CWideString(L"ab") + L"c"; }, L"abc", 3},
        {"empty + text", [] { return CWideString() + L"xy"; }, L"xy", 2},
        {"append to empty",
         [] {
             CWideString s;
             s += L"hello";
             return s;
         },
         L"hello", 5},
        {"append to full block",
         [] {
             CWideString s(L"ab");
             s += L"cd";
             return s;
         },
         L"abcd", 4},
        {"assign longer text",
         [] {
             CWideString s(L"ab");
             s = L"abcdef";
             return s;
         },
         L"abcdef", 6},
        {"Mid", [] { return CWideString(L"abcdef").Mid(1, 3); }, L"bcd", 3},
        {"Right", [] { return CWideString(L"abc").Right(); }, L"c", 1},
        {"GetBuffer grows to the request",
         [] {
             CWideString s(L"abc");
             s.GetBuffer(10);
             s.ReleaseBuffer();
             return s;
         },
         L"abc", 10},
        {"GetBuffer never shrinks below the text",
         [] {
             CWideString s(L"abcdef");
             CWideString t(s);
             t.GetBuffer(2);
             t.ReleaseBuffer();
             return t;
         },
         L"abcdef", 6},
    };
    for (const Case& c : cases)
        ExpectBlock(c.make(), c.text, c.capacity, c.name);
}

// Copying only raises the count on the one block. The first write to the copy moves it to its own
// exact-size block and drops the original back to 1.
TEST(WideStringSharing, CopiesShareUntilOneIsWritten)
{
    CWideString first(L"path\\file");
    CWideString second(first);
    EXPECT_EQ(static_cast<LPCWSTR>(first), static_cast<LPCWSTR>(second));
    EXPECT_EQ(2, Header(first).nRefs);

    second += L".txt";
    EXPECT_STREQ(L"path\\file", first);
    ExpectBlock(first, L"path\\file", 9, "original after the copy was written");
    ExpectBlock(second, L"path\\file.txt", 13, "written copy");

    CWideString third;
    third = first;
    EXPECT_EQ(static_cast<LPCWSTR>(first), static_cast<LPCWSTR>(third));
    // If self-assignment released before adding its reference, the count could fall to zero and
    // free the block. The count staying at 2 shows it does not.
    third = third; // self-assignment
    EXPECT_EQ(2, Header(first).nRefs);
    // Release drops only this string's reference, and first still reads its text.
    third.Release();
    EXPECT_EQ(1, Header(first).nRefs);
    EXPECT_STREQ(L"path\\file", first);
}

// Every case starts with a copy sharing the original's block. Whatever the writer does, the
// original must keep its text and end with count 1, and the copy must have moved to another
// address.
TEST(WideStringSharing, EveryWriterUnsharesFirst)
{
    struct Case
    {
        const char* name;
        std::function<void(CWideString&)> write;
        const wchar_t* written;
    };
    const Case cases[] = {
        {"Unshare", [](CWideString& s) { s.Unshare(); }, L" a b "},
        {"TrimLeft", [](CWideString& s) { s.TrimLeft(); }, L"a b "},
        {"TrimRight", [](CWideString& s) { s.TrimRight(); }, L" a b"},
        {"GetBuffer",
         [](CWideString& s) {
             // GetBuffer(2) on five characters keeps the text, so writing index 1 replaces the
             // first 'a'.
             s.GetBuffer(2)[1] = L'X';
             s.ReleaseBuffer();
         },
         L" X b "},
        {"ReleaseBuffer", [](CWideString& s) { s.ReleaseBuffer(); }, L" a b "},
        {"AssignChars", [](CWideString& s) { s.AssignChars(L"xy", 2); }, L"xy"},
        {"AppendChars", [](CWideString& s) { s.AppendChars(L"xyz", 2); }, L" a b xy"},
    };
    for (const Case& c : cases) {
        CWideString original(L" a b ");
        CWideString copy(original);
        c.write(copy);
        EXPECT_STREQ(L" a b ", original) << c.name;
        EXPECT_EQ(1, Header(original).nRefs) << c.name;
        EXPECT_STREQ(c.written, copy) << c.name;
        EXPECT_NE(static_cast<LPCWSTR>(original), static_cast<LPCWSTR>(copy)) << c.name;
    }
}

// After GetBuffer(10) the block has capacity 10 and count 1. Any assignment or append that fits
// stays at the same address instead of reallocating.
TEST(WideStringSharing, UnsharedBlocksWithRoomAreReusedInPlace)
{
    CWideString s(L"abc");
    s.GetBuffer(10);
    s.ReleaseBuffer();
    LPCWSTR block = s;

    s.AssignChars(L"wxyz", 4);
    EXPECT_EQ(block, static_cast<LPCWSTR>(s));
    s += L"12";
    EXPECT_EQ(block, static_cast<LPCWSTR>(s));
    ExpectBlock(s, L"wxyz12", 10, "reused block");

    // Assigning part of itself into its own block.
    s.AssignChars(static_cast<LPCWSTR>(s) + 2, 3);
    ExpectBlock(s, L"yz1", 10, "assigned from own text");
    // Appending itself when a new block is needed reads the old one first.
    CWideString t(L"ab");
    // With capacity 2, appending needs a new 4-character block. The result "abab" shows the old
    // text was read before it was released.
    t += t;
    ExpectBlock(t, L"abab", 4, "appended to itself");
}

// Four threads each make 20000 copies and assignments of one string. Every increment and decrement
// on the shared header must land, so after joining only shared still holds a reference.
TEST(WideStringSharing, CopiesOnManyThreadsKeepTheCountExact)
{
    const CWideString shared(L"shared text");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                CWideString copy(shared);
                CWideString other;
                other = copy;
            }
        });
    }
    // The count is read only after every thread has finished.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(1, Header(shared).nRefs);
}

TEST(WideStringBuffer, ReleaseBufferTakesTheLengthFromTheTerminator)
{
    CWideString s(L"abc");
    LPWSTR buffer = s.GetBuffer(8);
    ASSERT_NE(nullptr, buffer);
    EXPECT_STREQ(L"abc", buffer);
    // Five characters go into a buffer of capacity 8, terminated by wcscpy.
    wcscpy(buffer, L"12345");
    s.ReleaseBuffer(2); // the argument is ignored
    ExpectBlock(s, L"12345", 8, "terminated buffer");

    // A caller that fills the whole buffer without terminator is cut at the
    // capacity instead of reading past the block.
    buffer = s.GetBuffer(8);
    // Indices 0 to 8 fill the capacity and the terminator slot with 'x'. ReleaseBuffer must stop
    // at the capacity, giving eight characters.
    for (int i = 0; i <= 8; ++i)
        buffer[i] = L'x';
    s.ReleaseBuffer();
    ExpectBlock(s, L"xxxxxxxx", 8, "unterminated buffer");
}

TEST(WideStringPieces, MidLeftRightAndReverseFind)
{
    const CWideString text(L"C:\\dir\\file");
    const CWideString plain(L"abcdef");
    struct Case
    {
        const char* name;
        CWideString result;
        const wchar_t* expected;
    };
    // Mid clamps a start past the length to an empty result and cuts the count at the end. A
    // negative start or count counts as 0. ReverseFind gives -1 when there is no backslash, and
    // Left(-1) is empty.
    const Case cases[] = {
        {"Mid from start", plain.Mid(2), L"cdef"},
        {"Mid from the length", plain.Mid(6), L""},
        {"Mid beyond the length", plain.Mid(7, 2), L""},
        {"Mid count cut at the end", plain.Mid(4, 10), L"ef"},
        {"Mid exact", plain.Mid(1, 2), L"bc"},
        {"Mid negative start counts as 0", plain.Mid(-3, 2), L"ab"},
        {"Mid negative count counts as 0", plain.Mid(1, -2), L""},
        {"Mid negative start, no count", plain.Mid(-1), L"abcdef"},
        {"Left", plain.Left(3), L"abc"},
        {"Left longer than the text", plain.Left(50), L"abcdef"},
        {"Left negative", plain.Left(-1), L""},
        {"folder of a path", text.Left(text.ReverseFind()), L"C:\\dir"},
        {"folder of a name without backslash", plain.Left(plain.ReverseFind()), L""},
        {"Right", plain.Right(), L"f"},
        {"Right of empty", CWideString().Right(), L""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, c.result) << c.name;

    // In "C:\dir\file" the last backslash follows C, :, \, d, i, r, so its index is 6.
    EXPECT_EQ(6, text.ReverseFind());
    EXPECT_EQ(-1, plain.ReverseFind());
    EXPECT_EQ(-1, CWideString().ReverseFind());
    // Taking the whole text shares the block.
    EXPECT_EQ(static_cast<LPCWSTR>(plain), static_cast<LPCWSTR>(plain.Left(6)));
}

TEST(WideStringPieces, TrimRemovesWhiteSpaceAndAdjustsTheLength)
{
    struct Case
    {
        const char* name;
        const wchar_t* text;
        const wchar_t* left;
        const wchar_t* right;
    };
    const Case cases[] = {
        {"both sides", L" \t a b \r\n", L"a b \r\n", L" \t a b"},
        {"none", L"ab", L"ab", L"ab"},
        {"only blanks", L"   ", L"", L""},
    };
    // Fresh strings are trimmed on each side separately, and the stored length is checked against
    // lstrlenW, so the header must be updated as well as the terminator.
    for (const Case& c : cases) {
        CWideString left(c.text);
        left.TrimLeft();
        EXPECT_STREQ(c.left, left) << c.name;
        EXPECT_EQ(lstrlenW(c.left), left.GetLength()) << c.name;
        CWideString right(c.text);
        right.TrimRight();
        EXPECT_STREQ(c.right, right) << c.name;
        EXPECT_EQ(lstrlenW(c.right), right.GetLength()) << c.name;
    }
}

// %s and %ls take wide text, while %S and %hs take narrow text. A null %s argument prints
// "(null)", and a missing format resource gives an empty result.
TEST(WideStringFormat, FollowsTheWindowsConventions)
{
    struct Case
    {
        const char* name;
        std::function<void(CWideString&)> format;
        std::wstring expected;
    };
    const Case cases[] = {
        {"%s is wide", [](CWideString& s) { s.Format(L"[%s]", L"wide"); }, L"[wide]"},
        {"%ls is wide", [](CWideString& s) { s.Format(L"[%ls]", L"wide"); }, L"[wide]"},
        {"%S is narrow", [](CWideString& s) { s.Format(L"[%S]", "narrow"); }, L"[narrow]"},
        {"%hs is narrow", [](CWideString& s) { s.Format(L"[%hs]", "narrow"); }, L"[narrow]"},
        {"null text", [](CWideString& s) { s.Format(L"%s", static_cast<LPCWSTR>(nullptr)); }, L"(null)"},
        {"numbers", [](CWideString& s) { s.Format(L"%d %u %04X %#x", -5, 7u, 0x1Fu, 0x1Fu); }, L"-5 7 001F 0x1f"},
        {"percent", [](CWideString& s) { s.Format(L"100%%"); }, L"100%"},
        {"character", [](CWideString& s) { s.Format(L"%c", L'x'); }, L"x"},
        {"float", [](CWideString& s) { s.Format(L"%.2f", 2.5); }, L"2.50"},
        {"long text", [](CWideString& s) { s.Format(L"%s", Digits(600).c_str()); }, Digits(600)},
        {"trace line prefix",
         [](CWideString& s) { s.Format(L"%04X;%04X;%5u:%02u.%03u; ", 0x1Au, 0xBEEFu, 62u, 5u, 4u); },
         L"001A;BEEF;   62:05.004; "},
        {"format from a resource", [](CWideString& s) { s.Format(IDS_PAIR_FORMAT, L"a", 5); }, L"a=5"},
        {"missing format resource", [](CWideString& s) { s.Format(IDS_MISSING, L"a", 5); }, L""},
        // Printing wider than the estimate used to empty the string.
        {"width pads a character", [](CWideString& s) { s.Format(L"%10c", L'x'); }, L"         x"},
        {"precision cuts before width pads", [](CWideString& s) { s.Format(L"%10.3s", L"abcdef"); }, L"       abc"},
        {"negative width from the arguments", [](CWideString& s) { s.Format(L"%*s|", -12, L"ab"); }, L"ab          |"},
        {"negative precision is none", [](CWideString& s) { s.Format(L"%.*s", -1, L"abcdef"); }, L"abcdef"},
        {"64-bit number (I64)", [](CWideString& s) { s.Format(L"%I64d", 1234567890123456789LL); },
         L"1234567890123456789"},
        {"64-bit number before a text", [](CWideString& s) { s.Format(L"%I64u %s", 12345678901ULL, L"ok"); },
         L"12345678901 ok"},
        {"%E consumes its argument", [](CWideString& s) { s.Format(L"%.1E %s", 2.0, L"ok"); }, L"2.0E+000 ok"},
        // A long precision with the sign, the point and the digits around it.
        {"long precision of a fraction", [](CWideString& s) { s.Format(L"%.127f", -0.5); },
         L"-0.5" + std::wstring(126, L'0')},
        {"long precision with an exponent", [](CWideString& s) { s.Format(L"%.127e", -0.5); },
         L"-5." + std::wstring(127, L'0') + L"e-001"},
    };
    // Each case starts from "previous", so a format that left old text behind, or failed to set
    // the length, would show.
    for (const Case& c : cases) {
        CWideString s(L"previous");
        c.format(s);
        EXPECT_EQ(c.expected, std::wstring(s)) << c.name;
        EXPECT_EQ(static_cast<int>(c.expected.size()), s.GetLength()) << c.name;
    }
}

TEST(WideStringFormat, CapacityIsTheEstimate)
{
    struct Case
    {
        const char* name;
        std::function<void(CWideString&)> format;
        std::wstring expected;
        LONG64 estimate;
    };
    // Worked example for "ab%dcd": 'a' counts 6, 'b' 5, %d 32, 'c' 2 and 'd' 1, giving 46. %40.2d
    // counts 42, %#x counts 34, and an empty %s counts 1.
    const Case cases[] = {
        // Each plain character counts the characters up to the end of the format.
        {"plain text", [](CWideString& s) { s.Format(L"abc"); }, L"abc", 3 + 2 + 1},
        {"number", [](CWideString& s) { s.Format(L"ab%dcd", 5); }, L"ab5cd", 6 + 5 + 32 + 2 + 1},
        {"wide number", [](CWideString& s) { s.Format(L"%40.2d", 5); }, std::wstring(38, L' ') + L"05", 42},
        {"percent counts its second character", [](CWideString& s) { s.Format(L"%%"); }, L"%", 1},
        {"alternate form adds 2", [](CWideString& s) { s.Format(L"%#x", 0x1Fu); }, L"0x1f", 34},
        {"text with width and precision", [](CWideString& s) { s.Format(L"x%5.3s", L"abcdef"); }, L"x  abc", 6 + 5},
        {"null text counts 6", [](CWideString& s) { s.Format(L"%s", static_cast<LPCWSTR>(nullptr)); }, L"(null)", 6},
        {"empty text counts 1", [](CWideString& s) { s.Format(L"[%s]", L""); }, L"[]", 4 + 1 + 1},
        {"float", [](CWideString& s) { s.Format(L"%f", 1.0); }, L"1.000000", 128},
        {"character", [](CWideString& s) { s.Format(L"%c", L'x'); }, L"x", 2},
    };
    // ExpectBlock checks that the capacity is exactly the estimate and that the heap block matches
    // it.
    for (const Case& c : cases) {
        CWideString s;
        c.format(s);
        ExpectBlock(s, c.expected, c.estimate, c.name);
    }
}

// A long precision of an integer leaves room for the sign or blank too.
// (Printed, not only estimated, such a number overruns a heap block in
// Wine's wide printf: this build's test may only look at the estimate.)
TEST(WideStringFormat, TheEstimateOfALongIntegerPrecisionCountsTheSign)
{
    // EstimateLength is called directly, and every estimate must be at least the printed length.
    // For example, %.40d of -5 prints a minus sign and 40 digits, which is 41.
    struct Case
    {
        const char* name;
        LONG64 estimate;
        LONG64 printed;
    };
    const Case cases[] = {
        {"%.40d of -5", CWideString::EstimateLength(L"%.40d", -5), 41},
        {"%+.32d", CWideString::EstimateLength(L"%+.32d", 7), 33},
        {"% .32d", CWideString::EstimateLength(L"% .32d", 7), 33},
        {"%#.32x", CWideString::EstimateLength(L"%#.32x", 7u), 34},
        {"%.40I64d of -5", CWideString::EstimateLength(L"%.40I64d", -5LL), 41},
    };
    for (const Case& c : cases)
        EXPECT_GE(c.estimate, c.printed) << c.name;
    // A null format estimates 0.
    EXPECT_EQ(0, CWideString::EstimateLength(nullptr));
}

TEST(WideStringFormat, TextThatDoesNotFitTheEstimateLeavesTheStringEmpty)
{
    CWideString s(L"previous");
    // 1e300 under %f prints hundreds of digits, well over the 128 that %f counts. The string ends
    // on the shared empty value instead of keeping "previous".
    s.Format(L"%f", 1e300);
    EXPECT_EQ(EmptyValue(), static_cast<LPCWSTR>(s));
    // The same value fits when the format text gives room.
    s.Format(L"%f                                                                                "
             L"                                                                                 ",
             1e300);
    EXPECT_EQ(L'1', static_cast<LPCWSTR>(s)[0]);
}

TEST(WideStringFormat, NullFormatLeavesTheStringUnchanged)
{
    CWideString s(L"kept");
    s.Format(static_cast<LPCWSTR>(nullptr));
    EXPECT_STREQ(L"kept", s);
}

TEST(WideStringFormat, ArgumentsMayPointIntoTheStringItself)
{
    // A block with room would be printed into while being read.
    CWideString s(L"dir");
    s.GetBuffer(100);
    s.ReleaseBuffer();
    // The string's own text pointer is passed as a %s argument. The expected result shows it was
    // read intact.
    s.Format(L"x%s\\%s", static_cast<LPCWSTR>(s), L"file");
    EXPECT_STREQ(L"xdir\\file", s);

    // A block without room would be freed before it is read.
    CWideString t(L"folder");
    t.Format(L"%s\\%s", static_cast<LPCWSTR>(t), L"name");
    EXPECT_STREQ(L"folder\\name", t);
}

// TearDown clears the default string module and restores the system-call table, so a redirected
// debug output or changed module cannot reach later tests.
class WideStringResource : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetDefaultStringModule(NULL);
        RestoreSystemCalls();
    }
};

// Collects the lines sent to the redirected debug output. The test using it clears it first.
std::vector<std::wstring> g_debugLines;

// WINAPI keeps the calling convention that the pfnOutputDebugStringW slot expects.
void WINAPI RecordDebugLine(LPCWSTR text)
{
    g_debugLines.push_back(text);
}

// Lengths from 10 to 1000 check that the whole resource text is read, whatever buffer size loading
// starts with. A failed load returns false and empties the string.
TEST_F(WideStringResource, LoadStringReadsTextsOfAnyLength)
{
    struct Case
    {
        const char* name;
        UINT id;
        int length;
    };
    const Case cases[] = {
        {"short", IDS_DIGITS_10, 10},
        {"fills the first buffer but one", IDS_DIGITS_511, 511},
        {"fills the first buffer", IDS_DIGITS_512, 512},
        {"600 characters", IDS_DIGITS_600, 600},
        {"needs two growths", IDS_DIGITS_1000, 1000},
    };
    for (const Case& c : cases) {
        CWideString s(L"previous");
        EXPECT_TRUE(s.LoadString(c.id)) << c.name;
        EXPECT_EQ(Digits(c.length), std::wstring(s)) << c.name;
        EXPECT_EQ(c.length, s.GetLength()) << c.name;

        CWideString fromModule;
        // The overload with a module handle loads from the test executable's own module.
        EXPECT_TRUE(fromModule.LoadString(c.id, GetModuleHandleW(NULL))) << c.name;
        EXPECT_EQ(Digits(c.length), std::wstring(fromModule)) << c.name;
    }

    CWideString missing(L"previous");
    EXPECT_FALSE(missing.LoadString(IDS_MISSING));
    EXPECT_TRUE(missing.IsEmpty());
}

// A constructor given MAKEINTRESOURCEW loads from the default module. A success writes nothing,
// while a failure leaves the string empty and writes one warning through the system-call table.
TEST_F(WideStringResource, ConstructingFromAnIdLoadsFromTheDefaultStringModule)
{
    g_debugLines.clear();
    // Debug output is redirected here so it can be counted; TearDown puts the original back.
    SystemCalls().pfnOutputDebugStringW = RecordDebugLine;

    const CWideString loaded(MAKEINTRESOURCEW(IDS_DIGITS_600));
    EXPECT_EQ(Digits(600), std::wstring(loaded));
    EXPECT_TRUE(g_debugLines.empty());

    const CWideString missing(MAKEINTRESOURCEW(IDS_MISSING));
    EXPECT_TRUE(missing.IsEmpty());
    ASSERT_EQ(1u, g_debugLines.size());
    EXPECT_EQ(L"Warning: implicit LoadString(40999) failed\n", g_debugLines[0]);

    // Another default module has no such string.
    SetDefaultStringModule(GetModuleHandleW(L"kernel32.dll"));
    // SetDefaultStringModule stores the handle in g_hStringModule, which the id constructor then
    // uses.
    EXPECT_EQ(GetModuleHandleW(L"kernel32.dll"), g_hStringModule);
    const CWideString elsewhere(MAKEINTRESOURCEW(IDS_DIGITS_10));
    EXPECT_TRUE(elsewhere.IsEmpty());
    // The failed load from the other module adds the second warning.
    EXPECT_EQ(2u, g_debugLines.size());
}

// WideToAnsi returns the bytes written including the terminator, or 0 on failure. A buffer too
// small for the text gets an empty string instead of a cut text. A size of 0 or less leaves the
// buffer untouched, and a null buffer returns the size needed.
TEST(WideToAnsi, ConvertsIntoTheCallersBuffer)
{
    struct Case
    {
        const char* name;
        LPCWSTR text;
        int size;
        bool buffer;
        int result;
        const char* written;
    };
    const Case cases[] = {
        {"fits", L"abc", 10, true, 4, "abc"},
        {"fits exactly", L"abc", 4, true, 4, "abc"},
        {"empty text", L"", 4, true, 1, ""},
        {"too small is a failure, not a cut text", L"abcdef", 4, true, 0, ""},
        {"null text", nullptr, 4, true, 0, ""},
        {"size 0 writes nothing", L"abc", 0, true, 0, "ZZZZZZZ"},
        {"negative size writes nothing", L"abc", -1, true, 0, "ZZZZZZZ"},
        {"no buffer gives the size needed", L"abcde", 0, false, 6, "ZZZZZZZ"},
    };
    for (const Case& c : cases) {
        // The buffer is pre-filled with 'Z' so that cases which must write nothing can be told
        // apart.
        char buffer[8] = "ZZZZZZZ";
        EXPECT_EQ(c.result, WideToAnsi(c.buffer ? buffer : nullptr, c.text, c.size)) << c.name;
        EXPECT_STREQ(c.written, buffer) << c.name;
    }
}

TEST(WideStringNarrow, ConvertsFromTheSystemCodePage)
{
    // Narrow text of 7 characters converts into an exact block of capacity 7.
    ExpectBlock(CWideString("printer"), L"printer", 7, "constructed");
    CWideString s(L"ab");
    s = "xyz";
    EXPECT_STREQ(L"xyz", s);
}

// The derived class only sets the base's m_str member, so releasing the string is left entirely to
// the base.
class CNamedThing : public CStringHolder
{
public:
    explicit CNamedThing(const CWideString& name) { m_str = name; }
};

TEST(StringHolder, DestroyingThroughTheBaseReleasesTheString)
{
    const CWideString name(L"holder");
    // Copying into m_str raises the count to 2, and deleting through the base pointer must bring
    // it back to 1.
    CStringHolder* holder = new CNamedThing(name);
    EXPECT_EQ(2, Header(name).nRefs);
    delete holder;
    EXPECT_EQ(1, Header(name).nRefs);
}

} // namespace
