// System information: product number and version, serial number, MAC address, versions of
// the board support and the boot loader, the image's build date and the RAM and flash sizes,
// as read-only parameters of a parameter-engine handle with library name "SYS". The board's
// data is read once per SysInit; each value is computed on its first read and kept.
#pragma once

#include "ce/types.h"

using SysHandle = void*;

struct SysVersion {
    DWORD major;
    DWORD minor;
    DWORD build;
};

// The parameters (integers unless said).
inline constexpr const WCHAR* SysParamPid8 = u"PID8";
inline constexpr const WCHAR* SysParamSerial8 = u"Serial8";
inline constexpr const WCHAR* SysParamPid8Serial8 = u"PID8Serial8";  // string, 16 digits
inline constexpr const WCHAR* SysParamMac = u"Mac";                  // string, 12 hex digits
inline constexpr const WCHAR* SysParamBspVersion = u"BspVersion";
inline constexpr const WCHAR* SysParamEbootVersion = u"EbootVersion";
inline constexpr const WCHAR* SysParamBuildDate = u"BuildDate";  // string
inline constexpr const WCHAR* SysParamRamMB = u"RamMB";
inline constexpr const WCHAR* SysParamFlashMB = u"FlashMB";

// A new handle, or null.
SysHandle SysInit();
// 1 freed; 0 for an invalid handle.
BOOL SysDeinit(SysHandle handle);
// 4 with the value in *value; 0 when the handle, the name or the value is refused.
DWORD SysGetParam(SysHandle handle, const WCHAR* name, DWORD* value);
// Bytes copied with the terminator; 0 when refused or when the buffer is too small. Sizes
// above 4096 bytes count as 4096.
DWORD SysGetParamString(SysHandle handle, const WCHAR* name, WCHAR* buffer, DWORD bufferBytes);
// Major 2, minor 6, build 0; a null pointer is reported in the debug output.
void SysGetVersion(SysVersion* version);
