// The platform's interfaces as the system code sees them.
#pragma once

#include "ce/types.h"
#include "ce/errors.h"
#include "ce/text.h"
#include "ce/format.h"
#include "ce/sync.h"
#include "ce/debug.h"
#include "ce/module_state.h"
#include "ce/files.h"
#include "ce/safe_read.h"
#include "ce/registry.h"
#include "ce/kernel.h"
#include "ce/modules.h"
#include "ce/filesys.h"
#include "ce/board_ioctl.h"
