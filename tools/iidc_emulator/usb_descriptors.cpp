// What the camera says about itself on USB: one configuration with one
// interface whose only endpoint, 0x81, is the bulk pipe the frames come on.
#include "tools/iidc_emulator/emulator.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

const libusb_device_descriptor kEmuDeviceDescriptor = {
    LIBUSB_DT_DEVICE_SIZE, LIBUSB_DT_DEVICE,
    0x0200,           // USB 2.0
    0, 0, 0, 64,      // class per interface; 64-byte control pipe
    0x1e10, 0x2000,   // Point Grey Firefly MV Color: an id libdc1394 knows
    0x0100, 1, 2, 3,  // release, manufacturer, product, serial strings
    1,
};

static const uint8_t kConfig[] = {
    // configuration 1, bus powered, 500 mA
    9, LIBUSB_DT_CONFIG, 25, 0, 1, 1, 0, 0x80, 250,
    // interface 0, vendor specific
    9, LIBUSB_DT_INTERFACE, 0, 0, 1, 0xff, 0, 0, 0,
    // endpoint 0x81, bulk in, 512-byte packets
    7, LIBUSB_DT_ENDPOINT, kEmuStreamEndpoint, LIBUSB_TRANSFER_TYPE_BULK, 0x00, 0x02, 0,
};

const uint8_t *EmuConfigDescriptorBytes(int *length) {
    *length = (int)sizeof kConfig;
    return kConfig;
}

const char *EmuString(int index) {
    switch (index) {
    case 1: return "Lumicor";
    case 2: return "Emulated IIDC camera";
    case 3: return "4C554D01";
    }
    return nullptr;
}

// A parsed configuration in one block. The device keeps every block it
// handed out until it is freed: libdc1394 asks for the active configuration
// on each capture set-up and never gives it back, and a test rig should not
// turn that into a leak report against the whole process.
struct EmuDescriptor {
    EmuDescriptor *next;
    libusb_device *dev;
    libusb_config_descriptor config;
    libusb_interface iface;
    libusb_interface_descriptor alt;
    libusb_endpoint_descriptor ep;
};

int EmuParseConfig(libusb_device *dev, libusb_config_descriptor **out) {
    EmuDescriptor *d = (EmuDescriptor *)calloc(1, sizeof *d);
    if (!d) return LIBUSB_ERROR_NO_MEM;
    const uint8_t *c = kConfig, *i = kConfig + 9, *e = kConfig + 18;
    d->config.bLength = c[0];
    d->config.bDescriptorType = c[1];
    d->config.wTotalLength = (uint16_t)(c[2] | c[3] << 8);
    d->config.bNumInterfaces = c[4];
    d->config.bConfigurationValue = c[5];
    d->config.iConfiguration = c[6];
    d->config.bmAttributes = c[7];
    d->config.MaxPower = c[8];
    d->config.interface = &d->iface;
    d->iface.altsetting = &d->alt;
    d->iface.num_altsetting = 1;
    d->alt.bLength = i[0];
    d->alt.bDescriptorType = i[1];
    d->alt.bInterfaceNumber = i[2];
    d->alt.bAlternateSetting = i[3];
    d->alt.bNumEndpoints = i[4];
    d->alt.bInterfaceClass = i[5];
    d->alt.bInterfaceSubClass = i[6];
    d->alt.bInterfaceProtocol = i[7];
    d->alt.iInterface = i[8];
    d->alt.endpoint = &d->ep;
    d->ep.bLength = e[0];
    d->ep.bDescriptorType = e[1];
    d->ep.bEndpointAddress = e[2];
    d->ep.bmAttributes = e[3];
    d->ep.wMaxPacketSize = (uint16_t)(e[4] | e[5] << 8);
    d->ep.bInterval = e[6];
    d->dev = dev;
    EmuLock();
    d->next = dev->descriptors;
    dev->descriptors = d;
    EmuUnlock();
    *out = &d->config;
    return 0;
}

static EmuDescriptor *BlockOf(libusb_config_descriptor *config) {
    return (EmuDescriptor *)((char *)config - offsetof(EmuDescriptor, config));
}

void EmuFreeConfig(libusb_config_descriptor *config) {
    if (!config) return;
    EmuDescriptor *d = BlockOf(config);
    EmuLock();
    for (EmuDescriptor **p = &d->dev->descriptors; *p; p = &(*p)->next)
        if (*p == d) {
            *p = d->next;
            break;
        }
    EmuUnlock();
    free(d);
}

// Called with the lock held, when the device goes.
void EmuFreeAllConfigs(libusb_device *dev) {
    while (EmuDescriptor *d = dev->descriptors) {
        dev->descriptors = d->next;
        free(d);
    }
}
