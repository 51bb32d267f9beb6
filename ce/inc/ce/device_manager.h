// The device manager: drivers registered under HKEY_LOCAL_MACHINE\Drivers\BuiltIn are
// activated by key path and then found by their legacy name (for example I2C1:). Active
// devices belong to the module: they stay until it is power-cycled.
#pragma once

#include "ce/types.h"

enum DeviceSearchType {
    DeviceSearchByLegacyName = 0,
    DeviceSearchByDeviceName = 1,
    DeviceSearchByBusName = 2,
    DeviceSearchByGuid = 3,
    DeviceSearchByParent = 4
};

struct DEVMGR_DEVICE_INFORMATION {
    DWORD dwSize;  // set by the caller to sizeof(DEVMGR_DEVICE_INFORMATION)
    HANDLE hDevice;
    HANDLE hParentDevice;
    WCHAR szLegacyName[6];
    WCHAR szDeviceKey[MAX_PATH];
    WCHAR szDeviceName[MAX_PATH];
    WCHAR szBusName[MAX_PATH];
};

HANDLE FindFirstDevice(DeviceSearchType searchType, LPCVOID searchParam, DEVMGR_DEVICE_INFORMATION* info);
BOOL FindClose(HANDLE search);
HANDLE ActivateDeviceEx(const WCHAR* registryPath, LPCVOID registryContext, DWORD contextCount, LPVOID context);
