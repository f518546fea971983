// The base layer has no behaviour beyond its header; this file anchors it in the Quartz library.
#include "platform/quartz/CALayer.h"
