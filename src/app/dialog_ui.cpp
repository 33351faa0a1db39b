/*
 * Fills a hash that maps each dialog type to a function making that dialog's widget, then hands
 * the whole hash to the dialog service found through the locator. No dialog is made here: a
 * builder runs when it is called with a request, and returns a new widget that has taken over the
 * completer. The locator must already have an entry for the dialog service when this runs. A new
 * kind of dialog needs its own entry in the hash.
 */
#include "app/dialog_ui.h"

#include "core/dialog_service.h"
#include "core/service_locator.h"
#include "ui/views/agenda/cancel_series/cancel_series_dialog.h"
#include "ui/views/recording/consent_warning/consent_warning_dialog.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/dialogs/info_alert_dialog.h"
#include "ui/views/session/install_app/install_app_dialog.h"
#include "ui/views/patients/invite_link_info/invite_link_info_dialog.h"
#include "ui/views/patients/patient_name/patient_name_dialog.h"
#include "ui/dialogs/placeholder_dialog.h"
#include "ui/views/today/search_palette/search_palette_dialog.h"
#include "ui/views/recording/start_session/start_session_dialog.h"
#include "ui/dialogs/transcript_excerpt_dialog.h"
#include "ui/dialogs/transcript_quote_picker_dialog.h"
#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog.h"

namespace {

// A dialog whose content is not built yet names its type until it is.
[[maybe_unused]] core::DialogBuilder placeholder(DialogType type)
{
    // The type is captured by value because the returned builder outlives this call. It has the
    // same signature as the real builders below, so it can stand in an entry until the real widget
    // replaces it.
    return [type](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
        return new PlaceholderDialog(toString(type), request, std::move(completer));
    };
}

} // namespace

void setupDialogUi()
{
    // The keys are plain integers, so the enum value is cast in every entry. Code that names a
    // dialog by number must use the same cast: the session launch service, for example, is given
    // int(DialogType::startSession), which is the key of the StartSessionDialog entry below.
    // QHash::insert replaces the value of an equal key, so a second entry for one type would
    // silently drop the first.
    QHash<int, core::DialogBuilder> builders;
    builders.insert(int(DialogType::infoAlert),
                    [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                        // The completer arrives by value and is moved on, leaving the dialog as
                        // its holder. The request is only borrowed by the builder for the length
                        // of the call.
                        return new InfoAlertDialog(request, std::move(completer));
                    });
    builders.insert(int(DialogType::patientName),
                    [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                        return new PatientNameDialog(request, std::move(completer));
                    });
    builders.insert(int(DialogType::transcriptExcerpt),
                    [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                        return new TranscriptExcerptDialog(request, std::move(completer));
                    });
    builders.insert(int(DialogType::startSession),
                    [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                        return new StartSessionDialog(request, std::move(completer));
                    });
    builders.insert(int(DialogType::transcriptQuotePicker),
                    [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                        return new TranscriptQuotePickerDialog(request, std::move(completer));
                    });
    builders.insert(int(DialogType::installApp),
                    [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                        return new InstallAppDialog(request, std::move(completer));
                    });
    builders.insert(int(DialogType::consentWarning),
                    [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                        return new ConsentWarningDialog(request, std::move(completer));
                    });
    builders.insert(int(DialogType::inviteLinkInfo),
                    [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                        return new InviteLinkInfoDialog(request, std::move(completer));
                    });
    builders.insert(int(DialogType::uploadingChunks),
                    [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                        return new UploadingChunksDialog(request, std::move(completer));
                    });
    builders.insert(int(DialogType::cancelSeries),
                    [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                        return new CancelSeriesDialog(request, std::move(completer));
                    });
    builders.insert(int(DialogType::searchPalette),
                    [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                        return new SearchPaletteDialog(request, std::move(completer));
                    });
    // The builders are passed in one call, after the last insert; an entry added to the local hash
    // below this line would not be part of what is registered.
    core::locator().get<core::DialogService>().registerCustomDialogBuilders(builders);
}
