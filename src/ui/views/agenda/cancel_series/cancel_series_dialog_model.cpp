#include "ui/views/agenda/cancel_series/cancel_series_dialog_model.h"

#include "moc_cancel_series_dialog_model.cpp"
