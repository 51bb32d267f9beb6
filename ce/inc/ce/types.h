// Basic types of the platform, declared for Linux.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using INT32 = std::int32_t;
using USHORT = std::uint16_t;
using UCHAR = std::uint8_t;
using WCHAR = char16_t;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPDWORD = DWORD*;
using PBYTE = BYTE*;
using LPBYTE = BYTE*;
// Words that carry addresses are pointer-sized on this platform.
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using LPARAM = std::intptr_t;
using WPARAM = std::uintptr_t;
using LRESULT = std::intptr_t;
using SIZE_T = std::size_t;
using HRESULT = std::int32_t;

using HANDLE = void*;
using HMODULE = struct HMODULE__*;
using HINSTANCE = HMODULE;
using HKEY = struct HKEY__*;
using HWND = struct HWND__*;
using HRSRC = struct HRSRC__*;
using HGLOBAL = void*;
using FARPROC = void (*)();
using REGSAM = DWORD;

// BOOL is a plain int and calls such as KernelIoControl promise only a nonzero result on success,
// so test against FALSE rather than comparing with TRUE.
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
// All bits set at pointer width, so a null check does not catch it. It is const rather than
// constexpr because reinterpret_cast is not allowed in a constant expression.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
// A computed time-out that reaches this value waits forever; the longest finite one is 0xFFFFFFFE
// ms, about 49.7 days.
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
// Counts units, not bytes: a WCHAR buffer of this length takes 520 bytes.
inline constexpr std::size_t MAX_PATH = 260;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

#define WINAPI
#define CALLBACK
