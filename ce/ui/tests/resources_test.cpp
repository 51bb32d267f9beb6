/*
 * Checks the lookup of dialog templates by number and the sorting of template rows into control
 * kinds. The resource tests register a template, then go through FindResourceW and LoadResource as
 * a program would, and read the last error when a step fails. Nothing here removes a registration,
 * so each resource test uses ids of its own. The row test needs no registration.
 */
#include <gtest/gtest.h>

#include "ce/errors.h"
#include "dialog_session.h"

namespace {

using ui_test::kTestDialog;

TEST(DialogResources, RegisteredDialogIsFoundAndLoadedByNumber) {
    ASSERT_TRUE(CeRegisterDialogResource(101, &kTestDialog));
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(101), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    // Comparing addresses shows that the registered template itself comes back, not a copy.
    EXPECT_EQ(LockResource(LoadResource(nullptr, found)), &kTestDialog);
}

TEST(DialogResources, ReRegisteringAnIdReplacesItsDialog) {
    constexpr DialogTemplate other{WS_POPUP, 0, 0, 10, 10, u"Other", 0, u"", {}};
    ASSERT_TRUE(CeRegisterDialogResource(300, &kTestDialog));
    ASSERT_TRUE(CeRegisterDialogResource(300, &other));
    EXPECT_EQ(LoadResource(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(300), RT_DIALOG)), &other);
}

TEST(DialogResources, LookupsThatFindNothingSayWhy) {
    ASSERT_TRUE(CeRegisterDialogResource(102, &kTestDialog));
    // Id 102 is registered, so the last case can fail only on its type, and the named case shows
    // that a string is not matched to a number.
    const struct {
        const char* what;
        LPCWSTR name;
        LPCWSTR type;
        DWORD error;
    } cases[] = {
        {"unregistered id", MAKEINTRESOURCEW(4711), RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"named resource", u"DIALOG102", RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"other resource type", MAKEINTRESOURCEW(102), MAKEINTRESOURCEW(6), ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Cleared so that an error left by the previous case cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(FindResourceW(nullptr, c.name, c.type), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    SetLastError(0);
    // A failed find can be passed straight on: the null handle gives null and an error.
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(DialogResources, RegistrationRefusesIdsOutsideAWordAndNullTemplates) {
    // Values on both sides of the accepted range 1 to 0xFFFF; 0x10000 is the first that needs more
    // than 16 bits.
    for (int id : {0, -1, 0x10000}) {
        SetLastError(0);
        EXPECT_FALSE(CeRegisterDialogResource(id, &kTestDialog)) << id;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << id;
    }
    EXPECT_FALSE(CeRegisterDialogResource(5, nullptr));
    EXPECT_TRUE(CeRegisterDialogResource(0xFFFF, &kTestDialog));
}

TEST(DialogTemplateRows, KindFollowsClassAndTypeBits) {
    using namespace dialog_rows;
    // Extra bits such as WS_GROUP, ES_AUTOHSCROLL and CBS_SORT must not change the kind.
    const struct {
        DialogControl row;
        DialogControlKind kind;
    } cases[] = {
        {PushButton(1, u"", 0, 0, 1, 1), DialogControlKind::PushButton},
        {Control(1, DialogControlClass::Button, BS_DEFPUSHBUTTON, u"", 0, 0, 1, 1), DialogControlKind::DefPushButton},
        {AutoRadioButton(1, u"", 0, 0, 1, 1, WS_GROUP), DialogControlKind::AutoRadioButton},
        {AutoCheckBox(1, u"", 0, 0, 1, 1), DialogControlKind::AutoCheckBox},
        {GroupBox(1, u"", 0, 0, 1, 1), DialogControlKind::GroupBox},
        {LeftText(1, u"", 0, 0, 1, 1), DialogControlKind::StaticText},
        {EditText(1, 0, 0, 1, 1, ES_AUTOHSCROLL), DialogControlKind::Edit},
        {ComboBox(1, 0, 0, 1, 1, CBS_DROPDOWNLIST), DialogControlKind::DropDownList},
        {ComboBox(1, 0, 0, 1, 1, CBS_DROPDOWN | CBS_SORT), DialogControlKind::DropDownCombo},
        {ComboBox(1, 0, 0, 1, 1, CBS_SIMPLE), DialogControlKind::Unsupported},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DialogControlKindOf(c.row), c.kind) << std::hex << c.row.style;
        // No case passes these two bits, so the row builders must add them.
        EXPECT_EQ(c.row.style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    }
}

}  // namespace
