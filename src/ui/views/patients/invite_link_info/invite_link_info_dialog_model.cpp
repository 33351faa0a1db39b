#include "ui/views/patients/invite_link_info/invite_link_info_dialog_model.h"

#include "moc_invite_link_info_dialog_model.cpp"
