/*
 * Implements a copy-on-write UTF-16 string whose character pointer sits just past a heap header of
 * reference count, length and capacity. Strings with no text usually point at one static,
 * read-only empty value. Construction, assignment and append either share a block by raising its
 * interlocked count, or build an exactly sized, zero-filled block through NewBlock. Any method
 * that writes first makes the block its own (Unshare, GetBuffer), and Release drops the reference
 * and puts the object back on the empty value. Formatting walks the format with
 * EstimateFormatLength to size a buffer, prints with _vsnwprintf, and empties the string when the
 * output does not fit; resource strings come from a per-thread module slot that falls back to a
 * process-wide one.
 */
#include "WideString.h"
#include "SystemCalls.h"
#include "ThreadSlot.h"
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwctype>

// Process-wide fallback for DefaultStringModule; null lets LoadStringW read the main executable.
HMODULE g_hStringModule = NULL;

namespace {

// The calling thread's own string module: a const HMODULE* or null.
CThreadSlot g_threadStringModule;

} // namespace

void SetDefaultStringModule(HMODULE module)
{
    g_hStringModule = module;
}

HMODULE DefaultStringModule()
{
    const HMODULE* own = static_cast<const HMODULE*>(g_threadStringModule.Get());
    // The thread's pointer is dereferenced at each call, so a module its owner swaps behind that
    // pointer is seen at the next look-up.
    return own ? *own : g_hStringModule;
}

const HMODULE* SetThreadStringModule(const HMODULE* module)
{
    // Exchange stores the new pointer and returns the previous one, so a caller can put it back
    // when its scope ends.
    return static_cast<const HMODULE*>(g_threadStringModule.Exchange(const_cast<HMODULE*>(module)));
}

namespace {

// Read-only on purpose: a write into the shared empty value faults at once
// instead of corrupting every empty string of the process.
const struct
{
    CWideStringData header;
    WCHAR zero;
} g_emptyValue = {{-1, 0, 0}, 0};
// Data() steps back one header from the character pointer, which only works when no padding
// separates the header from the characters.
static_assert(offsetof(decltype(g_emptyValue), zero) == sizeof(CWideStringData),
              "the characters follow the header directly");

WCHAR* EmptyChars()
{
    return const_cast<WCHAR*>(&g_emptyValue.zero);
}

// Keeps block sizes and every length within int.
const LONG64 kMaxLength = 0x3FFFFFF0;

// A zero-filled block of exactly `length` characters plus the terminator,
// count 1; null when the heap has none.
CWideStringData* NewBlock(LONG64 length)
{
    // Negative lengths and those past the limit fail like an exhausted heap, so callers handle
    // both with one null check.
    if (length < 0 || length > kMaxLength)
        return nullptr;
    // Room for `length` characters plus the terminator: for length 3 that is 24 header bytes plus
    // 8, 32 in all. Because the heap zeroes the block, the terminator and any unused characters
    // already read as zero.
    const SIZE_T bytes = sizeof(CWideStringData) + static_cast<SIZE_T>(length + 1) * sizeof(WCHAR);
    auto* data = static_cast<CWideStringData*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
    if (data) {
        data->nRefs = 1;
        data->nLength = length;
        data->nCapacity = length;
    }
    return data;
}

LONG64 ClampToZero(LONG64 value)
{
    return value < 0 ? 0 : value;
}

// Reads a decimal number and moves past its digits.
LONG64 ReadNumber(LPCWSTR& p)
{
    LONG64 value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        // Once the value reaches the limit it stops growing, but the remaining digits are still
        // skipped, so parsing resumes after them.
        if (value < kMaxLength)
            value = value * 10 + (*p - L'0');
    }
    return value;
}

