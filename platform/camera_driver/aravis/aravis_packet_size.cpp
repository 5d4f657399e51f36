// Two ways to learn what the path carries:
//  - a camera with GevSCPSFireTestPacket sends test packets of a chosen size
//    with "do not fragment" set, and Aravis's own search finds the largest
//    one that comes through: switches and NICs on the way included;
//  - a camera on a loopback address shares the host's own interface, whose
//    MTU is the whole path.
// Anything else (a remote camera without test packets) keeps its size: a
// size some hop cannot carry would lose every frame, not a few.
#include "platform/camera_driver/aravis/aravis_packet_size.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

const char *kSizeFeature = "GevSCPSPacketSize";

// Aravis's receiver takes no larger packet: an Ethernet frame of 64 KiB less
// its header and checksum.
const int kMostAravisTakes = 65536 - 14 - 4;

// The MTU of the host's interface holding `address`, or 0.
int MtuOf(GInetAddress *address) {
    if (g_inet_address_get_family(address) != G_SOCKET_FAMILY_IPV4) return 0;
    struct in_addr want;
    std::memcpy(&want, g_inet_address_to_bytes(address), sizeof want);
    struct ifaddrs *all = nullptr;
    if (getifaddrs(&all) != 0) return 0;
    int mtu = 0;
    for (struct ifaddrs *i = all; i && !mtu; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (((struct sockaddr_in *)i->ifa_addr)->sin_addr.s_addr != want.s_addr) continue;
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) break;
        struct ifreq req;
        std::memset(&req, 0, sizeof req);
        std::strncpy(req.ifr_name, i->ifa_name, IFNAMSIZ - 1);
        if (ioctl(fd, SIOCGIFMTU, &req) == 0) mtu = req.ifr_mtu;
        close(fd);
    }
    freeifaddrs(all);
    return mtu;
}

GInetAddress *AddressOf(GSocketAddress *socketAddress) {
    return socketAddress && G_IS_INET_SOCKET_ADDRESS(socketAddress)
               ? g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(socketAddress))
               : nullptr;
}

// The largest size within the camera's bounds, on its increment's grid,
// that the host's own interface to a loopback camera carries; 0 if none.
int LoopbackSize(ArvCamera *camera, ArvGvDevice *device) {
    GInetAddress *cameraAddress = AddressOf(arv_gv_device_get_device_address(device));
    GInetAddress *hostAddress = AddressOf(arv_gv_device_get_interface_address(device));
    if (!cameraAddress || !hostAddress || !g_inet_address_get_is_loopback(cameraAddress))
        return 0;
    int most = MtuOf(hostAddress);
    if (most > kMostAravisTakes) most = kMostAravisTakes;
    GError *e = nullptr;
    gint64 lo = 0, hi = 0;
    arv_camera_get_integer_bounds(camera, kSizeFeature, &lo, &hi, &e);
    gint64 inc = e ? 0 : arv_camera_get_integer_increment(camera, kSizeFeature, &e);
    if (e) {
        g_clear_error(&e);
        return 0;
    }
    // Bounds that cannot be true are none to go by.
    if (inc < 1) inc = 1;
    if (lo < 1 || inc > most) return 0;
    if (hi > most) hi = most;
    if (hi < lo) return 0;
    return (int)(lo + (hi - lo) / inc * inc);
}

}  // namespace

int ArvNegotiatePacketSize(ArvCamera *camera) {
    if (!arv_camera_is_gv_device(camera)) return 0;
    GError *e = nullptr;
    if (arv_camera_is_feature_available(camera, "GevSCPSFireTestPacket", &e)) {
        int size = (int)arv_camera_gv_auto_packet_size(camera, &e);
        if (!e) return size;
        g_clear_error(&e);
    }
    g_clear_error(&e);
    int current = arv_camera_gv_get_packet_size(camera, &e);
    if (e) {
        g_clear_error(&e);
        return 0;
    }
    int size = LoopbackSize(camera, ARV_GV_DEVICE(arv_camera_get_device(camera)));
    if (size <= current) return current;
    arv_camera_gv_set_packet_size(camera, size, &e);
    if (e) {
        g_clear_error(&e);
        return current;
    }
    return size;
}
