// Events as kernel objects, for the parts of the kernel that signal an event they hold (the
// interrupt service keeps the event bound to a system interrupt).
#pragma once

#include "ce/kernel_object.h"

bool CeIsEvent(const CeKernelObject& object);
// SetEvent on the object; false when it is no event.
bool CeSignalEvent(CeKernelObject& object);