// Upper bound of the characters _vsnwprintf prints for `format`, consuming the
// arguments as it goes.
LONG64 EstimateFormatLength(LPCWSTR format, va_list args)
{
    enum Size
    {
        kDefault,
        kNarrow,
        kWide,
        k64Bit
    };
    LONG64 total = 0;
    LPCWSTR p = format;
    while (*p) {
        // Outside a conversion, each character adds the length of all the text that remains, which
        // keeps the estimate above what the literal text can print.
        if (*p != L'%' || p[1] == L'%') {
            if (*p == L'%')
                ++p; // "%%": counted from its second character
            total += lstrlenW(p);
            ++p;
            continue;
        }
        ++p;

        LONG64 width = 0;
        bool widthFromArgs = false;
        for (;; ++p) {
            // '#' may add a base prefix such as 0x, so two characters are reserved for it.
            if (*p == L'#') {
                total += 2;
            } else if (*p == L'*') {
                // A negative width means left-aligned in that width.
                const int value = va_arg(args, int);
                width = value < 0 ? -static_cast<LONG64>(value) : value;
                widthFromArgs = true;
            } else if (*p != L'-' && *p != L'+' && *p != L'0' && *p != L' ') {
                break;
            }
        }
        // A width taken from '*' wins; otherwise the digits after the flags are the width, so
        // "%-12d" gives 12.
        if (!widthFromArgs)
            width = ReadNumber(p);

        LONG64 precision = -1; // none
        if (*p == L'.') {
            ++p;
            if (*p == L'*') {
                // A negative precision counts as none, as in the printing.
                precision = va_arg(args, int);
                ++p;
            } else {
                precision = ReadNumber(p);
            }
        }

        // The size prefix decides how large an argument is pulled. This must match what
        // _vsnwprintf pulls, or every later argument is read from the wrong place.
        Size size = kDefault;
        if (*p == L'h') {
            size = kNarrow;
            ++p;
        } else if (*p == L'l') {
            size = kWide;
            ++p;
            if (*p == L'l') {
                size = k64Bit;
                ++p;
            }
        } else if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
            size = k64Bit;
            p += 3;
        } else if (*p == L'F' || *p == L'L' || *p == L'N') {
            ++p;
        }
        // A format that ends inside a conversion stops the walk; the characters counted so far are
        // the estimate.
        if (!*p)
            break;

        // For "%10.3f", numberLength is 13 and floatLength is max(13, 3 + 8) = 13, after which the
        // floating-point floor of 128 applies.
        const LONG64 numberLength = width + ClampToZero(precision);
        // A precision alone still leaves room for what goes around its
        // digits: a sign or blank for integers; for floating point a sign,
        // the integer digit, the point and an exponent of "e+308".
        const LONG64 integerLength = numberLength > precision + 1 ? numberLength : precision + 1;
        const LONG64 floatLength = numberLength > precision + 8 ? numberLength : precision + 8;
        LONG64 item = 0;
        const WCHAR type = *p++;
        switch (type) {
        case L'c':
        case L'C':
            va_arg(args, int);
            // A character prints as one unit padded to the width; at least 2 are kept.
            item = width > 2 ? width : 2;
            break;
        case L's':
        case L'S': {
            // %s is wide and %S narrow unless an h or l prefix overrides it, as in the Microsoft
            // wide printing routines.
            const bool narrow = size == kNarrow || (type == L'S' && size != kWide);
            LONG64 length;
            if (narrow) {
                const char* text = va_arg(args, const char*);
                // Six characters are kept for a null pointer, which the printing replaces with a
                // short placeholder text.
                length = text ? lstrlenA(text) : 6;
            } else {
                LPCWSTR text = va_arg(args, LPCWSTR);
                length = text ? lstrlenW(text) : 6;
            }
            // For "%.2s" with "hello", item is 5, then 2 after the precision cut; a width of 0
            // adds nothing.
            item = length > 1 ? length : 1;
            // Precision cuts the text before the width pads it.
            if (precision >= 0 && precision < item)
                item = precision;
            if (width > item)
                item = width;
            break;
        }
        case L'd':
        case L'i':
        case L'o':
        case L'u':
        case L'x':
        case L'X':
        case L'p':
            // With a 64-bit size every integer type pulls a LONG64, %p included; otherwise %p
            // pulls a pointer and the rest pull an int.
            if (size == k64Bit)
                va_arg(args, LONG64);
            else if (type == L'p')
                va_arg(args, void*);
            else
                va_arg(args, int);
            // Integers get a floor of 32 characters, raised when width and precision ask for more.
            item = integerLength > 32 ? integerLength : 32;
            break;
        case L'e':
        case L'E':
        case L'f':
        case L'g':
        case L'G':
            va_arg(args, double);
            // Floating point gets a floor of 128 characters, raised the same way.
            item = floatLength > 128 ? floatLength : 128;
            break;
        case L'n':
            // %n prints nothing but still consumes its pointer.
            va_arg(args, void*);
            break;
        // Unknown conversion characters consume no argument and add nothing.
        default:
            break;
        }
        total += item;
    }
    return total;
}

} // namespace

