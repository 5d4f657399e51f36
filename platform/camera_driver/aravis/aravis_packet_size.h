// The stream packet size of a GigE Vision camera. A frame arrives whole only
// if every one of its packets does, so on a lossy link fewer, larger packets
// keep far more frames whole. Internal to the driver layer.
#ifndef LUMICOR_ARAVIS_PACKET_SIZE_H
#define LUMICOR_ARAVIS_PACKET_SIZE_H

#include <arv.h>

// Sets the largest packet size the path to a GigE camera is known to carry,
// before its stream is made, and returns the size in use (0 when it cannot
// be read). Cameras of other transports, and paths nothing can be learnt
// about, are left as they are.
int ArvNegotiatePacketSize(ArvCamera *camera);

#endif
