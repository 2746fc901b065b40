#include "kit/Serial.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kit/Errors.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using kit::SerialError;
using kit::serial::Port;
using kit::serial::PortInfo;
using kit::serial::Timeouts;

namespace {

// A pseudo-terminal: the test plays the device on the master side, the port opens the slave by name.
class Pty {
public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        name_ = ::ptsname(master_);
    }
    ~Pty() { closeMaster(); }

    const std::string& name() const { return name_; }

    void send(std::string_view bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t r = ::write(master_, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(r, 0);
            done += static_cast<size_t>(r);
        }
    }

    // Exactly n bytes from the port's side, or what came before the wait ran out.
    std::string receive(size_t n) {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + bw::test::WAIT_LIMIT;
        while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];
            ssize_t r = ::read(master_, buffer, std::min(sizeof buffer, n - out.size()));
            if (r <= 0) break;
            out.append(buffer, static_cast<size_t>(r));
        }
        return out;
    }

    void closeMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string name_;
};

// Bytes written on the master side reach the slave's input asynchronously: wait until the port sees
// them (bounded, so a fault fails the test instead of hanging it).
size_t waitAvailable(Port& port, size_t n) {
    auto deadline = std::chrono::steady_clock::now() + bw::test::WAIT_LIMIT;
    size_t have = port.available();
    while (have < n && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        have = port.available();
    }
    return have;
}

// Waits that only end a test that would otherwise hang.
Timeouts patient() {
    return Timeouts{bw::test::WAIT_LIMIT, bw::test::WAIT_LIMIT, bw::test::WAIT_LIMIT};
}

}  // namespace

TEST(SerialHardwareId, FollowsTheWindowsForm) {
    struct Case {
        int vid, pid;
        std::string serial, expected;
    };
    const Case cases[] = {
        {0x1A86, 0x7523, "", "USB\\VID_1A86&PID_7523"},
        {0x7c2e, 0x1026, "A1b2", "USB\\VID_7C2E&PID_1026\\A1b2"},          // upper-case hex, serial as it is
        {0x4d8, 0xdf, "12 3\\x\xC3\xA9", "USB\\VID_04D8&PID_00DF\\123x"},  // padded; odd bytes left out
        {0x4B4, 0x102, " ", "USB\\VID_04B4&PID_0102"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kit::serial::usbHardwareId(c.vid, c.pid, c.serial), c.expected) << c.expected;
    }
    // Device recognition looks for this text anywhere in the id, byte for byte.
    EXPECT_NE(kit::serial::usbHardwareId(0x1A86, 0x7523, "5&2D").find("USB\\VID_1A86&PID_7523"),
              std::string::npos);
}

TEST(SerialPortList, InstalledProviderReplacesTheSystemList) {
    std::vector<PortInfo> simulated = {
        {"/dev/pts/7", "simulated prop", kit::serial::usbHardwareId(0x7C2E, 0x1026, "SIM1")},
        {"/dev/pts/8", "simulated remote", kit::serial::usbHardwareId(0x04D8, 0x00DF)},
    };
    {
        kit::serial::ScopedPortLister lister([&] { return simulated; });
        auto ports = kit::serial::listPorts();
        ASSERT_EQ(ports.size(), 2u);
        EXPECT_EQ(ports[1].name, "/dev/pts/8");
        EXPECT_EQ(ports[1].hardwareId, "USB\\VID_04D8&PID_00DF");
        simulated.pop_back();  // a port unplugged between two scans
        EXPECT_EQ(kit::serial::listPorts().size(), 1u);
    }
    // Back on the system's list, which has no simulator ports (and may be empty in a container).
    for (const PortInfo& p : kit::serial::listPorts()) {
        EXPECT_FALSE(p.name.empty());
        EXPECT_NE(p.name, "/dev/pts/7");
    }
}

TEST(SerialPortList, ExtraPortLinesMayOmitIdAndDescription) {
    bw::test::TempDir dir;
    const std::string file = (dir / "ports").string();
    std::ofstream(file) << "/dev/pts/90\tUSB\\VID_7C2E&PID_1026\tprop\r\n\n/dev/pts/91\n/dev/pts/92\tid\n";
    const auto ports = kit::serial::readExtraPorts(file);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].hardwareId, "USB\\VID_7C2E&PID_1026");
    EXPECT_EQ(ports[0].description, "prop");
    EXPECT_EQ(ports[1].name, "/dev/pts/91");
    EXPECT_EQ(ports[1].hardwareId, "");
    EXPECT_EQ(ports[1].description, "/dev/pts/91");
    EXPECT_EQ(ports[2].hardwareId, "id");
    EXPECT_TRUE(kit::serial::readExtraPorts((dir / "missing").string()).empty());
}

