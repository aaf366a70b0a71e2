// The buffers in which frames, received bytes and sound wait between threads.
#pragma once

#include <vidpack/foundation/MZVDataList.h>
#include <vidpack/foundation/MZVImageList.h>
#include <vidpack/foundation/MZVSenderTiming.h>
#include <vidpack/foundation/MZVTrack.h>
