/*
 * Writes camera GUIDs as text and finds a camera in a list by such text, naming the GUIDs present
 * on standard error when the search fails.
 */
#include "platform/camera_driver/dc1394/dc1394_guid.h"

#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void Dc1394GuidText(uint64_t guid, char *out) { snprintf(out, 17, "%016" PRIx64, guid); }

int Dc1394FindGuid(const dc1394camera_list_t *list, const char *text) {
    char *end = nullptr;
    errno = 0;
    unsigned long long guid = strtoull(text, &end, 16);
    // Empty text, trailing characters and values beyond 64 bits fail here: "1fg" stops at the g,
    // so the search is skipped and the message follows.
    bool parsed = *text && end && !*end && errno == 0;
    uint32_t n = list ? list->num : 0;
    for (uint32_t i = 0; parsed && i < n; i++)
        if (list->ids[i].guid == guid) return (int)i;
    fprintf(stderr, "No IIDC camera has GUID %s; ", text);
    if (!n) {
        fprintf(stderr, "libdc1394 finds none.\n");
        return -1;
    }
    fprintf(stderr, "the IIDC cameras found are:");
    for (uint32_t i = 0; i < n; i++) {
        char id[17];
        Dc1394GuidText(list->ids[i].guid, id);
        fprintf(stderr, " %s", id);
    }
    fprintf(stderr, " (LUMICOR_CAMERA=list names them).\n");
    return -1;
}
