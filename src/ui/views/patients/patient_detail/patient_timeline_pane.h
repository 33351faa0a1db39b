#pragma once

#include "app_export.h"

class PatientDetailViewModel;
class QWidget;

// The record's timeline on wide windows: the filter pills, the sessions,
// milestones, intake and general note on their rail, and a fold of long
// histories. It follows the model's changes; a placeholder pane draws the
// record's bones while it loads and never opens anything.
APP_EXPORT QWidget *newPatientTimelinePane(PatientDetailViewModel *viewModel, bool placeholder);
