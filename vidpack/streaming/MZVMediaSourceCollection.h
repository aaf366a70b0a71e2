// A sender can carry several sources at once; each pair of a video and a sound source travels under
// a media index of its own. Main thread only.
#pragma once

#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/platform/Collection.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class IMediaSourceHost;

// A source may itself carry several streams, as a receiver does; the last three choose one.
struct VIDPACK_EXPORT TZVMediaSourceLink {
  TZVVideoSource* VideoSource = nullptr;
  TZVAudioSource* AudioSource = nullptr;
  std::string SourceGUID;  // as GUIDToStringA writes it; empty for any
  int SourceVideoIndex = 0;
  int SourceAudioIndex = 0;
};

class VIDPACK_EXPORT TZVMediaSourceItem : public TPersistent {
 public:
  explicit TZVMediaSourceItem(IMediaSourceHost& host) : FHost(host) {}
  void Assign(const TZVMediaSourceItem& source);

  const std::string& Name() const { return FName; }
  void SetName(std::string value) { FName = std::move(value); }
  const std::string& GetDisplayName() const { return FName; }

  TZVVideoSource* VideoSource() const { return FLink.VideoSource; }
  void SetVideoSource(TZVVideoSource* value);
  TZVAudioSource* AudioSource() const { return FLink.AudioSource; }
  void SetAudioSource(TZVAudioSource* value);
  const std::string& SourceGUID() const { return FLink.SourceGUID; }
  void SetSourceGUID(std::string value);
  int SourceVideoIndex() const { return FLink.SourceVideoIndex; }
  void SetSourceVideoIndex(int value);
  int SourceAudioIndex() const { return FLink.SourceAudioIndex; }
  void SetSourceAudioIndex(int value);

  const TZVMediaSourceLink& Link() const { return FLink; }
  // Clears whichever source is `component`.
  void Forget(const TComponent* component);
  void ClearSources();

 private:
  IMediaSourceHost& FHost;
  std::string FName;
  TZVMediaSourceLink FLink;
};

class VIDPACK_EXPORT TZVMediaSourceCollection : public TCollection<TZVMediaSourceItem> {
 public:
  explicit TZVMediaSourceCollection(IMediaSourceHost& host) : FHost(host) {}
  void Assign(const TZVMediaSourceCollection& source);

  TZVMediaSourceItem& Add();
  // The first item with that source; -1 when there is none.
  int FindVideoIndex(const TZVVideoSource* source) const;
  int FindAudioIndex(const TZVAudioSource* source) const;

 private:
  void Removed(TZVMediaSourceItem& item) override { item.ClearSources(); }
  void Update() override;

  IMediaSourceHost& FHost;
};

}  // namespace vidpack
