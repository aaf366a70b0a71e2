// The motion settings that a host sees on a camera or a receiver, and the detectors that they hand
// to the draw stages. The host changes them on the main thread while those stages run.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/imaging/MZVMotionDetector.h>
#include <vidpack/platform/Collection.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Text.h>

namespace vidpack {

using TZVGetRegionsEvent =
    TEvent<void(TObject* sender, TZVMBitmap& img, TZVMotionDetector& regionObject)>;
using TZVGetRegionsEventEx = TEvent<void(TObject* sender, TZVMBitmap& img, uint16_t videoIndex,
                                         const TGUID& guidFrom, TZVMotionDetector& regionObject)>;

// Shared, so that a detector outlives its settings for as long as a frame is in it.
using TZVMotionDetectorPtr = std::shared_ptr<TZVMotionDetector>;

// The settings that all the classes below have. TZVMotionSettings explains them.
class VIDPACK_EXPORT TZVMotionProperties : public TPersistent {
 public:
  TZVMotionSettings Settings() const { return FSettings.Get(); }

  // A receiver's switch for a source; a camera does not look at it.
  bool SearchRegion() const { return FSearchRegion; }
  void SetSearchRegion(bool value);

  int MinChangeAreaSize() const { return Settings().MinChangeAreaSize; }
  void SetMinChangeAreaSize(int value) { Store(&TZVMotionSettings::MinChangeAreaSize, value); }
  int MaxChangeAreaCount() const { return Settings().MaxChangeAreaCount; }
  void SetMaxChangeAreaCount(int value) { Store(&TZVMotionSettings::MaxChangeAreaCount, value); }
  TZVChangedAreaProcessingMode ChangedAreaProcessingMode() const {
    return Settings().ChangedAreaProcessingMode;
  }
  void SetChangedAreaProcessingMode(TZVChangedAreaProcessingMode value);
  int PixelColorThreshold() const { return Settings().PixelColorThreshold; }
  void SetPixelColorThreshold(int value) { Store(&TZVMotionSettings::PixelColorThreshold, value); }
  int PixelColorThresholdR() const { return Settings().PixelColorThresholdR; }
  void SetPixelColorThresholdR(int value) {
    Store(&TZVMotionSettings::PixelColorThresholdR, value);
  }
  int PixelColorThresholdG() const { return Settings().PixelColorThresholdG; }
  void SetPixelColorThresholdG(int value) {
    Store(&TZVMotionSettings::PixelColorThresholdG, value);
  }
  int PixelColorThresholdB() const { return Settings().PixelColorThresholdB; }
  void SetPixelColorThresholdB(int value) {
    Store(&TZVMotionSettings::PixelColorThresholdB, value);
  }
  TZVBoundsTestMode TestMode() const { return Settings().TestMode; }
  void SetTestMode(TZVBoundsTestMode value) { Store(&TZVMotionSettings::TestMode, value); }

  // Passed to the detector with the next frame, and cleared.
  std::atomic<bool> NeedResizeArea = false;

  // Called after every change.
  virtual void Update() {}
  void UpdateMotionDetector(TZVMotionDetector* detector) const;

 protected:
  void AssignSettings(const TZVMotionProperties& source);
  virtual void ProcessingModeChanged() {}

 private:
  template <class TValue>
  void Store(TValue TZVMotionSettings::*setting, TValue value) {
    FSettings.With([&](TZVMotionSettings& settings) { settings.*setting = value; });
    Update();
  }

  TGuarded<TZVMotionSettings> FSettings;
  std::atomic<bool> FSearchRegion = false;
};

class VIDPACK_EXPORT TCustomZVMotionDetectorProperties : public TZVMotionProperties {
 public:
  explicit TCustomZVMotionDetectorProperties(TObject* owner = nullptr) : FParent(owner) {}

  TObject* Parent() const { return FParent; }
  virtual void Assign(const TCustomZVMotionDetectorProperties& source) { AssignSettings(source); }

 private:
  TObject* const FParent;
};

// A camera's settings, with its one detector.
class VIDPACK_EXPORT TZVGlobalMotionDetectorProperties : public TCustomZVMotionDetectorProperties {
 public:
  using TCustomZVMotionDetectorProperties::TCustomZVMotionDetectorProperties;

  // Any thread. Made on the first call.
  TZVMotionDetectorPtr GetMotionDetector();
  // A draw stage's whole step: runs the frame through the detector, which then has its regions.
  TZVMotionDetectorPtr DetectMotion(const TZVMBitmap& frame);