CWideString::CWideString() : m_pchData(EmptyChars()) {}

CWideString::CWideString(const CWideString& source) : m_pchData(EmptyChars())
{
    CWideStringData* data = source.Data();
    // A locked block, the empty value among them, is never shared: its characters are copied
    // instead. A length of 0 leaves this object on the empty value.
    if (data->nRefs < 0) {
        CopyFrom(source.m_pchData, data->nLength);
    } else {
        InterlockedIncrement64(&data->nRefs);
        m_pchData = source.m_pchData;
    }
}

CWideString::CWideString(LPCWSTR text) : m_pchData(EmptyChars())
{
    if (!text)
        return;
    if (IS_INTRESOURCE(text)) {
        const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text));
        // A failed load leaves the string empty and is only reported through the debugger output.
        if (!LoadString(id)) {
            CWideString warning;
            warning.Format(L"Warning: implicit LoadString(%u) failed\n", id);
            SystemCalls().pfnOutputDebugStringW(warning);
        }
        return;
    }
    CopyFrom(text, lstrlenW(text));
}

CWideString::CWideString(LPCSTR text) : m_pchData(EmptyChars())
{
    const int narrowLength = text ? lstrlenA(text) : 0;
    if (narrowLength == 0)
        return;
    // NewBlock caps the count, so a text past the limit leaves the string empty.
    CWideStringData* data = NewBlock(narrowLength);
    if (!data)
        return;
    // A multi-byte text needs at most as many units as it has bytes.
    MultiByteToWideChar(CP_ACP, 0, text, narrowLength, data->Chars(), narrowLength);
    // The block was zero-filled, so the first zero marks the converted length; a failed conversion
    // writes nothing and gives 0.
    data->nLength = wcsnlen(data->Chars(), narrowLength);
    m_pchData = data->Chars();
    // An empty result gives its block back and returns to the empty value. Otherwise the capacity
    // stays at the byte count, which may exceed the length.
    if (data->nLength == 0)
        Release();
}

CWideString::~CWideString()
{
    Release();
}

bool CWideString::IsEmptyValue() const
{
    return m_pchData == EmptyChars();
}

void CWideString::CopyFrom(LPCWSTR text, LONG64 length)
{
    // Starts from the empty value, so a failed or empty copy still leaves a valid string. The old
    // pointer is overwritten without Release, which is why this is only for objects that hold no
    // block.
    m_pchData = EmptyChars();
    if (length <= 0)
        return;
    CWideStringData* data = NewBlock(length);
    if (!data)
        return;
    memcpy(data->Chars(), text, length * sizeof(WCHAR));
    m_pchData = data->Chars();
}

void CWideString::Release()
{
    if (IsEmptyValue())
        return;
    CWideStringData* data = Data();
    // The decrement is interlocked because copies on other threads may share the block; whichever
    // reference brings it to 0 frees it.
    if (InterlockedDecrement64(&data->nRefs) <= 0)
        HeapFree(GetProcessHeap(), 0, data);
    m_pchData = EmptyChars();
}

void CWideString::Empty()
{
    // Nothing to do when already empty, the empty value included.
    if (Data()->nLength == 0)
        return;
    // A locked block is kept and truncated in place rather than released.
    if (Data()->nRefs < 0) {
        Data()->nLength = 0;
        m_pchData[0] = L'\0';
        return;
    }
    Release();
}

