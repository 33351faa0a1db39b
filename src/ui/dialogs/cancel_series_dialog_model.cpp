#include "ui/dialogs/cancel_series_dialog_model.h"

#include "moc_cancel_series_dialog_model.cpp"
