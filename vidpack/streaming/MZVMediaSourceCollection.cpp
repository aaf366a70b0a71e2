#include <vidpack/streaming/MZVMediaSourceCollection.h>
#include <vidpack/streaming/internal/MZVMediaSourceHost.h>

namespace vidpack {
namespace {

template <class TTest>
int FindItem(const TZVMediaSourceCollection& items, TTest test) {
  const auto found = std::ranges::find_if(items, test);
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// Unregisters the sender from the old source and registers it with the new one, moving the free
// notification along.
template <class TSource>
void Relink(IMediaSourceHost& host, TSource*& link, TSource* value) {
  if (link == value) return;
  if (link) link->UnRegisterCamSender(&host.MediaSender());
  TComponent& sender = host.SenderComponent();
  sender.RemoveFreeNotification(link);
  link = value;
  sender.FreeNotification(value);
  host.SourcesChanged();
  if (value) value->RegisterCamSender(&host.MediaSender());
}

}  // namespace

void TZVMediaSourceItem::Assign(const TZVMediaSourceItem& source) {
  FName = source.FName;
  SetSourceGUID(source.SourceGUID());
  SetSourceVideoIndex(source.SourceVideoIndex());
  SetSourceAudioIndex(source.SourceAudioIndex());
  SetVideoSource(source.VideoSource());
  SetAudioSource(source.AudioSource());
}

void TZVMediaSourceItem::SetVideoSource(TZVVideoSource* value) {
  Relink(FHost, FLink.VideoSource, value);
}
void TZVMediaSourceItem::SetAudioSource(TZVAudioSource* value) {
  Relink(FHost, FLink.AudioSource, value);
}

void TZVMediaSourceItem::SetSourceGUID(std::string value) {
  FLink.SourceGUID = std::move(value);
  FHost.SourcesChanged();
}

void TZVMediaSourceItem::SetSourceVideoIndex(int value) {
  FLink.SourceVideoIndex = value;
  FHost.SourcesChanged();
}

void TZVMediaSourceItem::SetSourceAudioIndex(int value) {
  FLink.SourceAudioIndex = value;
  FHost.SourcesChanged();
}

void TZVMediaSourceItem::Forget(const TComponent* component) {
  if (component == VideoSource()) SetVideoSource(nullptr);
  if (component == AudioSource()) SetAudioSource(nullptr);
}

void TZVMediaSourceItem::ClearSources() {
  SetVideoSource(nullptr);
  SetAudioSource(nullptr);
}

void TZVMediaSourceCollection::Assign(const TZVMediaSourceCollection& source) {
  if (&source == this) return;
  Clear();
  for (const auto& item : source) Add().Assign(*item);
}

TZVMediaSourceItem& TZVMediaSourceCollection::Add() {
  TZVMediaSourceItem& item = Append(std::make_unique<TZVMediaSourceItem>(FHost));
  item.SetName("MediaSource" + std::to_string(Count()));
  return item;
}

int TZVMediaSourceCollection::FindVideoIndex(const TZVVideoSource* source) const {
  return FindItem(*this, [&](const auto& item) { return item->VideoSource() == source; });
}

int TZVMediaSourceCollection::FindAudioIndex(const TZVAudioSource* source) const {
  return FindItem(*this, [&](const auto& item) { return item->AudioSource() == source; });
}

void TZVMediaSourceCollection::Update() { FHost.SourcesChanged(); }

}  // namespace vidpack
