/* A stand-in for Wine's MCI sequencer driver (mciseq.dll), put beside a card under test: it plays
 * nothing, writes every command it gets to mci.log beside itself, and ends each play after a
 * quarter of a second with the notification a real tune sends when it has played to its end, so
 * the player's looping can be watched without a MIDI synthesizer. Everything runs on the thread
 * that sends the commands: the end comes as a timer of that thread. */
#include <windows.h>
#include <mmddk.h>
#include <mmsystem.h>
#include <stdio.h>

/* Exported by the system's winmm for MCI drivers, but declared by no header of the cross compiler. */
BOOL WINAPI mciDriverNotify(HANDLE callback, MCIDEVICEID device, UINT status);

static wchar_t logPath[MAX_PATH];
static DWORD mode = MCI_MODE_STOP;
static MCIDEVICEID device;
static HWND notifyWindow;
static UINT_PTR endTimer;

static void note(const char* what) {
    FILE* log = _wfopen(logPath, L"a");
    if (log != NULL) {
        fprintf(log, "%lu %s\n", (unsigned long)GetTickCount(), what);
        fclose(log);
    }
}

static void cancelEnd(void) {
    if (endTimer != 0)
        KillTimer(NULL, endTimer);
    endTimer = 0;
}

static void CALLBACK endOfTune(HWND unused, UINT message, UINT_PTR timer, DWORD time) {
    (void)unused;
    (void)message;
    (void)timer;
    (void)time;
    cancelEnd();
    if (mode != MCI_MODE_PLAY)
        return;
    mode = MCI_MODE_STOP;
    note("end");
    HWND window = notifyWindow;
    notifyWindow = NULL;
    if (window != NULL)
        mciDriverNotify(window, device, MCI_NOTIFY_SUCCESSFUL);
}

static LRESULT command(UINT message, DWORD_PTR flags, DWORD_PTR parameters) {
    switch (message) {
    case MCI_OPEN_DRIVER:
        note("open");
        return 0;
    case MCI_CLOSE_DRIVER:
        cancelEnd();
        mode = MCI_MODE_STOP;
        notifyWindow = NULL;
        note("close");
        return 0;
    case MCI_PLAY: {
        const MCI_GENERIC_PARMS* p = (const MCI_GENERIC_PARMS*)parameters;
        cancelEnd();
        mode = MCI_MODE_PLAY;
        notifyWindow = (flags & MCI_NOTIFY) && p != NULL ? (HWND)p->dwCallback : NULL;
        note((flags & MCI_NOTIFY) ? "play notify" : "play");
        endTimer = SetTimer(NULL, 0, 250, endOfTune);
        return 0;
    }
    case MCI_STOP: {
        cancelEnd();
        HWND window = notifyWindow;
        notifyWindow = NULL;
        mode = MCI_MODE_STOP;
        note("stop");
        if (window != NULL)
            mciDriverNotify(window, device, MCI_NOTIFY_ABORTED);
        return 0;
    }
    case MCI_SEEK:
        note("seek");
        return 0;
    case MCI_STATUS: {
        MCI_STATUS_PARMS* p = (MCI_STATUS_PARMS*)parameters;
        if (p == NULL || !(flags & MCI_STATUS_ITEM))
            return MCIERR_MISSING_PARAMETER;
        switch (p->dwItem) {
        case MCI_STATUS_MODE:
            p->dwReturn = MAKEMCIRESOURCE(mode, mode);
            return MCI_RESOURCE_RETURNED;
        case MCI_STATUS_LENGTH:
            p->dwReturn = 1000;
            return 0;
        default:
            p->dwReturn = 0;
            return 0;
        }
    }
    default:
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

LRESULT CALLBACK DriverProc(DWORD_PTR id, HDRVR driver, UINT message, LPARAM first, LPARAM second) {
    switch (message) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_CLOSE:
    case DRV_QUERYCONFIGURE:
    case DRV_INSTALL:
    case DRV_REMOVE:
        return 1;
    case DRV_OPEN: {
        MCI_OPEN_DRIVER_PARMS* open = (MCI_OPEN_DRIVER_PARMS*)second;
        if (open == NULL)
            return 1;
        open->wCustomCommandTable = MCI_NO_COMMAND_TABLE;
        open->wType = MCI_DEVTYPE_SEQUENCER;
        device = open->wDeviceID;
        return open->wDeviceID;
    }
    }
    if (message >= DRV_MCI_FIRST && message <= DRV_MCI_LAST)
        return command(message, (DWORD_PTR)first, (DWORD_PTR)second);
    return DefDriverProc(id, driver, message, first, second);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        /* Kept loaded when the device closes, so no timer of it outlives its code. */
        HMODULE self;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           (LPCWSTR)(void*)DriverProc, &self);
        const DWORD length = GetModuleFileNameW(instance, logPath, MAX_PATH);
        wchar_t* slash = length > 0 ? wcsrchr(logPath, L'\\') : NULL;
        if (slash != NULL)
            wcscpy(slash + 1, L"mci.log");
    }
    return TRUE;
}
