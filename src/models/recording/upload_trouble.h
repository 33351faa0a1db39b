#pragma once

#include "app_export.h"

#include <QString>

// Why the audio of a recording is not reaching the server. A server that is
// away and a server that answers but refuses are told apart: the first passes
// by itself when the connection returns, the second may need the therapist to
// try again or to tell us.
enum class UploadTrouble {
    none,
    offline, // no connection to the server: it is away or the network is down
    refused, // the server answers, but will not take the audio
    failed,  // minutes were given up after their attempts; they go out again later
    // Stored recordings that wait for the therapist, not for the server:
    diskRefused, // the disk takes no tramo files, so a stored recording cannot be prepared for sending
    audioLost,   // a recording kept in memory lost its end when Halvora closed
    unreadable,  // a stored recording cannot be opened any more
    keyOutOfReach, // stored recordings wait for the keyring, locked or silent this run
    sessionGone,   // the server no longer has the session: its audio is kept here, never sent
};

// What the screens say of an upload trouble, in one place so that the
// recording page, its mini window and Hoy say the same.
class APP_EXPORT UploadTroubleTexts
{
public:
    // The recording page's notice. `audioOnDisk` false: the session store
    // cannot write, and the audio is only in the program's memory. `recording`
    // false (paused, or finishing): it does not say the recording goes on.
    static QString recordingNotice(UploadTrouble trouble, bool audioOnDisk, bool recording = true);
    // The mini window's one short line.
    static QString miniDetail(UploadTrouble trouble, bool audioOnDisk);
    // Hoy's banner over the sessions still to process; without a trouble, the
    // sessions only take their time. `inMemory`: how many of them hold audio
    // the disk would not take (no text then says it is on this computer).
    static QString todayBanner(UploadTrouble trouble, int inMemory = 0);
};
