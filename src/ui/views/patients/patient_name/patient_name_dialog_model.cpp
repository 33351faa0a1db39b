#include "ui/views/patients/patient_name/patient_name_dialog_model.h"

#include "moc_patient_name_dialog_model.cpp"