CWideString& CWideString::operator=(const CWideString& source)
{
    // Self-assignment, or two objects already sharing one block, changes nothing.
    if (m_pchData == source.m_pchData)
        return *this;
    CWideStringData* data = source.Data();
    // Characters are copied when the source is locked or this object holds a locked block, so a
    // locked block never gains a second owner.
    if (data->nRefs < 0 || (!IsEmptyValue() && Data()->nRefs < 0)) {
        AssignChars(source.m_pchData, static_cast<int>(data->nLength));
    } else {
        // The new reference is taken first; Release then drops only this object's old block.
        InterlockedIncrement64(&data->nRefs);
        Release();
        m_pchData = source.m_pchData;
    }
    return *this;
}

CWideString& CWideString::operator=(LPCWSTR text)
{
    AssignChars(text, text ? lstrlenW(text) : 0);
    return *this;
}

CWideString& CWideString::operator=(LPCSTR text)
{
    const CWideString converted(text);
    // The narrow text is converted once by the LPCSTR constructor; AssignChars then copies it into
    // a new block or reuses this object's block.
    AssignChars(converted, converted.GetLength());
    return *this;
}

void CWideString::AssignChars(LPCWSTR text, int count)
{
    if (!text || count < 0)
        count = 0;
    if (IsEmptyValue()) {
        if (count == 0)
            return; // already empty; the empty value is never written
    } else if (Data()->nRefs <= 1 && Data()->nCapacity >= count) {
        // A null text (count 0) is no source for memmove, even of no bytes.
        if (count > 0)
            memmove(m_pchData, text, count * sizeof(WCHAR));
        m_pchData[count] = L'\0';
        Data()->nLength = count;
        return;
    }
    if (count == 0) {
        Release();
        return;
    }
    // Copy before releasing: the text may live in the old block.
    CWideStringData* data = NewBlock(count);
    if (!data)
        return;
    memcpy(data->Chars(), text, count * sizeof(WCHAR));
    Release();
    m_pchData = data->Chars();
}

void CWideString::AppendChars(LPCWSTR text, int count)
{
    if (!text || count <= 0)
        return;
    CWideStringData* old = Data();
    const LONG64 length = old->nLength;
    // Appends in place when this object owns the block alone and its capacity fits, as after
    // GetBuffer or a shorter assignment; memmove also covers text taken from this same string.
    if (!IsEmptyValue() && old->nRefs <= 1 && old->nCapacity >= length + count) {
        memmove(m_pchData + length, text, count * sizeof(WCHAR));
        m_pchData[length + count] = L'\0';
        old->nLength = length + count;
        return;
    }
    // Otherwise an exact block is built: "ab" += "cde" gives length 5. Both parts are copied
    // before the old block is released, since the text may lie in it.
    CWideStringData* data = NewBlock(length + count);
    if (!data)
        return;
    memcpy(data->Chars(), m_pchData, length * sizeof(WCHAR));
    memcpy(data->Chars() + length, text, count * sizeof(WCHAR));
    Release();
    m_pchData = data->Chars();
}

CWideString& CWideString::operator+=(const CWideString& text)
{
    AppendChars(text, text.GetLength());
    return *this;
}

CWideString& CWideString::operator+=(LPCWSTR text)
{
    AppendChars(text, text ? lstrlenW(text) : 0);
    return *this;
}

CWideString operator+(const CWideString& left, const CWideString& right)
{
    return CWideString::Concat(left, left.GetLength(), right, right.GetLength());
}

CWideString operator+(const CWideString& left, LPCWSTR right)
{
    return CWideString::Concat(left, left.GetLength(), right, right ? lstrlenW(right) : 0);
}

CWideString CWideString::Concat(LPCWSTR left, int leftLength, LPCWSTR right, int rightLength)
{
    CWideString result;
    // The sum is taken in 64 bits so two large ints cannot wrap; NewBlock rejects totals past the
    // limit, and the result then stays empty.
    const LONG64 length = static_cast<LONG64>(leftLength) + rightLength;
    if (length == 0)
        return result;
    CWideStringData* data = NewBlock(length);
    if (!data)
        return result;
    memcpy(data->Chars(), left, leftLength * sizeof(WCHAR));
    memcpy(data->Chars() + leftLength, right, rightLength * sizeof(WCHAR));
    result.m_pchData = data->Chars();
    return result;
}

