#pragma once
// The module that the status window's notification sounds come from: the
// sound library that the model data names (key "WAVRES" of the language
// section, in the install folder), else the language resource library.
// Sounds are WAVE resources played by id, asynchronously, through the table
// of replaceable calls (PlaySoundW).
#include "BaseInfo.h"
#include "ObjectBase.h"
#include "UniqueHandle.h"
#include "WideString.h"
#include <windows.h>
#include <mmsystem.h>

class CSoundModule : public CObjectBase
{
public:
    // The module of the printer that printer names (driver, printer) and of
    // the model: the sound library when the model names one and it loads,
    // else the resource library (ResourceModule()). Nothing is loaded
    // (IsLoaded 0) without a model data file, language section or install
    // folder.
    CSoundModule(LPCWSTR modelId, const CBaseInfo& printer);
    // Frees the sound library (never the resource library).
    ~CSoundModule() override;
    CSoundModule(const CSoundModule&) = delete;
    CSoundModule& operator=(const CSoundModule&) = delete;

    // PlaySoundW of WAVE resource soundId from the module, without waiting,
    // without a default sound. Id 0 or no module plays nothing (0). The
    // result is kept as the playing flag and returned.
    int Play(int soundId);
    // Stops a sound that Play started (when the playing flag is set).
    void Stop();

    int IsLoaded() const { return m_bLoaded; }
    HMODULE GetModule() const { return m_hModule; }
    int GetPlaying() const { return m_bPlaying; }
    void SetPlaying(int playing) { m_bPlaying = playing; }
    // True when the module is the model's sound library (loaded here).
    bool HoldsSoundLibrary() const { return m_soundLibrary.IsValid(); }

    // Flags of every sound.
    static constexpr DWORD kPlayFlags = SND_RESOURCE | SND_NOWAIT | SND_NODEFAULT | SND_ASYNC;

private:
    CWideString m_strModelFile;
    CWideString m_strLanguageSection;
    HMODULE m_hModule; // the sound library or the resource library, not owned
    int m_bLoaded;
    int m_bPlaying;
    CWideString m_strInstallPath;
    CModuleHandle m_soundLibrary; // the model's sound library when it loaded
};
