// The fake reads its GenICam description from a file when Aravis is given
// one before the fake is made (arv_set_fake_camera_genicam_filename): a
// copy of its own description with the PixelFormat enumeration's entries
// replaced, written to a temporary file that goes once the camera is open.
#include "platform/camera_model/aravis_fake_offer.h"

#include "platform/camera_driver/aravis/aravis_formats.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The fake's own description, as Aravis ships it.
std::string OwnDescription() {
    arv_set_fake_camera_genicam_filename(nullptr);
    ArvFakeCamera *probe = arv_fake_camera_new("lumicor-probe");
    if (!probe) return "";
    size_t size = 0;
    const char *xml = arv_fake_camera_get_genicam_xml(probe, &size);
    std::string text = xml ? std::string(xml, size) : "";
    g_object_unref(probe);
    return text;
}

// The description with these formats' entries (names separated by commas)
// in place of the PixelFormat enumeration's own; empty when a name is no
// format's, with the name in *bad.
std::string Described(const std::string &xml, const char *names, std::string *bad) {
    std::string entries;
    for (const char *at = names; *at;) {
        const char *end = std::strchr(at, ',');
        std::string name(at, end ? end - at : std::strlen(at));
        at = end ? end + 1 : at + name.size();
        const ArvFormat *f = ArvFormatNamed(name.c_str());
        if (!f) {
            *bad = name;
            return "";
        }
        entries += "<EnumEntry Name=\"" + name + "\" NameSpace=\"Standard\"><Value>" +
                   std::to_string(f->code) + "</Value></EnumEntry>\n\t\t";
    }
    size_t open = xml.find("<Enumeration Name=\"PixelFormat\"");
    size_t first = xml.find("<EnumEntry", open);
    size_t value = xml.find("<pValue>", open);
    size_t last = xml.rfind("</EnumEntry>", value);
    if (open == std::string::npos || first == std::string::npos || value == std::string::npos ||
        last == std::string::npos || last < first) {
        *bad = "(the fake's description has no PixelFormat entries)";
        return "";
    }
    last += std::strlen("</EnumEntry>");
    return xml.substr(0, first) + entries + xml.substr(last);
}

// The sensor's size registers are the fake's own memory, read-only to the
// camera's user; its region starts as large as the sensor allows.
bool SetSensor(ArvCamera *camera, GError **error) {
    const char *text = std::getenv("LUMICOR_SIM_ARAVIS_SENSOR");
    if (!text || !*text) return true;
    int w = 0, h = 0;
    char end = 0;
    if (std::sscanf(text, "%dx%d%c", &w, &h, &end) != 2 || w < 2 || h < 2 || w > 16384 ||
        h > 16384) {
        g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_INVALID_PARAMETER,
                    "LUMICOR_SIM_ARAVIS_SENSOR: \"%s\" is no WIDTHxHEIGHT", text);
        return false;
    }
    ArvFakeCamera *fake =
        arv_fake_device_get_fake_camera(ARV_FAKE_DEVICE(arv_camera_get_device(camera)));
    arv_fake_camera_write_register(fake, ARV_FAKE_CAMERA_REGISTER_SENSOR_WIDTH, (guint32)w);
    arv_fake_camera_write_register(fake, ARV_FAKE_CAMERA_REGISTER_SENSOR_HEIGHT, (guint32)h);
    guint32 now = 0;
    if (arv_fake_camera_read_register(fake, ARV_FAKE_CAMERA_REGISTER_WIDTH, &now) && now > (guint32)w)
        arv_fake_camera_write_register(fake, ARV_FAKE_CAMERA_REGISTER_WIDTH, (guint32)w);
    if (arv_fake_camera_read_register(fake, ARV_FAKE_CAMERA_REGISTER_HEIGHT, &now) && now > (guint32)h)
        arv_fake_camera_write_register(fake, ARV_FAKE_CAMERA_REGISTER_HEIGHT, (guint32)h);
    return true;
}

ArvCamera *Opened(ArvCamera *camera, GError **error) {
    if (camera && !SetSensor(camera, error)) {
        g_object_unref(camera);
        return nullptr;
    }
    return camera;
}

}  // namespace

ArvCamera *ArvFakeOpen(const char *id, GError **error) {
    arv_enable_interface("Fake");
    const char *names = std::getenv("LUMICOR_SIM_ARAVIS_FORMATS");
    if (!names || !*names) {
        arv_set_fake_camera_genicam_filename(nullptr);
        return Opened(arv_camera_new(id, error), error);
    }
    std::string bad;
    std::string xml = Described(OwnDescription(), names, &bad);
    if (xml.empty()) {
        g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_INVALID_PARAMETER,
                    "LUMICOR_SIM_ARAVIS_FORMATS: no pixel format the fake can offer is named %s",
                    bad.c_str());
        return nullptr;
    }
    char *path = nullptr;
    int fd = g_file_open_tmp("lumicor-fake-camera-XXXXXX.xml", &path, error);
    if (fd < 0) return nullptr;
    close(fd);
    ArvCamera *camera = nullptr;
    if (g_file_set_contents(path, xml.data(), (gssize)xml.size(), error)) {
        arv_set_fake_camera_genicam_filename(path);
        camera = arv_camera_new(id, error);
        arv_set_fake_camera_genicam_filename(nullptr);
    }
    g_unlink(path);
    g_free(path);
    return Opened(camera, error);
}
