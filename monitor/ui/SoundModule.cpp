/*
 * Finds the module whose WAVE resources are the printer's sounds, then plays or stops them through
 * the replaceable PlaySoundW call. The constructor walks the model data file, the language section
 * and the install folder in turn. Play records whether the start succeeded, and Stop purges only
 * then.
 */
#include "SoundModule.h"
#include "DriverFiles.h"
#include "LanguageSection.h"
#include "MonitorGlobals.h"
#include "SettingsReaders.h"
#include "SystemCalls.h"
#include "TraceScope.h"

CSoundModule::CSoundModule(LPCWSTR modelId, const CBaseInfo& printer) : m_hModule(nullptr), m_bLoaded(0), m_bPlaying(0)
{
    CTraceScope trace(L"CSoundModule::CSoundModule");
    WCHAR path[kPathChars];
    // Each early return leaves m_hModule null and m_bLoaded 0, so Play does nothing.
    if (!GetProfilePath(path, kPathChars, printer.DriverName, modelId, printer.PrinterName))
        return;
    m_strModelFile = path;
    WCHAR section[kPathChars];
    if (GetLanguageSection(section, sizeof(section), m_strModelFile) < 0)
        return;
    m_strLanguageSection = section;
    if (!GetInstallPath(path, kPathChars, printer.DriverName, modelId, printer.PrinterName))
        return;
    m_strInstallPath = path;

    WCHAR name[kPathChars];
    // A result of 0 means the key was found. The library path is the install folder followed by
    // the key's value, and it is loaded only when it fits a path buffer.
    if (GetLanguageValue(L"WAVRES", name, sizeof(name), m_strModelFile) == 0) {
        const CWideString library = m_strInstallPath + name;
        if (library.GetLength() < kPathChars) {
            m_soundLibrary.Reset(LoadLibraryW(library));
            m_hModule = m_soundLibrary.Get();
        }
        trace.Write(L"WAVRES = %s : %p\n", static_cast<LPCWSTR>(library), m_hModule);
    }
    // No sound library, or one that does not load: the resource library
    // holds the sounds.
    if (!m_hModule)
        m_hModule = ResourceModule();
    m_bLoaded = m_hModule ? 1 : 0;
}

CSoundModule::~CSoundModule() = default;

int CSoundModule::Play(int soundId)
{
    CTraceScope trace(L"CSoundModule::Play");
    // A resource id must fit in 16 bits for MAKEINTRESOURCEW, so ids outside 1 to 0xFFFF are
    // refused.
    if (soundId <= 0 || soundId > 0xFFFF || !m_bLoaded || !m_hModule)
        return 0;
    trace.Write(L"PlaySound : No.%d\n", soundId);
    m_bPlaying = SystemCalls().pfnPlaySoundW(MAKEINTRESOURCEW(soundId), m_hModule, kPlayFlags) ? 1 : 0;
    return m_bPlaying;
}

void CSoundModule::Stop()
{
    if (m_bLoaded && m_bPlaying) {
        // A null sound with SND_PURGE stops the sound that is playing.
        SystemCalls().pfnPlaySoundW(nullptr, nullptr, SND_PURGE);
        m_bPlaying = 0;
    }
}
