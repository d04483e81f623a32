/*
 * Starts the runtime, the globals and the main window in that order, then hands control to the
 * message loop.
 */
#include "app/program_main.h"

#include "ui/globals.h"
#include "platform/ui_runtime.h"
#include "ui/main_window_layout.h"
#include "ui/texts.h"

int ProgramMain() {
    if (!platform::SetUpRuntime()) {
        platform::FatalError(texts::kLayoutUnreadable);
    }
    InitGlobals();
    // Registered right after InitGlobals, so the globals it created are released when the program
    // exits.
    platform::RegisterExitRoutine(ReleaseGlobals);
    StartupRoutine();
    platform::LoadWindow(MainWindowLayout());
    platform::RunMessageLoop();
    return 0;
}

int StartupRoutine() { return 0; }
