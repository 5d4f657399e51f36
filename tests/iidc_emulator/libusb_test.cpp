// The emulator as libusb: its config ROM as libdc1394 reads it, and the
// transfer rules libdc1394 does not exercise (cancel, timeout, waking an
// event thread that sleeps).
#include "tests/iidc_emulator/emulator_test_support.h"

#include <libusb.h>
#include <pthread.h>
#include <time.h>

namespace {

// Talks to the emulated camera through plain libusb calls, with no libdc1394 in between. The
// fixture opens the one listed device and claims interface 0, and the tests then take one of two
// paths. Register and ROM tests go through Read, a synchronous control transfer. Transfer tests
// submit a bulk read on endpoint 0x81 that gets no data, then handle events, on the test's thread
// or a helper's, until Record has copied the outcome into a Done on the test's stack.
class LibusbOnEmulator : public EmulatorTest {
protected:
    libusb_context *ctx = nullptr;
    libusb_device_handle *h = nullptr;

    void SetUp() override {
        EmulatorTest::SetUp();
        ASSERT_EQ(0, libusb_init(&ctx));
        libusb_device **list;
        ASSERT_EQ(1, libusb_get_device_list(ctx, &list));
        libusb_device_descriptor d;
        ASSERT_EQ(0, libusb_get_device_descriptor(list[0], &d));
        EXPECT_EQ(0x1e10, d.idVendor);
        EXPECT_EQ(0x2000, d.idProduct);
        ASSERT_EQ(0, libusb_open(list[0], &h));
        libusb_free_device_list(list, 1);
        ASSERT_EQ(0, libusb_claim_interface(h, 0));
    }

    void TearDown() override {
        // A failed assertion in SetUp still leads here, so handle and context may be null; the
        // handle has to go before its context.
        if (h) {
            libusb_release_interface(h, 0);
            libusb_close(h);
        }
        if (ctx) libusb_exit(ctx);
        EmulatorTest::TearDown();
    }

