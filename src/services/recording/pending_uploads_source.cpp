/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "services/recording/pending_uploads_source.h"

PendingUploadsSource::~PendingUploadsSource() = default;
