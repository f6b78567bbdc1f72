// SPDX-License-Identifier: GPL-3.0-or-later
// Every copy of a typed password that the program makes on the heap is wiped before it is given back. This
// test binary replaces the global operators new and delete to look into each block as it is freed.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "support/AppFixture.h"

namespace {

// What the freed blocks are searched for while the search is armed, and how often it was found.
bool gArmed = false;
std::string_view gNeedle;
int gFreedCopies = 0;

void InspectFreedBlock(void* block) {
    if (!gArmed || block == nullptr) {
        return;
    }
    const std::size_t size = malloc_usable_size(block);
    const std::string_view bytes(static_cast<const char*>(block), size);
    if (bytes.find(gNeedle) != std::string_view::npos) {
        ++gFreedCopies;
    }
}

void* Allocate(std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

}  // namespace

// New is replaced as well, so that every block freed here was taken with malloc (a sanitizer checks the pairs).
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}

void operator delete(void* block) noexcept {
    InspectFreedBlock(block);
    std::free(block);
}
void operator delete(void* block, std::size_t /*size*/) noexcept {
    InspectFreedBlock(block);
    std::free(block);
}
void operator delete[](void* block) noexcept {
    InspectFreedBlock(block);
    std::free(block);
}
void operator delete[](void* block, std::size_t /*size*/) noexcept {
    InspectFreedBlock(block);
    std::free(block);
}

namespace {

using testing_support::AppWorld;
using testing_support::BlockOf;

// Long enough to live on the heap in any string.
constexpr std::string_view kPassword = "a long pass phrase of 32 chars!!";

class PasswordCopiesTest : public testing::Test {
protected:
    void SetUp() override {
        world.AddDrive(sim::MakeOnePasswordDrive("TVK0001", BlockOf(std::string(kPassword)), AppWorld::kStart));
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        gNeedle = kPassword;
        gFreedCopies = 0;
    }
    void TearDown() override { gArmed = false; }
    platform::HeadlessWindow& Window() { return *world.Toolkit().FindWindow("AuthenticateWindow"); }

    AppWorld world;
};

TEST_F(PasswordCopiesTest, CheckingEachKeystrokeLeavesNoCopyBehind) {
    const std::string typed(kPassword);  // the owner's own keystrokes, not a copy of the program's
    gArmed = true;
    Window().TypeText("AuthenticateTextField", typed);
    gArmed = false;
    EXPECT_TRUE(Window().IsEnabled("AuthenticateSubmit"));
    EXPECT_EQ(gFreedCopies, 0);
}

TEST_F(PasswordCopiesTest, SubmittingLeavesNoCopyBehind) {
    Window().TypeText("AuthenticateTextField", std::string(kPassword));
    gArmed = true;
    Window().Click("AuthenticateSubmit");
    gArmed = false;
    ASSERT_TRUE(world.Toolkit().FindWindow("UnlockedWindow")->IsVisible());
    EXPECT_EQ(gFreedCopies, 0);
}

// The password dialogs of the main settings window: checking, accepting and showing again the passwords typed.
class SettingsPasswordCopiesTest : public testing::Test {
protected:
    void SetUp() override {
        gNeedle = kPassword;
        gFreedCopies = 0;
    }
    void TearDown() override { gArmed = false; }
    platform::HeadlessWindow& Window() { return *world.Toolkit().FindWindow("MainSettingsWindow"); }
    // A blank drive in its first setup, planned with one area that is secure.
    void StartWithASecureArea(const char* serial) {
        world.AddDrive(sim::MakeBlankDrive(serial));
        world.App().showRealWindows = true;
        world.App().ApplicationDidFinishLaunching();
        world.Toolkit().OnModalRun("AreaSettingsWindow", [](platform::HeadlessWindow& dialog) {
            dialog.Click("Disk1SecureCheckBox");
            dialog.Click("AreaSettingsOKButton");
        });
        Window().Click("AreaSettingsButton");
    }
    // Types the password into `fields` and presses OK, with the search armed from the button's click on.
    void AcceptTyped(const char* window, std::vector<std::string> fields) {
        world.Toolkit().OnModalRun(window, [this, fields](platform::HeadlessWindow& dialog) {
            for (const auto& field : fields) {
                dialog.TypeText(field, typed_);
            }
            dialog.PressReturn();
        });
        gArmed = true;
        Window().Click("PasswordSettingsButton");
        gArmed = false;
    }

    const std::string typed_{kPassword};  // the owner's own keystrokes, not a copy of the program's
    AppWorld world;
};

TEST_F(SettingsPasswordCopiesTest, ThePasswordSettingsDialogLeavesNoCopyBehind) {
    StartWithASecureArea("TVK0002");
    AcceptTyped("PasswordSettingsWindow", {"PS_1stPasswordText", "PS_Again1stPasswordText"});
    ASSERT_EQ(world.App().PasswordSettingsParameters.strNew1stPassword.Text(), kPassword);
    AcceptTyped("PasswordSettingsWindow", {});  // reopened with the password shown again
    EXPECT_EQ(gFreedCopies, 0);
}

TEST_F(SettingsPasswordCopiesTest, ThePasswordChangeDialogLeavesNoCopyBehind) {
    world.AddDrive(sim::MakeUnlockedDrive("TVK0003", {BlockOf("first"), std::nullopt, 0}, AppWorld::kStart));
    world.App().showRealWindows = true;
    world.App().ApplicationDidFinishLaunching();
    world.Toolkit().FindWindow("UnlockingWindow")->Click("UnlockingSetup");
    AcceptTyped("PasswordChangeWindow",
                {"PC_Current1stPasswordText", "PC_New1stPasswordText", "PC_AgainNew1stPasswordText"});
    ASSERT_EQ(world.App().PasswordSettingsParameters.strNew1stPassword.Text(), kPassword);
    EXPECT_EQ(gFreedCopies, 0);
}

TEST_F(SettingsPasswordCopiesTest, TheKeyDialogLeavesNoCopyOfTheKeyBehind) {
    const std::string key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    gNeedle = key;
    StartWithASecureArea("TVK0004");
    Window().PickRadioTag("EncryptionKeyAutoManualSelectRadioButton", 1);
    world.Toolkit().OnModalRun("EncryptionKeyWindow", [&key](platform::HeadlessWindow& dialog) {
        if (dialog.ControlNamed("EncryptionKeyText").text.empty()) {  // no copy of the test's own
            dialog.TypeText("EncryptionKeyText", key);
        }
        dialog.PressReturn();
    });
    gArmed = true;
    Window().Click("EncryptionKeyButton");
    Window().Click("EncryptionKeyButton");  // reopened with the key shown again
    gArmed = false;
    EXPECT_EQ(world.App().StrEncryptionKey.Text(), key);
    EXPECT_EQ(gFreedCopies, 0);
}

}  // namespace
