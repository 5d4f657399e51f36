// Cameras named by GUID, as LUMICOR_CAMERA=iidc:<guid> takes them and
// LUMICOR_CAMERA=list shows them: 16 hexadecimal digits.
#ifndef LUMICOR_DC1394_GUID_H
#define LUMICOR_DC1394_GUID_H

#include <dc1394/dc1394.h>

#include <stdint.h>

// out holds 17 bytes.
void Dc1394GuidText(uint64_t guid, char *out);

// The index in the list of the camera whose GUID the text names (case and
// a leading "0x" aside), or -1 after saying on standard error which GUIDs
// there are.
int Dc1394FindGuid(const dc1394camera_list_t *list, const char *text);

#endif
