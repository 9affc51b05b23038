/*
 * Emulates the programmer at the level of Linux usbdevfs under umockdev, so that the unchanged
 * libusb backend can drive it. The constructor builds a testbed with one USB device node and
 * attaches an ioctl handler to that node. Every ioctl on the node reaches Handle under the owner's
 * mutex. A submitted control URB runs at once through the VirtualProgrammer in sim_ (Transfer) and
 * waits in a FIFO until it is reaped. FailUrb and UnplugAfterUrbs inject faults by counting
 * submitted URBs, and the destructor drops the references that unreaped URBs still hold.
 */
#include "usb_emulation.h"

#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace morsk::test {
namespace {

// Device descriptor and one configuration with one vendor interface.
constexpr char kDescriptorsHex[] =
    "12011001ff000008c016dc0500010102000109021200010100803209040000" "00ff000000";

}  // namespace

struct EmulatedProgrammer::Impl {
    EmulatedProgrammer* owner = nullptr;
    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    // Zero means not opened yet: Transfer opens the virtual programmer lazily on the first URB
    // that reaches it.
    UsbHandle handle = 0;
    // Counts submitted URBs from 1; a failAt or unplugAfter of 0 therefore never matches.
    uint64_t urbs = 0;
    uint64_t failAt = 0;
    UrbFault fault = UrbFault::None;
    uint64_t unplugAfter = 0;

    // Both references are taken on submit and released on reap or in the destructor; done is false
    // only for a hung URB until a discard.
    struct Pending {
        UMockdevIoctlData* urb;     // the client's usbdevfs_urb
        UMockdevIoctlData* buffer;  // setup packet and data stage
        int status;
        int actual;
        bool done;
    };
    // Reaped strictly from the front, so a hung front URB makes every reap return EAGAIN, even for
    // finished URBs behind it.
    std::deque<Pending> pending;

    // Trampoline from the glib signal; self is the Impl passed to g_signal_connect, and returning
    // TRUE marks the ioctl handled.
    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
    {
        return static_cast<Impl*>(self)->Handle(client);
    }

    // With UnplugAfterUrbs(13), the 13th submit still runs, because urbs is 12 when Handle checks.
    // The 14th finds urbs at 13 and fails with ENODEV.
    bool Unplugged() const { return unplugAfter && urbs >= unplugAfter; }

    gboolean Handle(UMockdevIoctlClient* client)
    {
        std::lock_guard<std::mutex> lock(owner->mutex_);
        const gulong request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        GError* error = nullptr;
        // Unplugged: every new request fails, as the kernel's does; URBs
        // that completed before can still be reaped.
        const bool reap = request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB;
        if (Unplugged() && !(reap && !pending.empty() && pending.front().done)) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        }
        switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            // Writes zero into the caller's capability word.
            UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), &error);
            if (!caps)
                break;
            const uint32_t none = 0;
            std::memcpy(caps->data, &none, sizeof none);
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_SUBMITURB: {
            UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error);
            if (!urbData)
                break;
            auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
            // Only control URBs carrying at least the 8-byte setup packet are accepted.
            if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->buffer_length < 8) {
                umockdev_ioctl_client_complete(client, -1, EINVAL);
                return TRUE;
            }
            // Maps the URB's buffer pointer so the setup packet and data stage can be read and
            // written here; buffer_length covers both.
            UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
                urbData, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), &error);
            if (!buffer)
                break;
            ++urbs;
            Pending p{umockdev_ioctl_data_ref(urbData), umockdev_ioctl_data_ref(buffer), 0, 0, true};
            // With FailUrb(9, Stall), the 9th URB completes with -EPIPE without reaching the
            // virtual programmer, so its packet is never recorded.
            if (urbs == failAt && fault == UrbFault::Stall) {
                p.status = -EPIPE;
            } else if (urbs == failAt && fault == UrbFault::Hang) {
                p.done = false;  // until libusb gives up and discards it
            } else {
                Transfer(buffer->data, static_cast<size_t>(urb->buffer_length), p);
            }
            pending.push_back(p);
            // Submission itself always succeeds; the outcome is reported only when the URB is
            // reaped.
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_REAPURBNDELAY:
        case USBDEVFS_REAPURB: {
            if (pending.empty() || !pending.front().done) {
                umockdev_ioctl_client_complete(client, -1, EAGAIN);
                return TRUE;
            }
            // The argument points at the caller's URB pointer.
            UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), &error);
            if (!out)
                break;
            Pending p = pending.front();
            pending.pop_front();
            auto* urb = reinterpret_cast<usbdevfs_urb*>(p.urb->data);
            // Status and length go into the caller's own URB, whose address is then written back
            // through the reap argument.
            urb->status = p.status;
            urb->actual_length = p.actual;
            umockdev_ioctl_data_set_ptr(out, 0, p.urb);
            umockdev_ioctl_data_unref(p.buffer);
            umockdev_ioctl_data_unref(p.urb);
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_DISCARDURB:
            // Marks every unfinished URB as cancelled, whichever URB the call named.
            for (Pending& p : pending) {
                if (!p.done) {
                    p.done = true;
                    p.status = -ENOENT;
                }
            }
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        default:
            umockdev_ioctl_client_complete(client, -1, ENOTTY);
            return TRUE;
        }
        // Reached only by a break after a failed resolve.
        if (error)
            g_error_free(error);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return TRUE;
    }

    // One control transfer through the virtual programmer's firmware.
    void Transfer(uint8_t* bytes, size_t size, Pending& p)
    {
        VirtualProgrammer& sim = owner->sim_;
        // Opens the first device that IsProgrammer accepts; a failed open leaves handle at 0, so
        // the next transfer tries again.
        if (!handle) {
            std::vector<UsbBus> buses;
            sim.Init();
            sim.ScanBuses(buses);
            for (const UsbBus& bus : buses)
                for (const UsbDeviceInfo& d : bus)
                    if (IsProgrammer(d) && !handle && sim.Open(d, &handle) != 0)
                        handle = 0;
        }
        const uint8_t requestType = bytes[0];
        const uint8_t request = bytes[1];
        // Setup fields are little-endian: bytes[6]=0x40 and bytes[7]=0x01 give a length of 320.
        const uint16_t value = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
        const uint16_t index = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
        const uint16_t length = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
        // The data stage must fit the buffer: a 12-byte buffer with length 8 needs 16 bytes and
        // fails with -EOVERFLOW.
        if (8u + length > size) {
            p.status = -EOVERFLOW;
            return;
        }
        // The device's strings are the USB device's, not its firmware's
        // requests: answered here, as the chip in a real programmer does.
        constexpr uint8_t kStandardIn = 0x80, kGetDescriptor = 6, kStringDescriptor = 3;
        // Index 0 returns the language list. Index 1 returns the manufacturer and any other index
        // the product, each byte widened to two. "Ab" becomes {6,3,'A',0,'b',0}, cut to the
        // requested length.
        if (requestType == kStandardIn && request == kGetDescriptor && (value >> 8) == kStringDescriptor) {
            std::string manufacturer, product;
            sim.ReadStrings(handle, manufacturer, product);
            const uint8_t which = static_cast<uint8_t>(value);
            std::vector<uint8_t> d = {0, kStringDescriptor};
            if (which == 0) {
                d.insert(d.end(), {0x09, 0x04});  // US English
            } else {
                for (const char ch : which == 1 ? manufacturer : product)
                    d.insert(d.end(), {static_cast<uint8_t>(ch), 0});
            }
            d[0] = static_cast<uint8_t>(d.size());
            const size_t n = std::min<size_t>(d.size(), length);
            std::memcpy(bytes + 8, d.data(), n);
            p.actual = static_cast<int>(n);
            return;
        }
        // A pipe error from the virtual programmer becomes a stall (-EPIPE), any other error
        // -EPROTO, and a non-negative result is the byte count.
        const int rc = sim.ControlTransfer(handle, requestType, request, value, index, bytes + 8, length, 0);
        if (rc < 0) {
            p.status = rc == kUsbErrorPipe ? -EPIPE : -EPROTO;
            return;
        }
        p.actual = rc;
    }
};

