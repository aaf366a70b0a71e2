/*
 * Carries motion settings from the host to the detectors and runs frames through these. A setter
 * stores its value and then calls the virtual Update, which passes the settings on. A camera has a
 * single detector, made when first needed. A receiver copies its settings and items into a guarded
 * set of rules, from which draw threads choose or make a detector for each sender. Frames run
 * outside the guards on a shared pointer, so a slow frame does not hold up the host's changes
 * there.
 */
#include <vidpack/foundation/MZVSenderTiming.h>
#include <vidpack/imaging/MZVFuncImg.h>
#include <vidpack/platform/MainThread.h>

namespace vidpack {
namespace {

void RunFrame(TZVMotionProperties& properties, TZVMotionDetector& detector,
              const TZVMBitmap& frame) {
  // Reads and clears in one step, so a request that arrives meanwhile is kept for the next frame.
  if (properties.NeedResizeArea.exchange(false)) detector.NeedResizeArea = true;
  detector.ProcessFrame(frame);
}

}  // namespace

// --- The common settings

void TZVMotionProperties::SetSearchRegion(bool value) {
  FSearchRegion = value;
  Update();
}

void TZVMotionProperties::SetChangedAreaProcessingMode(TZVChangedAreaProcessingMode value) {
  // An unchanged mode must not reach ProcessingModeChanged, which makes an item ask for a new
  // resize.
  if (value == ChangedAreaProcessingMode()) return;
  ProcessingModeChanged();
  Store(&TZVMotionSettings::ChangedAreaProcessingMode, value);
}

void TZVMotionProperties::UpdateMotionDetector(TZVMotionDetector* detector) const {
  if (detector) detector->SetSettings(Settings());
}

// Does not call Update, so that callers can finish their other changes first.
void TZVMotionProperties::AssignSettings(const TZVMotionProperties& source) {
  FSettings.Set(source.Settings());
  FSearchRegion = source.SearchRegion();
}

// --- A camera's

TZVMotionDetectorPtr TZVGlobalMotionDetectorProperties::GetMotionDetector() {
  return FMotionDetector.With([&](TZVMotionDetectorPtr& detector) {
    // Made inside the guard, so that two threads asking at once get the same detector. Update uses
    // that guard too, so a change of settings either precedes the making or reaches the finished
    // detector.
    if (!detector) detector = std::make_shared<TZVMotionDetector>(Settings());
    return detector;
  });
}

TZVMotionDetectorPtr TZVGlobalMotionDetectorProperties::DetectMotion(const TZVMBitmap& frame) {
  TZVMotionDetectorPtr detector = GetMotionDetector();
  RunFrame(*this, *detector, frame);
  return detector;
}

void TZVGlobalMotionDetectorProperties::Assign(const TCustomZVMotionDetectorProperties& source) {
  AssignSettings(source);
  Update();
}

void TZVGlobalMotionDetectorProperties::Update() {
  // Without a detector there is nothing to do, as a later one starts from the current settings.
  FMotionDetector.With(
      [&](TZVMotionDetectorPtr& detector) { UpdateMotionDetector(detector.get()); });
}

// --- One sender's

TZVDetectionRegionItem::TZVDetectionRegionItem(TZVDetectionRegionCollection& owner)
    : FOwner(owner) {
  NeedResizeArea = true;
}

void TZVDetectionRegionItem::SetGUIDFrom(std::string value) {
  FGUIDFrom = std::move(value);
  Update();
}

// The settings are copied silently, and SetGUIDFrom then sends the one notification for both.
void TZVDetectionRegionItem::Assign(const TZVDetectionRegionItem& source) {
  AssignSettings(source);
  SetGUIDFrom(source.FGUIDFrom);
}

void TZVDetectionRegionItem::Update() {
  // The collection hears of the change before the host's handler runs.
  FOwner.Changed();
  FOwner.OnModify(this);
}

TZVDetectionRegionItem& TZVDetectionRegionCollection::Add() {
  AssertMainThread();
  TZVDetectionRegionItem& item = Append(std::make_unique<TZVDetectionRegionItem>(*this));
  // The item is already in the collection but has no GUID yet; in Assign, its settings also arrive
  // after this event.
  OnAdd(&item);
  return item;
}

void TZVDetectionRegionCollection::Assign(const TZVDetectionRegionCollection& source) {
  // Clear would otherwise empty the source before it is copied.
  if (&source == this) return;
  BeginUpdate();
  Clear();
  for (const auto& item : source) Add().Assign(*item);
  EndUpdate();
}

void TZVDetectionRegionCollection::AssignTo(TStrings& dest) const {
  dest.clear();
  for (const auto& item : *this) dest.push_back(item->GUIDFrom());
}

// --- A receiver's

TZVMultiMotionDetectorProperties::TZVMultiMotionDetectorProperties(TObject* owner)
    : TCustomZVMotionDetectorProperties(owner), FItems(this, [this](TObject*) { Update(); }) {}

void TZVMultiMotionDetectorProperties::SetUseGlobalParams(bool value) {
  FUseGlobalParams = value;
  Update();
}

TZVDetectionRegionItem* TZVMultiMotionDetectorProperties::GetProperty(std::string_view guidFrom) {
  AssertMainThread();
  for (const auto& item : FItems) {
    if (item->GUIDFrom() == guidFrom) return item.get();
  }
  return nullptr;
}

TZVDetectionRegionItem* TZVMultiMotionDetectorProperties::GetProperty(const TGUID& guidFrom) {
  return GetProperty(GUIDToStringA(guidFrom));
}

TZVMotionDetectorPtr TZVMultiMotionDetectorProperties::GetMotionDetector(const TGUID& guidFrom) {
  return GetMotionDetectorByStr(GUIDToStringA(guidFrom));
}

TZVMotionDetectorPtr TZVMultiMotionDetectorProperties::GetMotionDetectorByStr(
    const std::string& guidFrom) {
  // Makes a detector even for a sender whose SearchRegion is off, unlike DetectMotion.
  return FShared.With([&](TShared& shared) { return shared.DetectorFor(guidFrom); });
}

TZVMotionDetectorPtr TZVMultiMotionDetectorProperties::DetectMotion(const TZVMBitmap& frame,
                                                                    const TGUID& guidFrom) {
  const std::string text = GUIDToStringA(guidFrom);
  // Switch and detector are looked up in one visit to the guard, so both follow the same rules.
  // Turning the switch off leaves an existing detector in the list.
  TZVMotionDetectorPtr detector = FShared.With([&](TShared& shared) {
    return shared.RuleFor(text).SearchRegion ? shared.DetectorFor(text) : nullptr;
  });
  if (detector) RunFrame(*this, *detector, frame);
  return detector;
}

void TZVMultiMotionDetectorProperties::ReleaseMotionDetector(const TGUID& guidFrom) {
  const std::string text = GUIDToStringA(guidFrom);
  FShared.With([&](TShared& shared) {
    // Drops only the list's reference; a frame in progress holds its own. The sender's next
    // request makes a new detector.
    std::erase_if(shared.Detectors, [&](const TEntry& e) { return SameText(e.GUIDFrom, text); });
  });
}

void TZVMultiMotionDetectorProperties::Assign(const TCustomZVMotionDetectorProperties& source) {
  AssignSettings(source);
  // Any other kind of source brings just the common settings, and the items stay as they are.
  if (const auto* multi = dynamic_cast<const TZVMultiMotionDetectorProperties*>(&source)) {
    FUseGlobalParams = multi->UseGlobalParams();
    FItems.Assign(multi->FItems);
  }
  FShared.With([](TShared& shared) { shared.Detectors.clear(); });
  Update();
}

void TZVMultiMotionDetectorProperties::Update() {
  // The rules are rebuilt before the loop over the detectors, which looks them up. With global
  // parameters the list stays empty, so RuleFor gives Global to every sender.
  FShared.With([&](TShared& shared) {
    shared.Global = {{}, SearchRegion(), Settings()};
    shared.Rules.clear();
    if (!FUseGlobalParams) {
      for (const auto& item : FItems) {
        shared.Rules.push_back({item->GUIDFrom(), item->SearchRegion(), item->Settings()});
      }
    }
    for (const TEntry& entry : shared.Detectors) {
      entry.Detector->SetSettings(shared.RuleFor(entry.GUIDFrom).Settings);
    }
  });
}

// The reference points into the guarded data and must not leave the guard. Of several items with
// the same text the first wins.
auto TZVMultiMotionDetectorProperties::TShared::RuleFor(const std::string& guidFrom) const
    -> const TRule& {
  const auto found = std::ranges::find(Rules, guidFrom, &TRule::GUIDFrom);
  return found == Rules.end() ? Global : *found;
}

TZVMotionDetectorPtr TZVMultiMotionDetectorProperties::TShared::DetectorFor(
    const std::string& guidFrom) {
  for (const TEntry& entry : Detectors) {
    if (SameText(entry.GUIDFrom, guidFrom)) return entry.Detector;
  }
  // Entries stay in the order of their making, so a full list loses its oldest detector, even one
  // still in use; its holders keep it alive.
  if (Detectors.size() >= kMostStreams) Detectors.erase(Detectors.begin());
  Detectors.push_back({guidFrom, std::make_shared<TZVMotionDetector>(RuleFor(guidFrom).Settings)});
  return Detectors.back().Detector;
}

}  // namespace vidpack
