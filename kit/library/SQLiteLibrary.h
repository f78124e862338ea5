// The record types of the thirteen library tables, in one include.
#pragma once

#include "kit/library/LibraryBindingRecords.h"
#include "kit/library/LibraryLayoutRecords.h"
#include "kit/library/LibraryRecord.h"
#include "kit/library/LibrarySettingsRecords.h"
#include "kit/library/LibraryWorkspaceRecords.h"
#include "kit/library/WorkspaceSlotPlacementPayload.h"