  void Assign(const TCustomZVMotionDetectorProperties& source) override;
  void Update() override;

 private:
  TGuarded<TZVMotionDetectorPtr> FMotionDetector;
};

class VIDPACK_EXPORT IGlobalMotionDetectorProperties {
 public:
  virtual TZVGlobalMotionDetectorProperties& GetMotionDetectorProperties() = 0;

 protected:
  ~IGlobalMotionDetectorProperties() = default;
};

class TZVDetectionRegionCollection;

// The settings for one sender.
class VIDPACK_EXPORT TZVDetectionRegionItem : public TZVMotionProperties {
 public:
  explicit TZVDetectionRegionItem(TZVDetectionRegionCollection& owner);

  // As GUIDToStringA writes it.
  const std::string& GUIDFrom() const { return FGUIDFrom; }
  void SetGUIDFrom(std::string value);
  const std::string& GetDisplayName() const { return FGUIDFrom; }

  void Assign(const TZVDetectionRegionItem& source);
  void Update() override;

 private:
  void ProcessingModeChanged() override { NeedResizeArea = true; }

  TZVDetectionRegionCollection& FOwner;
  std::string FGUIDFrom;
};

// Main thread only.
class VIDPACK_EXPORT TZVDetectionRegionCollection : public TCollection<TZVDetectionRegionItem> {
 public:
  explicit TZVDetectionRegionCollection(TObject* owner = nullptr, TNotifyEvent ownerHook = {})
      : FOwner(owner), FOwnerHook(std::move(ownerHook)) {}

  // Their sender is the item.
  TNotifyEvent OnAdd;
  TNotifyEvent OnModify;
  TNotifyEvent OnRemove;

  TObject* GetOwner() const { return FOwner; }
  TZVDetectionRegionItem& Add();
  void Assign(const TZVDetectionRegionCollection& source);
  // The items' GUIDs.
  void AssignTo(TStrings& dest) const;

 private:
  void Removed(TZVDetectionRegionItem& item) override { OnRemove(&item); }
  void Update() override { FOwnerHook(this); }

  TObject* const FOwner;
  const TNotifyEvent FOwnerHook;  // apart from the events, so that a host may assign those
};

// A receiver's settings, with a detector for each sender.
class VIDPACK_EXPORT TZVMultiMotionDetectorProperties : public TCustomZVMotionDetectorProperties {
 public:
  explicit TZVMultiMotionDetectorProperties(TObject* owner = nullptr);

  // When false, a sender that has an item takes that item's settings.
  bool UseGlobalParams() const { return FUseGlobalParams; }
  void SetUseGlobalParams(bool value);

  TZVDetectionRegionCollection& Items() { return FItems; }
  const TZVDetectionRegionCollection& Items() const { return FItems; }
  void SetItems(const TZVDetectionRegionCollection& value) { FItems.Assign(value); }
  // Main thread. The first item with exactly this text, or nullptr.
  TZVDetectionRegionItem* GetProperty(std::string_view guidFrom);
  TZVDetectionRegionItem* GetProperty(const TGUID& guidFrom);

  // Any thread. Made on the first call for a sender.
  TZVMotionDetectorPtr GetMotionDetector(const TGUID& guidFrom);
  TZVMotionDetectorPtr GetMotionDetectorByStr(const std::string& guidFrom);
  // A draw stage's whole step: runs the frame through the sender's detector, which then has its
  // regions. nullptr when SearchRegion is off for that sender.
  TZVMotionDetectorPtr DetectMotion(const TZVMBitmap& frame, const TGUID& guidFrom);
  // Any thread. Frees the detector of a sender that has gone.
  void ReleaseMotionDetector(const TGUID& guidFrom);

  // Also drops all detectors.
  void Assign(const TCustomZVMotionDetectorProperties& source) override;
  void Update() override;

 private:
  struct TRule {
    std::string GUIDFrom;
    bool SearchRegion = false;
    TZVMotionSettings Settings;
  };
  struct TEntry {
    std::string GUIDFrom;
    TZVMotionDetectorPtr Detector;
  };
  // What other threads see; Update copies the settings here, so that they never touch the items.
  struct TShared {
    TRule Global;
    std::vector<TRule> Rules;
    std::vector<TEntry> Detectors;

    const TRule& RuleFor(const std::string& guidFrom) const;
    TZVMotionDetectorPtr DetectorFor(const std::string& guidFrom);
  };

  std::atomic<bool> FUseGlobalParams = true;
  TGuarded<TShared> FShared;
  TZVDetectionRegionCollection FItems;
};

}  // namespace vidpack