TEST(SerialPort, OpenFailuresRaiseWithTheReason) {
    Pty pty;
    ASSERT_FALSE(pty.name().empty());
    struct Case {
        std::string name;
        int baud;
        std::string reason;
    };
    const Case cases[] = {
        {"/dev/ttyNoSuchPort", 115200, "No such file or directory"},
        {"/dev/null", 115200, "not a serial port"},
        {pty.name(), 12345, "unsupported baud rate"},
    };
    for (const Case& c : cases) {
        try {
            Port port(c.name, c.baud);
            ADD_FAILURE() << c.name << " opened";
        } catch (const SerialError& e) {
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(SerialPort, IsExclusiveUntilClosed) {
    Pty pty;
    auto first = std::make_unique<Port>(pty.name());
    EXPECT_THROW(Port second(pty.name()), SerialError);
    first->close();
    EXPECT_FALSE(first->isOpen());
    first->close();  // harmless
    Port third(pty.name());
    EXPECT_TRUE(third.isOpen());
    first.reset();  // destroying a closed port leaves the open one alone
    EXPECT_THROW(Port fourth(pty.name()), SerialError);
}

TEST(SerialPort, MovesRawBytesBothWays) {
    Pty pty;
    Port port(pty.name());
    port.setTimeouts(patient());
    EXPECT_EQ(port.baudRate(), 115200);

    // Nothing is translated: no CR/LF mapping, no echo, no signal or flow-control characters.
    EXPECT_EQ(port.write("v\n"), 2u);
    EXPECT_EQ(pty.receive(2), "v\n");
    const std::string bytes("\r\n\x03\x11\x13\x7f\x00\xff", 8);
    pty.send(bytes);
    EXPECT_EQ(port.read(8), bytes);

    pty.send("HW:KX2");
    EXPECT_EQ(waitAvailable(port, 6), 6u);
    EXPECT_EQ(port.read(2), "HW");
    EXPECT_EQ(port.available(), 4u);  // counted after part of the bytes was read
    port.setTimeouts(Timeouts{});     // zero read time-out: a read takes what is there, up to n
    EXPECT_EQ(port.read(100), ":KX2");

    port.setTimeouts(patient());
    port.setBaudRate(9600);
    EXPECT_EQ(port.baudRate(), 9600);
    pty.send("x");
    EXPECT_EQ(port.read(1), "x");
}

TEST(SerialPort, ReadsWithNothingThereEndAtTheDeadline) {
    Pty pty;
    Port port(pty.name());
    EXPECT_EQ(port.available(), 0u);
    EXPECT_EQ(port.read(5), "");  // zero read time-out: what is there now
    port.setTimeouts(Timeouts{20ms, 20ms, 20ms});
    EXPECT_EQ(port.read(5), "");
    EXPECT_EQ(port.readLine(), "");

    pty.send("OK");  // a line without its end comes back as far as it got
    ASSERT_EQ(waitAvailable(port, 2), 2u);
    EXPECT_EQ(port.readLine(), "OK");
}

TEST(SerialPort, ReadLineSplitsAtTheTerminatorOrTheLimit) {
    Pty pty;
    Port port(pty.name());
    port.setTimeouts(patient());

    pty.send("OK\r\nE3\r\nabcdefgh\nx\ry\r");
    EXPECT_EQ(port.readLine(), "OK\r\n");
    EXPECT_EQ(port.readLine(), "E3\r\n");
    EXPECT_EQ(port.readLine(4), "abcd");
    EXPECT_EQ(port.readLine(4), "efgh");
    EXPECT_EQ(port.readLine(4), "\n");
    EXPECT_EQ(port.readLine(65536, '\r'), "x\r");
    EXPECT_EQ(port.readLine(1, '\r'), "y");
    EXPECT_EQ(port.readLine(1, '\r'), "\r");
}

TEST(SerialPort, LongLineComesInPiecesOfTheLimit) {
    Pty pty;
    Port port(pty.name());
    port.setTimeouts(patient());
    const std::string line = std::string(65536 + 10, 'a') + "\n";
    // Larger than the terminal's buffers: the writer blocks until the port reads.
    std::thread device([&] { pty.send(line); });
    std::string first = port.readLine();
    std::string second = port.readLine();
    device.join();
    EXPECT_EQ(first.size(), 65536u);
    EXPECT_EQ(second, std::string(10, 'a') + "\n");
}

TEST(SerialPort, LineArrivingInPiecesComesBackWhole) {
    Pty pty;
    Port port(pty.name());
    port.setTimeouts(patient());
    pty.send("OK\r");
    std::thread device([&] {
        // Lets the reader find the incomplete line first; the result is the same either way.
        std::this_thread::sleep_for(20ms);
        pty.send("\nE1\r\n");
    });
    EXPECT_EQ(port.readLine(), "OK\r\n");
    device.join();
    EXPECT_EQ(port.readLine(), "E1\r\n");
}

// Waits of any size keep their meaning: only NO_LIMIT waits without an end, a huge finite wait must not
// overflow into one that has already run out, and a negative one is no wait at all.
TEST(SerialPort, LineWaitOfAnySizeWaitsForTheLine) {
    for (std::chrono::milliseconds wait :
         {kit::serial::NO_LIMIT, std::chrono::milliseconds::max() - 1ms, std::chrono::milliseconds(1000h)}) {
        Pty pty;
        Port port(pty.name());
        port.setTimeouts(Timeouts{0ms, wait, 5000ms});
        std::thread device([&] {
            std::this_thread::sleep_for(20ms);
            pty.send("late\r\n");
        });
        EXPECT_EQ(port.readLine(), "late\r\n") << wait.count();
        device.join();
    }
    Pty pty;
    Port port(pty.name());
    port.setTimeouts(Timeouts{-5ms, -5ms, 5000ms});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.readLine(), "");
    EXPECT_EQ(port.read(3), "");
    // A negative wait taken for one without an end would never return.
    EXPECT_LT(std::chrono::steady_clock::now() - start, bw::test::WAIT_LIMIT);
}

TEST(SerialPort, LargeWriteWaitsForRoom) {
    Pty pty;
    Port port(pty.name());
    port.setTimeouts(patient());
    const std::string block(200'000, 'z');
    std::string received;
    std::thread device([&] { received = pty.receive(block.size()); });
    EXPECT_EQ(port.write(block), block.size());
    port.drain();
    device.join();
    EXPECT_EQ(received.size(), block.size());
}

TEST(SerialPort, WriteThatCannotFinishIsAnError) {
    Pty pty;
    Port port(pty.name());
    port.setTimeouts(Timeouts{0ms, 0ms, 20ms});
    // Nobody reads the other end: the buffers fill and the write must not claim success.
    EXPECT_THROW(port.write(std::string(1'000'000, 'z')), SerialError);
}

// A write that may be given up, on a line with no room: it asks again while it waits for room (not
// only at its deadline), and once given up it has put nothing of its text into the line.
TEST(SerialPort, AWriteGivenUpBeforeItsFirstByteLeavesNothingInTheLine) {
    Pty pty;
    Port port(pty.name());
    // Nobody reads the other end: the line takes bytes until it is full.
    port.setTimeouts(Timeouts{0ms, 0ms, 20ms});
    size_t filled = 0;
    for (int refused = 0; refused < 5;) {
        try {
            filled += port.write("z");
            refused = 0;
        } catch (const SerialError&) {
            ++refused;
        }
    }
    port.setTimeouts(patient());
    int asked = 0;
    EXPECT_EQ(port.write("R55\n", [&] { return ++asked == 3; }), 0u);
    EXPECT_EQ(asked, 3);
    // The line held the filling alone: the next text follows it directly.
    EXPECT_EQ(pty.receive(filled), std::string(filled, 'z'));
    EXPECT_EQ(port.write("!"), 1u);
    EXPECT_EQ(pty.receive(1), "!");
}

TEST(SerialPort, HangUpIsAnErrorNotSilence) {
    Pty pty;
    Port port(pty.name());
    port.setTimeouts(Timeouts{20ms, 20ms, 20ms});
    pty.send("last");
    EXPECT_EQ(waitAvailable(port, 4), 4u);
    pty.closeMaster();  // the device is unplugged

    EXPECT_THROW(port.write("v\n"), SerialError);
    EXPECT_THROW(port.available(), SerialError);
    EXPECT_THROW(port.read(1), SerialError);
    EXPECT_THROW(port.readLine(), SerialError);
    EXPECT_TRUE(port.isOpen());  // the port stays as it was; its owner decides
}

TEST(SerialPort, OperationsOnAClosedPortRaise) {
    Pty pty;
    Port port(pty.name());
    port.close();
    EXPECT_THROW(port.available(), SerialError);
    EXPECT_THROW(port.read(1), SerialError);
    EXPECT_THROW(port.readLine(), SerialError);
    EXPECT_THROW(port.write("x"), SerialError);
}
