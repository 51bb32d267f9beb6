// Finding parameters by name and copying their values in and out of a handle.
#include <cstdint>
#include <cstring>

#include "ce/text.h"
#include "liblog.h"
#include "param_internal.h"
#include "readable_text.h"

namespace {

const ParamDesc kUnreadableMark{};

// Addresses print in full; below 4 GiB this is the familiar eight digits.
constexpr const char* kUnreadableMessage = "Exception while accessing pointer at 0x%08lx";

unsigned long AddressOf(const void* pointer) {
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Names compared without regard to case. Callers mostly spell names as the table does, so
// the fold is consulted only where two units differ.
bool SameName(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        if (*a != *b && WcsFoldCase(*a) != WcsFoldCase(*b)) return false;
        if (*a == 0) return true;
    }
}

DWORD RowIndex(const ParamHandle* handle, const ParamDesc* row) { return static_cast<DWORD>(row - handle->table); }

// A name the table holds itself is readable; the usual caller passes a literal of the program.
bool NameReadable(const ParamDesc* table, const WCHAR* name) {
    if (TextInProgramImage(name)) return true;
    for (const ParamDesc* row = table; row && row->name; ++row) {
        if (row->name == name) return true;
    }
    return TextReadable(name);
}

// The value's place in the handle, or null when the row points outside it.
BYTE* ValueSlot(ParamHandle* handle, const ParamDesc* row, DWORD bytes) {
    const std::int64_t room = static_cast<std::int64_t>(handle->sizeInWords - 1) * sizeof(DWORD);
    if (row->position < 0 || row->position + static_cast<std::int64_t>(bytes) > room) return nullptr;
    return reinterpret_cast<BYTE*>(handle) + row->position;
}

// Whether the access declared by the size marker matches the row's type.
bool AccessMatches(DWORD type, LONG size) {
    if (type == ParamTypeInt) return size == ParamSizeInt;
    return (type == ParamTypeString || type == ParamTypeChoice) && size != ParamSizeInt;
}

DWORD CopyText(const WCHAR* text, std::size_t units, void* buffer, LONG size) {
    const std::size_t needed = (units + 1) * sizeof(WCHAR);
    if (static_cast<std::int64_t>(size) < static_cast<std::int64_t>(needed)) return 0;
    std::memcpy(buffer, text, units * sizeof(WCHAR));
    static_cast<WCHAR*>(buffer)[units] = 0;
    return static_cast<DWORD>(needed);
}

const WCHAR* ChoiceName(const ParamDesc* row, DWORD index) {
    if (!row->choices) return nullptr;
    for (DWORD i = 0; i < index; ++i) {
        if (!row->choices[i]) return nullptr;
    }
    return row->choices[index];
}

bool ChoiceIndex(const ParamDesc* row, const WCHAR* value, DWORD& index) {
    for (DWORD i = 0; row->choices && row->choices[i]; ++i) {
        if (WcsICmp(row->choices[i], value) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

// Stores the new value in the handle by the row's type; 0 when it is refused.
int StoreValue(ParamHandle* handle, const ParamDesc* row, const WCHAR* name, const void* value) {
    switch (ParamRowType(*row)) {
        case ParamTypeInt: {
            BYTE* slot = ValueSlot(handle, row, sizeof(DWORD));
            if (!slot) return 0;
            std::memcpy(slot, value, sizeof(DWORD));
            return 1;
        }
        case ParamTypeString: {
            const std::size_t needed = (WcsLen(static_cast<const WCHAR*>(value)) + 1) * sizeof(WCHAR);
            if (row->size < needed) return 0;
            BYTE* slot = ValueSlot(handle, row, row->size);
            if (!slot) return 0;
            std::memcpy(slot, value, needed);
            return 1;
        }
        default: {
            DWORD index = 0;
            if (!ChoiceIndex(row, static_cast<const WCHAR*>(value), index)) {
                LibLog(LogError, handle->libraryName, kParamSource, 303,
                       "\"%S\" is not a valid value for parameter \"%S\"", static_cast<const WCHAR*>(value), name);
                return 0;
            }
            BYTE* slot = ValueSlot(handle, row, sizeof(DWORD));
            if (!slot) return 0;
            std::memcpy(slot, &index, sizeof index);
            return 1;
        }
    }
}

}  // namespace

const ParamDesc* const ParamUnreadable = &kUnreadableMark;

const ParamDesc* ParamFind(ParamHandle* handle, const WCHAR* name) {
    if (!handle) return nullptr;
    if (!NameReadable(handle->table, name)) {
        LibLog(LogError, handle->libraryName, kParamSource, 86, kUnreadableMessage, AddressOf(name));
        return ParamUnreadable;
    }
    for (const ParamDesc* row = handle->table; row && row->name; ++row) {
        if (SameName(row->name, name)) return row;
    }
    return nullptr;
}

DWORD ParamGet(ParamHandle* handle, const WCHAR* name, void* buffer, LONG size) {
    const ParamDesc* row = ParamFind(handle, name);
    if (row == ParamUnreadable) return 0;
    if (!row) {
        if (handle) LibLog(LogError, handle->libraryName, kParamSource, 220, "Unknown parameter \"%S\"", name);
        return 0;
    }
    const DWORD type = ParamRowType(*row);
    if (!AccessMatches(type, size)) return 0;
    if (handle->beforeGet && !handle->beforeGet(handle, RowIndex(handle, row))) return 0;
    if (row->position == ParamNotStored) return 0;  // nothing in the handle to copy

    if (type == ParamTypeString) {
        const BYTE* slot = ValueSlot(handle, row, row->size);
        if (!slot || row->size < sizeof(WCHAR)) return 0;
        const auto* text = reinterpret_cast<const WCHAR*>(slot);
        std::size_t units = WcsLenBounded(text, row->size / sizeof(WCHAR));
        if (units == row->size / sizeof(WCHAR)) --units;  // never more than the row holds
        return CopyText(text, units, buffer, size);
    }
    const BYTE* slot = ValueSlot(handle, row, sizeof(DWORD));
    if (!slot) return 0;
    if (type == ParamTypeInt) {
        std::memcpy(buffer, slot, sizeof(DWORD));
        return sizeof(DWORD);
    }
    DWORD index;
    std::memcpy(&index, slot, sizeof index);
    const WCHAR* choice = ChoiceName(row, index);
    return choice ? CopyText(choice, WcsLen(choice), buffer, size) : 0;
}

int ParamSet(ParamHandle* handle, const WCHAR* name, const void* value, LONG size, BOOL doNotStore) {
    const ParamDesc* row = ParamFind(handle, name);
    if (row == ParamUnreadable) return 0;
    if (!row) {
        if (handle) LibLog(LogError, handle->libraryName, kParamSource, 356, "Unknown parameter \"%S\"", name);
        return 0;
    }
    if (row->flags & ParamNeverSet) return 0;
    const DWORD type = ParamRowType(*row);
    if (!AccessMatches(type, size)) return 0;
    if (handle->openFlag && (row->flags & ParamBeforeOpen)) {
        LibLog(LogError, handle->libraryName, kParamSource, 272, "\"%S\" parameter can only be set before Open()",
               name);
        return 0;
    }
    // Checked before any hook sees the value. Text is followed to its terminator; of an
    // integer only the null pointer is caught, to keep the common set free of system calls.
    const bool readable = type == ParamTypeInt ? value != nullptr : TextReadable(static_cast<const WCHAR*>(value));
    if (!readable) {
        LibLog(LogError, handle->libraryName, kParamSource, 296, kUnreadableMessage, AddressOf(value));
        return 0;
    }

    const DWORD index = RowIndex(handle, row);
    int result = 1;
    if (handle->beforeSet) {
        result = handle->beforeSet(handle, index, value);
        if (!result) return 0;
    }
    if (row->position != ParamNotStored) {
        if (!StoreValue(handle, row, name, value)) return 0;
        result = 1;
    }
    if (handle->afterSet) {
        result = handle->afterSet(handle, index);
        if (!result) return 0;
    }
    if (doNotStore || handle->registryKey[0] == 0) return result;
    ParamPersist(handle, name, type, value);
    return result;
}
