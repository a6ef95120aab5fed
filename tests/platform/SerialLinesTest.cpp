#include <fcntl.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/UniqueFd.h"
#include "platform/control/ControlDevices.h"

namespace {

// A pseudo-terminal stands in for a serial port: it opens like one and keeps its settings,
// but has no modem lines to read.
TEST(SerialLinesTest, PortIsHeldWithoutSharingAndUnreadableLinesSayNothing) {
    platform::UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY));
    ASSERT_TRUE(master);
    ASSERT_EQ(::grantpt(master.Get()), 0);
    ASSERT_EQ(::unlockpt(master.Get()), 0);
    const std::string path = ::ptsname(master.Get());

    platform::ControlDevices& devices = platform::SystemControlDevices();
    std::unique_ptr<platform::SerialLines> port = devices.OpenSerial(path);
    ASSERT_TRUE(port);
    EXPECT_FALSE(devices.OpenSerial(path)) << "a second opening was allowed";
    EXPECT_EQ(port->ReadModemLines(), std::nullopt);
    port.reset();
    EXPECT_TRUE(devices.OpenSerial(path)) << "closing let the port go";
    EXPECT_FALSE(devices.OpenSerial("/dev/orvane-no-such-port"));
}

}  // namespace