bool CWideString::Unshare()
{
    // Nothing to do for the empty value, a sole owner, or a locked block with its negative count.
    if (IsEmptyValue() || Data()->nRefs < 2)
        return true;
    CWideStringData* data = NewBlock(Data()->nLength);
    if (!data)
        return false;
    // Only the characters are copied; the new block's zeroed tail supplies the terminator.
    memcpy(data->Chars(), m_pchData, Data()->nLength * sizeof(WCHAR));
    Release();
    m_pchData = data->Chars();
    return true;
}

LPWSTR CWideString::GetBuffer(int minLength)
{
    // Negative requests count as 0.
    const LONG64 wanted = minLength < 0 ? 0 : minLength;
    CWideStringData* old = Data();
    // The empty value always gets a block of its own: callers write into the
    // buffer, even if only a terminator.
    if (IsEmptyValue() || old->nRefs >= 2 || old->nCapacity < wanted) {
        const LONG64 length = old->nLength;
        // The capacity becomes the larger of the request and the current length: "abc" with
        // GetBuffer(10) gets room for 10 plus the terminator, and its length stays 3.
        CWideStringData* data = NewBlock(wanted > length ? wanted : length);
        if (!data)
            return nullptr;
        // Copying length + 1 brings the terminator along. NewBlock set the length to the capacity,
        // so it is set back.
        memcpy(data->Chars(), m_pchData, (length + 1) * sizeof(WCHAR));
        data->nLength = length;
        Release();
        m_pchData = data->Chars();
    }
    return m_pchData;
}

void CWideString::ReleaseBuffer(int)
{
    // There is nothing to measure on the empty value, and after a failed Unshare the block is
    // still shared and must not be written.
    if (IsEmptyValue() || !Unshare())
        return;
    CWideStringData* data = Data();
    // The scan is bounded by the capacity, and a terminator at that index stays inside the block,
    // which always has one character more.
    data->nLength = wcsnlen(m_pchData, data->nCapacity);
    m_pchData[data->nLength] = L'\0';
}

CWideString CWideString::Mid(int start) const
{
    return Mid(start, GetLength());
}

CWideString CWideString::Mid(int start, int count) const
{
    const LONG64 length = Data()->nLength;
    // For "abcdef", Mid(2, 10) clamps taken to 4 and gives "cdef"; Mid(0, 6) shares this string's
    // block instead of copying it.
    const LONG64 first = ClampToZero(start);
    LONG64 taken = ClampToZero(count);
    if (first >= length)
        return CWideString();
    if (taken > length - first)
        taken = length - first;
    if (first == 0 && taken == length)
        return *this;
    CWideString result;
    result.CopyFrom(m_pchData + first, taken);
    return result;
}

CWideString CWideString::Left(int count) const
{
    return Mid(0, count);
}

CWideString CWideString::Right() const
{
    // On an empty string the start -1 clamps to 0, which is not below the length 0, so the result
    // is empty.
    return Mid(GetLength() - 1, 1);
}

int CWideString::ReverseFind() const
{
    // wcsrchr stops at the first terminator, so only the text up to any embedded zero is searched.
    const WCHAR* found = wcsrchr(m_pchData, L'\\');
    return found ? static_cast<int>(found - m_pchData) : -1;
}

void CWideString::TrimLeft()
{
    // Unshare comes first: trimming writes, and writing into a shared block would change every
    // copy.
    if (IsEmpty() || !Unshare())
        return;
    const LONG64 length = Data()->nLength;
    LONG64 skip = 0;
    while (skip < length && iswspace(m_pchData[skip]))
        ++skip;
    if (skip == 0)
        return;
    // The count includes the terminator: for "  ab", 2 characters are skipped and 3 are moved.
    memmove(m_pchData, m_pchData + skip, (length - skip + 1) * sizeof(WCHAR));
    Data()->nLength = length - skip;
}

void CWideString::TrimRight()
{
    if (IsEmpty() || !Unshare())
        return;
    LONG64 length = Data()->nLength;
    while (length > 0 && iswspace(m_pchData[length - 1]))
        --length;
    m_pchData[length] = L'\0';
    Data()->nLength = length;
}

