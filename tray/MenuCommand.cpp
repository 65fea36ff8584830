/*
 * Splits the driver's menu values into a program and its arguments, and builds the argument-file
 * texts that started programs receive. Two small helpers support this: Part copies a half-open
 * character range, and Unquoted trims a text and strips one pair of enclosing double quotes. Each
 * public function empties its outputs first, so a caller sees empty strings after any early
 * return. The functions share no state and can be called in any order.
 */
#include "MenuCommand.h"
#include "CmdLineParams.h"
#include <cwchar>

namespace {

bool IsEmptyText(LPCWSTR text)
{
    return !text || !text[0];
}

CWideString Part(LPCWSTR start, LPCWSTR end)
{
    CWideString text;
    // The end must not precede the start, because the pointer difference becomes the character
    // count.
    text.AssignChars(start, static_cast<int>(end - start));
    return text;
}

// Trimmed at both ends; a text in double quotes loses them.
CWideString Unquoted(CWideString text)
{
    text.TrimLeft();
    text.TrimRight();
    const int length = text.GetLength();
    // At least two characters are needed, so a lone quote stays as it is; for example, ` "a b" `
    // becomes `a b`.
    if (length >= 2 && text[0] == L'"' && text[length - 1] == L'"')
        return text.Mid(1, length - 2);
    return text;
}

} // namespace

ProgramEntryKind SplitProgramEntry(LPCWSTR value, CWideString& program, CWideString& rest)
{
    program.Empty();
    rest.Empty();
    if (IsEmptyText(value))
        return kEntryInvalid;
    LPCWSTR end = nullptr;
    if (value[0] == L'"') {
        // The search starts after the opening quote, and a closing quote right after it (an empty
        // program) is invalid.
        end = wcschr(value + 1, L'"');
        if (!end || end == value + 1)
            return kEntryInvalid;
        program = Part(value + 1, end);
        // This steps past the closing quote. If nothing follows, the program runs alone; if a
        // blank follows, a rest follows it.
        ++end;
        if (!*end)
            return kEntryAlone;
        if (*end != L' ') {
            // The program is cleared so that a caller never gets a program together with an
            // invalid result.
            program.Empty();
            return kEntryInvalid;
        }
    } else {
        end = wcschr(value, L' ');
        if (!end) {
            program = value;
            return kEntryAlone;
        }
        // A leading blank would give an empty program.
        if (end == value)
            return kEntryInvalid;
        program = Part(value, end);
    }
    // Only the one blank is skipped, so `a.exe  /X` gives the rest ` /X` with its second blank
    // kept.
    rest = end + 1;
    return kEntryWithFile;
}

void SplitShellEntry(LPCWSTR value, CWideString& program, CWideString& parameters)
{
    program.Empty();
    parameters.Empty();
    if (IsEmptyText(value))
        return;
    LPCWSTR bar = wcschr(value, L'|');
    LPCWSTR slash = bar ? nullptr : wcschr(value, L'/');
    if (bar) {
        program = Part(value, bar);
        parameters = bar + 1;
    } else if (slash) {
        program = Part(value, slash);
        // Unlike the bar, the slash stays at the start of the parameters.
        parameters = slash;
    } else {
        program = value;
    }
    program = Unquoted(program);
    parameters.TrimLeft();
    parameters.TrimRight();
}

void SplitDriverUpdateEntry(LPCWSTR value, LPCWSTR folder, CWideString& command, CWideString& program,
                            CWideString& parameters)
{
    command.Empty();
    program.Empty();
    parameters.Empty();
    if (IsEmptyText(value))
        return;
    // The folder goes in literally: a "%" in it or in the value stays as it is.
    LPCWSTR mark = wcsstr(value, L"%s");
    if (mark) {
        command = Part(value, mark);
        command += folder ? folder : L"";
        command += mark + 2;
    } else {
        command = value;
    }
    // The result is split at the first slash, as shell entries are, but here the parameters are
    // not trimmed.
    LPCWSTR text = command;
    LPCWSTR slash = wcschr(text, L'/');
    if (slash) {
        program = Part(text, slash);
        parameters = slash;
    } else {
        program = command;
    }
    program = Unquoted(program);
}

CWideString StatusArgText(LPCWSTR printer, LPCWSTR port, LPCWSTR modelId, bool preferences)
{
    printer = printer ? printer : L"";
    port = port ? port : L"";
    modelId = modelId ? modelId : L"";
    CWideString text;
    // Each name is preceded by its length, so the printer `AB` gives `/P2 "AB"`. The text ends
    // either with `/E` or with an empty last line.
    text.Format(L"/P%d \"%s\"\n/O%d \"%s\"\n/M%d \"%s\"\n%s", lstrlenW(printer), printer, lstrlenW(port), port,
                lstrlenW(modelId), modelId, preferences ? L"/E" : L"");
    return text;
}

CWideString OtherProgramArgText(LPCWSTR rest, LPCWSTR printer, LPCWSTR modelId, LPCWSTR driver, LPCWSTR port)
{
    CWideString text(rest ? rest : L"");
    text += L"\n";
    text += FormatArgToken(L"P", printer);
    text += L"\n";
    text += FormatArgToken(L"M", modelId);
    text += L"\n";
    text += FormatArgToken(L"D", driver);
    text += L"\n";
    text += FormatArgToken(L"O", port);
    return text;
}

int ParseSeparators(LPCWSTR text, int* positions, int count)
{
    for (int i = 0; i < count; ++i)
        positions[i] = 0;
    if (IsEmptyText(text))
        return 0;
    int fields = 0;
    // The loop stops after `count` fields or when no comma remains. For example, `2,x,9` with a
    // count of 4 gives 2, 0, 0 and returns 3.
    for (LPCWSTR field = text; field && fields < count; ++fields) {
        LPCWSTR comma = wcschr(field, L',');
        const CWideString part = comma ? Part(field, comma) : CWideString(field);
        LPWSTR end = nullptr;
        const long number = wcstol(part, &end, 10);
        // wcstol skips leading white space, so ` 3` reads as 3. If the end pointer did not move,
        // the field held no digits.
        const bool digits = end != static_cast<LPCWSTR>(part);
        positions[fields] = digits && number >= 1 && number <= count ? static_cast<int>(number) : 0;
        field = comma ? comma + 1 : nullptr;
    }
    return fields;
}
