/*
 * Picks the painter of a render mode; the Skia pointer starts null, so that mode has none until it
 * is assigned.
 */
#include <vidpack/display/MZVCamViewPainter.h>

namespace vidpack {

TZVCamViewPainter* ZVCamViewPainterSkia = nullptr;

TZVCamViewPainter* GetCamViewPainterFor(TZVMRenderMode mode) {
  switch (mode) {
    case zvmrmOpenGL:
      return ZVCamViewPainterOpenGL;
    case zvmrmSkia:
      return ZVCamViewPainterSkia;
    default:
      return nullptr;
  }
}

}  // namespace vidpack
