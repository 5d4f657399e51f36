#include "platform/camera_driver/aravis/aravis_control.h"

namespace {

// GigE Vision's Control Channel Privilege register and its bits.
const guint32 kPrivilegeRegister = 0x0A00;
const guint32 kPrivilegeExclusive = 1u << 0;
const guint32 kPrivilegeControl = 1u << 1;

}  // namespace

int ArvRegainControl(ArvCamera *camera) {
    ArvDevice *device = arv_camera_get_device(camera);
    GError *e = nullptr;
    if (!ARV_IS_GV_DEVICE(device)) {
        // USB3 Vision loses control when the device goes: a read tells.
        guint32 value = 0;
        gboolean answers = arv_device_read_register(device, kPrivilegeRegister, &value, &e);
        g_clear_error(&e);
        return answers ? 1 : 0;
    }
    guint32 privilege = 0;
    if (!arv_device_read_register(device, kPrivilegeRegister, &privilege, &e)) {
        g_clear_error(&e);
        return 0;
    }
    // Held by someone: Aravis would not have lost it had it been ours.
    if (privilege & (kPrivilegeControl | kPrivilegeExclusive)) return 0;
    if (!arv_gv_device_take_control(ARV_GV_DEVICE(device), &e)) {
        g_clear_error(&e);
        return 0;
    }
    // A camera that dropped its controller stopped its stream; the stream's
    // destination is still set, so starting acquisition resumes it.
    arv_camera_start_acquisition(camera, &e);
    bool started = e == nullptr;
    g_clear_error(&e);
    return started ? 1 : 0;
}
