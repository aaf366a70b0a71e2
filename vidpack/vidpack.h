// Everything that a host needs.
#pragma once

#include <vidpack/Package.h>
#include <vidpack/engines/MZVCamRecorder.h>
#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/engines/Mzvffmpegfuncs.h>
#include <vidpack/engines/Mzvffmpeglists.h>
#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVCoreCanvas.h>
#include <vidpack/foundation/MZVHandle.h>
#include <vidpack/foundation/MZVLocalize.h>
#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/foundation/MZVMessages.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/foundation/Mzvformatinfo.h>
#include <vidpack/imaging/MZVFuncImg.h>
#include <vidpack/imaging/MZVGraphicFuncs.h>
#include <vidpack/imaging/MZVImg.h>
#include <vidpack/imaging/MZVWavelet.h>
#include <vidpack/imaging/MZV_libJPEG_IO.h>
#include <vidpack/imaging/Mzvijpeg.h>
#include <vidpack/imaging/Mzvyuvtorgb.h>
#include <vidpack/foundation/Mzvmd5.h>
#include <vidpack/netclient/MZVInet.h>
#include <vidpack/platform/Application.h>
