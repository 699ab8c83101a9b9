/*
 * Turns the VELMORA_CHANNEL macro into one linked constant, external through the header's extern.
 */
#include "app/BuildChannel.h"

#ifndef VELMORA_CHANNEL
#error "VELMORA_CHANNEL must be defined for the channel number unit"
#endif

namespace velmora {
const int kBuildChannel = VELMORA_CHANNEL;
}
