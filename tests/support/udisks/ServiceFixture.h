// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <functional>
#include <optional>

#include "platform/linux/UDisks2Operations.h"
#include "support/udisks/FakeUDisks2.h"
#include "support/udisks/PrivateBus.h"

namespace udisks_test {

inline QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "udisks_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

// What the application's loop does while a disk operation waits: everything but user input.
inline void RunLoopUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
}

// The fake service on a private bus, and the disk operations talking to it.
class ServiceTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.Start());
        ASSERT_TRUE(fake_.Register(bus_.Connect(QStringLiteral("fake-udisks2"))));
        // A failed format step is looked at again for a short while only: the fake's partitions come back
        // within it.
        operations_.emplace(
            RunLoopUntil,
            [this] { return bus_.Connect(QStringLiteral("client")); },
            platform::UDisks2Timeouts{.rescan = std::chrono::milliseconds(400)});
    }

    // A USB drive with a disk "sdb" whose partitions 1 and 2 are mounted and 3 is not.
    void AddDataDisk(bool ejectable) {
        drive_ = fake_.AddDrive(QStringLiteral("drive_b"), ejectable);
        const QString sdb = fake_.AddBlockDevice(QStringLiteral("sdb"), drive_);
        sdb1_ = fake_.AddPartition(QStringLiteral("sdb1"), sdb);
        sdb2_ = fake_.AddPartition(QStringLiteral("sdb2"), sdb);
        const QString sdb3 = fake_.AddPartition(QStringLiteral("sdb3"), sdb);
        fake_.AddFilesystem(sdb1_, QStringLiteral("/media/owner/DATA"));
        fake_.AddFilesystem(sdb2_, QStringLiteral("/media/owner/MORE DATA"));
        fake_.AddFilesystem(sdb3, QString());
    }

    QCoreApplication& application_ = Application();
    PrivateBus bus_;
    FakeUDisks2 fake_;
    std::optional<platform::UDisks2Operations> operations_;
    QString drive_;
    QString sdb1_;
    QString sdb2_;
};

}  // namespace udisks_test