    // A quadlet at an offset from 0xFFFFF0000000, as libdc1394 reads it.
    int Read(uint32_t offset, uint32_t *q) {
        uint64_t a = 0xFFFFF0000000ull + offset;
        unsigned char b[4];
        // The address's low 16 bits travel as wValue and the next 16 as wIndex: offset 0x400 gives
        // 0x0400 and 0xf000.
        int r = libusb_control_transfer(h, 0xc0, 0x7f, a & 0xffff, (a >> 16) & 0xffff, b, 4, 1000);
        *q = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
        return r;
    }
};

// CRC-16 of IEEE 1212 blocks, bit by bit (polynomial 0x1021, seed 0).
uint16_t Crc(const std::vector<uint32_t> &q, size_t from, size_t n) {
    uint16_t crc = 0;
    for (size_t i = from; i < from + n; i++)
        for (int bit = 31; bit >= 0; bit--) {
            // Data bits enter from the highest down; from crc 0, a first bit of 1 gives 0x1021.
            bool top = (crc >> 15) ^ ((q[i] >> bit) & 1);
            crc = (uint16_t)(crc << 1) ^ (top ? 0x1021 : 0);
        }
    return crc;
}

TEST_F(LibusbOnEmulator, ConfigRomEndsInAStallAndItsBlocksCarryTheirCrcs) {
    std::vector<uint32_t> rom;
    uint32_t q;
    int r;
    while ((r = Read(0x400 + 4 * (uint32_t)rom.size(), &q)) == 4 && rom.size() < 256) rom.push_back(q);
    // r is from the read that ended the loop, so a ROM that reached the 256 quadlet cap without a
    // stall fails here.
    EXPECT_EQ(LIBUSB_ERROR_PIPE, r);
    ASSERT_GE(rom.size(), 20u);
    EXPECT_EQ(0x31333934u, rom[1]);
    // Four quadlets follow the first one, which puts the root directory at 1 + 4 = 5.
    EXPECT_EQ(4u, rom[0] >> 24);
    EXPECT_EQ(rom.size() - 1, (rom[0] >> 16) & 0xff);
    EXPECT_EQ(rom[0] & 0xffff, Crc(rom, 1, rom.size() - 1));
    // Every block the directories reach from the root directory at 5:
    // entries of key type 3 point at directories, of type 2 at leaves.
    struct Block {
        size_t at;
        bool directory;
    };
    std::vector<Block> blocks = {{5, true}};
    // The list grows while it is walked, hence the index and not an iterator. A block that two
    // entries point at would count twice.
    for (size_t b = 0; b < blocks.size(); b++) {
        size_t at = blocks[b].at, n = rom[at] >> 16;
        ASSERT_LT(at + n, rom.size());
        EXPECT_EQ(rom[at] & 0xffff, Crc(rom, at + 1, n)) << "block at quadlet " << at;
        if (!blocks[b].directory) continue;
        for (size_t i = at + 1; i <= at + n; i++) {
            uint32_t type = rom[i] >> 30;
            // Offsets count quadlets from the entry itself: an entry at 8 with offset 3 points at
            // 11.
            if (type >= 2) blocks.push_back({i + (rom[i] & 0xffffff), type == 3});
        }
    }
    EXPECT_EQ(5u, blocks.size()) << "root, unit and unit dependent directories, two names";
}

TEST_F(LibusbOnEmulator, OnlyTheRegisterRequestIsAnswered) {
    unsigned char b[4];
    EXPECT_EQ(LIBUSB_ERROR_PIPE, libusb_control_transfer(h, 0xc0, 0x80, 0, 0xd000, b, 4, 1000));
    // The address is the ROM's first quadlet, which Read can fetch, so the length of 3 is what
    // gets refused.
    EXPECT_EQ(LIBUSB_ERROR_PIPE, libusb_control_transfer(h, 0xc0, 0x7f, 0x0400, 0xf000, b, 3, 1000));
    uint32_t q;
    EXPECT_EQ(4, Read(0xF00000 + 0x614, &q));
    EXPECT_EQ(LIBUSB_ERROR_PIPE, Read(0x1000, &q)) << "between the ROM and the registers";
}

// The defaults differ from what the tests expect, so a callback that never ran cannot pass for one
// that did.
struct Done {
    int calls = 0;
    libusb_transfer_status status = LIBUSB_TRANSFER_COMPLETED;
    int actual = -1;
};

void LIBUSB_CALL Record(libusb_transfer *t) {
    Done *d = (Done *)t->user_data;
    d->calls++;
    d->status = t->status;
    d->actual = t->actual_length;
}

double Seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// With the camera not sending, a waiting transfer ends only by a cancel or
// its own timeout, and then with no data.
TEST_F(LibusbOnEmulator, AWaitingTransferEndsByCancelOrTimeout) {
    struct Case {
        const char *name;
        unsigned timeoutMs;
        bool cancel;
        libusb_transfer_status status;
    } cases[] = {
        {"cancelled", 0, true, LIBUSB_TRANSFER_CANCELLED},
        {"timed out", 50, false, LIBUSB_TRANSFER_TIMED_OUT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        static unsigned char buf[153600];
        libusb_transfer *t = libusb_alloc_transfer(0);
        Done d;
        libusb_fill_bulk_transfer(t, h, 0x81, buf, sizeof buf, Record, &d, c.timeoutMs);
        ASSERT_EQ(0, libusb_submit_transfer(t));
        // A transfer in flight can't be submitted again, and the refusal must not add a second
        // callback: calls is checked to be 1.
        EXPECT_EQ(LIBUSB_ERROR_BUSY, libusb_submit_transfer(t));
        if (c.cancel) {
            EXPECT_EQ(0, libusb_cancel_transfer(t));
        }
        timeval tv = {2, 0};
        // Cancelling merely asks; the callback runs in here. Two seconds leaves ample room for the
        // 50 ms timeout.
        EXPECT_EQ(0, libusb_handle_events_timeout(ctx, &tv));
        EXPECT_EQ(1, d.calls);
        EXPECT_EQ(c.status, d.status);
        EXPECT_EQ(0, d.actual);
        EXPECT_EQ(LIBUSB_ERROR_NOT_FOUND, libusb_cancel_transfer(t));
        libusb_free_transfer(t);
    }
}

struct Waiter {
    libusb_context *ctx;
    double returnedAt;
};

void *HandleEvents(void *arg) {
    Waiter *w = (Waiter *)arg;
    timeval tv = {10, 0};
    libusb_handle_events_timeout(w->ctx, &tv);
    w->returnedAt = Seconds();
    return nullptr;
}

// libdc1394's capture thread sleeps in libusb_handle_events_timeout while
// the program thread submits and cancels: a cancel must wake it.
TEST_F(LibusbOnEmulator, ACancelWakesTheEventThread) {
    static unsigned char buf[4096];
    libusb_transfer *t = libusb_alloc_transfer(0);
    Done d;
    libusb_fill_bulk_transfer(t, h, 0x81, buf, sizeof buf, Record, &d, 0);
    ASSERT_EQ(0, libusb_submit_transfer(t));
    Waiter w = {ctx, 0};
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, nullptr, HandleEvents, &w));
    // Gives the thread time to fall asleep first; an earlier cancel could be found at once and
    // prove nothing about waking.
    timespec nap = {0, 100 * 1000000};
    nanosleep(&nap, nullptr);
    double cancelledAt = Seconds();
    ASSERT_EQ(0, libusb_cancel_transfer(t));
    // After the join, d and w can be read without a lock.
    pthread_join(thread, nullptr);
    EXPECT_EQ(1, d.calls);
    EXPECT_EQ(LIBUSB_TRANSFER_CANCELLED, d.status);
    // Unwoken, the thread would return about 9.9 s after the cancel, well past this limit.
    EXPECT_LT(w.returnedAt - cancelledAt, 5.0) << "it slept on towards its 10 s timeout";
    libusb_free_transfer(t);
}

}  // namespace
