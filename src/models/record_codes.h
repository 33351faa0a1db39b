#pragma once

#include "app_export.h"

namespace models {

// Integer codes that appointments, patients, sessions and transcript turns
// carry and that several screens read. The records keep the server's integer
// unchanged; these name the values and say how the whole app reads them, so
// the agenda, the patient record and the patient side never disagree.
class APP_EXPORT RecordCodes
{
public:
    RecordCodes() = delete;

    // An appointment's `modality` and a patient's `modalidadHabitual`:
    // 1 is online, any other value in person.
    static constexpr int modalityOnline = 1;
    static constexpr int modalityInPerson = 0;
    static constexpr bool isOnline(int modality) { return modality == modalityOnline; }

    // An appointment's `status`: 2 and 4 are confirmed; 0 is a booking
    // request whose deposit is unpaid; every other value is not yet confirmed.
    static constexpr int statusUnpaidRequest = 0;
    static constexpr int statusConfirmed = 2;
    static constexpr int statusConfirmedToo = 4;
    static constexpr bool isConfirmed(int status) { return status == statusConfirmed || status == statusConfirmedToo; }
    static constexpr bool isUnpaidRequest(int status) { return status == statusUnpaidRequest; }

    // A session's `estadoTranscripcion`.
    static constexpr int transcriptRecording = 0;
    static constexpr int transcriptTranscribing = 1;
    static constexpr int transcriptJoining = 2;
    static constexpr int transcriptComplete = 3;
    static constexpr int transcriptCompleteWithMissingSegments = 4;

    // A transcript turn's `rol`: 1 the therapist, 2 the patient, any other
    // value a speaker nobody has assigned yet.
    enum class Speaker { therapist, patient, unassigned };
    static constexpr int rolTherapist = 1;
    static constexpr int rolPatient = 2;
    static constexpr Speaker speakerOf(int rol)
    {
        return rol == rolTherapist ? Speaker::therapist : rol == rolPatient ? Speaker::patient : Speaker::unassigned;
    }

    // Weekdays of a fixed series: 1 Monday to 7 Sunday. (The weekly-schedule
    // API counts Sunday as 0; that conversion belongs to its client.)
    static constexpr int monday = 1;
    static constexpr int sunday = 7;
    static constexpr bool isSeriesWeekday(int weekday) { return weekday >= monday && weekday <= sunday; }

    // An appointment's `cadence`.
    static constexpr int cadenceOnce = 0;
    static constexpr int cadenceWeekly = 1;
    static constexpr int cadenceEveryTwoWeeks = 2;
    static constexpr int cadenceMonthly = 3;
};

} // namespace models
