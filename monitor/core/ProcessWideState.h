#pragma once
// Every mutable process-wide variable of ikwmon and ikwtray (monitor/,
// support/, tray/), where it lives and why it is one per process rather than
// per thread or per object. Constants, thread-local values reached through a
// slot (the slot's index is listed) and the weave core's tables are not
// listed. A new process-wide variable is added here with its reason; one that
// can be handed to the code that uses it is not made process-wide.
//
// The monitoring run (monitor/core/MonitorGlobals.h):
//   g_BaseInfo, g_ModelSettings      PrMonitoringStart's printer, which the
//                                    later polling exports find from any thread
//   pMonitorBuffer                   the run's channel, from start to end
//   g_nHeldUsers (PollingExports)    binding users that runs took, for their ends
//   g_nRun (PollingExports)          the run a call that comes back from the
//                                    library may still store into
//   g_runLock (PollingExports)       every look at the five above by the polling
//                                    exports, which a host may call from several
//                                    threads at once
//   g_QbApiBase                      the one binding of the communication library
//   CQbApiBase::s_bProcessEnding     no library call or free while the process ends
//   CBaseInfo::s_bProcessEnding      the same for the driver registry mode
// Module handles (MonitorGlobals.h):
//   g_hOwnModule                     this library, set once at load
//   g_hResourceModule, g_hBitmapModule  the defaults a thread without modules of
//                                    its own reads
//   g_threadModules (slot)           each thread's own modules
//   g_threadContext (PrinterContext, slot)  each thread's printer context
// Status window and dialogs (monitor/ui):
//   g_nLastStatusSeen (DetailStatus) the last status a condition check saw, kept
//                                    from one status window to the next
//   g_lDoubleSidesRunning (DetailProgress)  one two-sided printing dialog per process
//   g_runsLock, g_pFirstRun, g_pLastRun (framework/DialogRun)  every thread's nested
//                                    dialog loops, so an end reaches the inner ones
//   g_registrationLock, g_registrations, g_bProcessEnding, g_classesAtUnload
//   (framework/controls/ControlLibrary)  window classes are per module: registered
//                                    once, taken back at the last user or unload
//   g_hookLock, g_threadHooks (framework/controls/TrackBar)  one message hook per
//                                    thread, counted, released when its last bar goes
// Ink features (monitor/ink):
//   g_pCurrentGauge (SectorGraph)    the gauge that paints: the window procedure of
//                                    the class finds it (its windows keep no data)
// Communication helpers (monitor/core):
//   g_frameSlot, g_codeSlot, g_setupOnce, g_hHandler (ExceptionGuard)  one
//                                    vectored handler and its two slots per process
//   g_szComputerName, g_computerNameOnce (RpcBinding)  read once
//   g_requestGate (SKeeperControl)   one status-agent request at a time in the
//                                    process
//   g_noJobs, g_noName (ProgressMeter)  empty answers of a meter without a core
//                                    (built at load, never written)
//   TvmaRpc*_ifspec, *_DispatchTable, *_AutoBindHandle  made by widl for the
//                                    remote procedure call interface
// Support library (support/):
//   g_calls, g_callsOnce (SystemCalls)  the one table of replaceable calls
//   g_playSound, g_htmlHelpOnce, g_pfnHtmlHelpW (SystemCalls)  libraries loaded on
//                                    first use and kept
//   g_bTraceLog (TraceScope)         the trace switch, read once at load
//   g_bAppLog, g_szAppLogPath (TraceScope)  the tray program's simple log
//   g_nTraceNesting, g_traceWriteLock (TraceScope)  one log file: indentation and
//                                    whole lines over all threads
//   g_nTraceOpenAttempts (TraceScope)  attempts to open that file, for tests
//   g_nScriptReads (InstallScript)   install-script files read, for tests
//   g_hStringModule (WideString)     the process's default string module
//   g_threadStringModule (WideString, slot)  each thread's own string module
//   g_stackLock, g_pNewest (ResourceLibrary)  the stack of loaded resource
//                                    libraries that set the default string module
//   g_lock, g_enables, g_holds, g_bHeapSet, g_pHeapSet, g_modules (DriverRegMode)
//                                    the driver's registry-access library: one per
//                                    process, loaded while any enable holds it
//   CRegModuleBase::s_module (RegModuleSet)  that library's handle
// Tray program (tray/):
//   g_pMainFrame (TrayIconApp)       the program's one tray window
//   g_bRegistryBound (TrayIconApp)   the driver registry mode switched on once
//   TaskbarCreatedMessage()::message (MainFrame)  registered once
