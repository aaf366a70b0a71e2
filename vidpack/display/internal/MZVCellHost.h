// What a multiview's cells and their collection reach of the multiview beyond its public calls.
// The multiview's private object serves it and hands it to the collection, which hands it to
// every item that it makes, so that neither needs to be a friend of the other. Main thread.
#pragma once

#include <vidpack/platform/Color.h>

namespace vidpack {

class TZVCamMultiView;
class TZVCamViewItem;
class TZVVideoSource;
struct TZVCamViewItemCore;

class ICellHost {
 public:
  virtual TZVCamMultiView& MultiView() const = 0;

  // An item's private side, from the item's making to its end.
  virtual void AttachCell(const TZVCamViewItem& item, TZVCamViewItemCore& core) = 0;
  virtual void DetachCell(const TZVCamViewItem& item) = 0;

  // The collection: an item was added; the one at `index` is about to leave (-1 when the list
  // does not say); it has left.
  virtual void HookAppendItem(TZVCamViewItem& item) = 0;
  virtual void SetRemovingIndex(int index) = 0;
  virtual void HookRemoveItem(TZVCamViewItem& item) = 0;

  // A cell: whether another cell shows the source, the colours that clNone stands for, and the
  // redraws that its settings or its meter ask for.
  virtual bool IsSourceUsed(const TZVVideoSource* source, const TZVCamViewItem* except) const = 0;
  virtual TColor CellColor(const TZVCamViewItem& item) const = 0;
  virtual TColor CellCaptionColor(const TZVCamViewItem& item) const = 0;
  virtual void UpdateRedrawingTimer() = 0;
  virtual void HookAudioRepainting(TZVCamViewItem& item) = 0;

 protected:
  ~ICellHost() = default;
};

}  // namespace vidpack