// Recording is on so tests can compare packets. Unplugged, the testbed holds no device, so a scan
// finds nothing. Throws when not under the umockdev preload library.
EmulatedProgrammer::EmulatedProgrammer(bool plugged) : impl_(std::make_unique<Impl>())
{
    impl_->owner = this;
    sim_.record = true;
    impl_->testbed = umockdev_testbed_new();
    if (!umockdev_in_mock_environment())
        throw std::runtime_error("not under umockdev: the preload library is not loaded");
    if (!plugged)
        return;
    impl_->handler = umockdev_ioctl_base_new();
    g_signal_connect(impl_->handler, "handle-ioctl", G_CALLBACK(&Impl::OnIoctl), impl_.get());
    GError* error = nullptr;
    // The handler is bound to the device node path before the device is added.
    if (!umockdev_testbed_attach_ioctl(impl_->testbed, "/dev/bus/usb/001/002", impl_->handler, &error))
        throw std::runtime_error(error ? error->message : "attach_ioctl failed");
    const std::string device = std::string(
        "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
        "N: bus/usb/001/002\n"
        "E: DEVNAME=/dev/bus/usb/001/002\n"
        "E: DEVTYPE=usb_device\n"
        "E: DRIVER=usb\n"
        "E: BUSNUM=001\n"
        "E: DEVNUM=002\n"
        "E: PRODUCT=16c0/5dc/100\n"
        "E: SUBSYSTEM=usb\n"
        "A: busnum=1\\n\n"
        "A: devnum=2\\n\n"
        "A: speed=12\\n\n"
        "A: idVendor=16c0\\n\n"
        "A: idProduct=05dc\\n\n"
        "A: bConfigurationValue=1\\n\n"
        "A: bNumConfigurations=1\\n\n"
        "H: descriptors=") + kDescriptorsHex + "\n";
    if (!umockdev_testbed_add_from_string(impl_->testbed, device.c_str(), &error))
        throw std::runtime_error(error ? error->message : "add_from_string failed");
}

// Frees references of URBs never reaped, such as a hung one that was never discarded.
EmulatedProgrammer::~EmulatedProgrammer()
{
    for (Impl::Pending& p : impl_->pending) {
        umockdev_ioctl_data_unref(p.buffer);
        umockdev_ioctl_data_unref(p.urb);
    }
    if (impl_->handler)
        g_object_unref(impl_->handler);
    g_object_unref(impl_->testbed);
}

// The fault fires only on the k-th submitted URB, counted from 1.
void EmulatedProgrammer::FailUrb(uint64_t k, UrbFault fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    impl_->failAt = k;
    impl_->fault = fault;
}

void EmulatedProgrammer::UnplugAfterUrbs(uint64_t k)
{
    std::lock_guard<std::mutex> lock(mutex_);
    impl_->unplugAfter = k;
}

// Read without the mutex, unlike the setters.
uint64_t EmulatedProgrammer::urbs() const
{
    return impl_->urbs;
}

std::string EmulatedProgrammer::testbedDir() const
{
    // The testbed returns a newly allocated string, so it is copied and freed.
    gchar* dir = umockdev_testbed_get_root_dir(impl_->testbed);
    std::string out = dir;
    g_free(dir);
    return out;
}

}  // namespace morsk::test