void CWideString::Format(LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CWideString::Format(UINT formatId, ...)
{
    // A failed load leaves the format empty; FormatV then prints nothing and the string ends up
    // empty.
    CWideString format;
    format.LoadString(formatId);
    va_list args;
    va_start(args, formatId);
    FormatV(format, args);
    va_end(args);
}

LONG64 CWideString::EstimateLength(LPCWSTR format, ...)
{
    if (!format)
        return 0;
    va_list args;
    va_start(args, format);
    const LONG64 estimate = EstimateFormatLength(format, args);
    va_end(args);
    return estimate;
}

void CWideString::FormatV(LPCWSTR format, va_list args)
{
    if (!format)
        return;
    va_list estimateArgs;
    // EstimateFormatLength consumes arguments; working on a copy leaves args at the first argument
    // for _vsnwprintf.
    va_copy(estimateArgs, args);
    const LONG64 estimate = EstimateFormatLength(format, estimateArgs);
    va_end(estimateArgs);
    // An estimate past the limit could not be allocated, so the string is emptied as for any other
    // failure.
    if (estimate > kMaxLength) {
        Empty();
        return;
    }
    // Printed into a block of its own: the arguments may point into ours.
    CWideString printed;
    LPWSTR buffer = printed.GetBuffer(static_cast<int>(estimate));
    if (!buffer) {
        Empty();
        return;
    }
    // The Microsoft routine: %s is wide here. -1, or estimate + 1 without a
    // terminator, means the text did not fit.
    const int written = _vsnwprintf(buffer, static_cast<size_t>(estimate) + 1, format, args);
    // A count of 0 is treated as failure too, so a format that prints nothing leaves the string
    // empty. A count equal to estimate fits exactly, since the buffer holds estimate + 1.
    if (written <= 0 || written > estimate) {
        Empty();
        return;
    }
    // ReleaseBuffer measures up to the terminator. Assigning then shares the printed block, whose
    // capacity may exceed the text.
    printed.ReleaseBuffer();
    *this = printed;
}

BOOL CWideString::LoadString(UINT id, HMODULE module)
{
    if (!module)
        module = DefaultStringModule();
    WCHAR local[512];
    // 512 units are tried on the stack first; LoadStringW cuts longer texts to fit.
    int result = ::LoadStringW(module, id, local, 512);
    // A result of 511 or more may be a cut text, since the buffer holds 511 characters plus the
    // terminator.
    if (result < 511) {
        AssignChars(local, result);
        return result > 0;
    }
    // The text may have been cut: load again into growing buffers until
    // it leaves room to spare.
    int capacity = 512;
    // For a 600-character text, capacity becomes 768, LoadStringW returns 600, and 768 - 600 > 1
    // ends the loop; a result that fills capacity - 1 grows the buffer again by 256.
    do {
        capacity += 256;
        LPWSTR buffer = GetBuffer(capacity - 1);
        if (!buffer)
            return !IsEmpty();
        result = ::LoadStringW(module, id, buffer, capacity);
    } while (capacity - result <= 1);
    // ReleaseBuffer takes the length from the terminator LoadStringW wrote.
    ReleaseBuffer();
    return result > 0;
}

int WideToAnsi(LPSTR destination, LPCWSTR text, int size)
{
    if (destination && size <= 0)
        return 0;
    if (!destination)
        return text ? WideCharToMultiByte(CP_ACP, 0, text, -1, NULL, 0, NULL, NULL) : 0;
    // A text that does not fit is a failure, never a cut text.
    const int written = text ? WideCharToMultiByte(CP_ACP, 0, text, -1, destination, size, NULL, NULL) : 0;
    if (written <= 0) {
        // Writing destination[0] stays in bounds, since size is at least 1 here.
        destination[0] = '\0';
        return 0;
    }
    // written counts the terminator, so written - 1 is its index.
    destination[written - 1] = '\0';
    return written;
}

CStringHolder::~CStringHolder()
{
    // Release leaves m_str on the empty value, so the member's own destructor that follows finds
    // nothing to free.
    m_str.Release();
}
