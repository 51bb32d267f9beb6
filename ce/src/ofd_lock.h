// Open-file-description locks of one byte: dropped by the kernel when the last descriptor of
// the open file goes, so a process that dies leaves none behind.
#pragma once

#include <sys/types.h>

#include "wait_deadline.h"

// Takes a shared (F_RDLCK) or exclusive (F_WRLCK) lock, or drops it (F_UNLCK); with wait, blocks
// until it can.
bool OfdLock(int fd, off_t byte, short type, bool wait);

// Takes the exclusive lock, blocking until whoever holds it lets go or the deadline passes.
bool OfdLockUntil(int fd, off_t byte, const WaitDeadline& deadline);
