// The senders that a receiver knows. The same entries say whom to poll in pull mode and whose
// packets to accept in both modes. An empty GUID stands for everybody.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Collection.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Text.h>

#include <array>
#include <functional>

namespace vidpack {

// What the two kinds of list tell their items and their owner. The item is the event's sender.
class VIDPACK_EXPORT TZVSenderHooks {
 public:
  TNotifyEvent OnAdd;
  TNotifyEvent OnModify;
  TNotifyEvent OnRemove;

  // Items call this when one of their settings changes; the owner hears of it at once, between
  // BeginUpdate and EndUpdate too.
  void ItemChanged() const { FChanged(); }

 protected:
  explicit TZVSenderHooks(std::function<void()> changed) : FChanged(std::move(changed)) {}

  const std::function<void()> FChanged;
};

class VIDPACK_EXPORT TZVSenderItem : public TPersistent {
 public:
  explicit TZVSenderItem(TZVSenderHooks& list) : FList(list) {}
  void Assign(const TZVSenderItem& source);

  const std::string& GUIDFrom() const { return FText; }
  // Throws EZVMediaError for a text that is no GUID; nGUIDFrom then stays as it was.
  void SetGUIDFrom(std::string value);
  const TGUID& nGUIDFrom() const { return FGUID; }
  const std::string& GetDisplayName() const { return FText; }

  bool Matches(const TGUID& guid) const { return IsNull(FGUID) || FGUID == guid; }

 protected:
  void Changed() const;

  TZVSenderHooks& FList;

 private:
  std::string FText;
  TGUID FGUID;
};

// `changed` is called after every change to the list or to one of its items.
template <class TItem>
class VIDPACK_EXPORT TZVSenderList : public TCollection<TItem>, public TZVSenderHooks {
 public:
  explicit TZVSenderList(std::function<void()> changed = [] {})
      : TZVSenderHooks(std::move(changed)) {}

  TItem& Add() {
    TItem& item = this->Append(std::make_unique<TItem>(*this));
    OnAdd(&item);
    return item;
  }

  void Assign(const TZVSenderList& source) {
    if (&source == this) return;
    this->Clear();
    for (const auto& item : source) Add().Assign(*item);
  }

  void AssignTo(TStrings& guids) const {
    guids.clear();
    for (const auto& item : *this) guids.push_back(item->GUIDFrom());
  }

 private:
  void Removed(TItem& item) override { OnRemove(&item); }
  void Update() override { FChanged(); }
};

class VIDPACK_EXPORT TZVSenderCollection : public TZVSenderList<TZVSenderItem> {
 public:
  using TZVSenderList::TZVSenderList;

  // The first item that matches; -1 when there is none.
  int FindGUID(std::string_view guid) const;
  // False when an item matches already.
  bool AddGUID(const std::string& guid);
  // Deletes what FindGUID finds.
  bool DeleteGUID(std::string_view guid);
};

// An entry with a GUID accepts everything from that sender. One without accepts, for each data
// type, the senders of that type's list, or everybody when the list is empty and its flag is on.
class VIDPACK_EXPORT TZVSenderItemEx : public TZVSenderItem {
 public:
  explicit TZVSenderItemEx(TZVSenderHooks& list);
  void Assign(const TZVSenderItemEx& source);

  const std::string& SenderHost() const { return FSenderHost; }
  void SetSenderHost(std::string value) { FSenderHost = std::move(value); }
  uint16_t SenderPort() const { return FSenderPort; }
  void SetSenderPort(uint16_t value) { FSenderPort = value; }

  TZVSenderCollection& SendersOf(TZVMediaType type) const { return *FSenders.at(type); }
  TZVSenderCollection& VideoSenders() { return SendersOf(zvmtVideo); }
  void SetVideoSenders(const TZVSenderCollection& value) { SetSenders(zvmtVideo, value); }
  TZVSenderCollection& AudioSenders() { return SendersOf(zvmtAudio); }
  void SetAudioSenders(const TZVSenderCollection& value) { SetSenders(zvmtAudio, value); }
  TZVSenderCollection& UserDataSenders() { return SendersOf(zvmtUserData); }
  void SetUserDataSenders(const TZVSenderCollection& value) { SetSenders(zvmtUserData, value); }
  TZVSenderCollection& FileSenders() { return SendersOf(zvmtFileData); }
  void SetFileSenders(const TZVSenderCollection& value) { SetSenders(zvmtFileData, value); }
  TZVSenderCollection& CmdSenders() { return SendersOf(zvmtCmdData); }
  void SetCmdSenders(const TZVSenderCollection& value) { SetSenders(zvmtCmdData, value); }

  bool DefaultAcceptAll(TZVMediaType type) const { return !FRefused.Contains(type); }
  bool VideoDefaultAcceptAll() const { return DefaultAcceptAll(zvmtVideo); }
  void SetVideoDefaultAcceptAll(bool value) { SetDefaultAcceptAll(zvmtVideo, value); }
  bool AudioDefaultAcceptAll() const { return DefaultAcceptAll(zvmtAudio); }
  void SetAudioDefaultAcceptAll(bool value) { SetDefaultAcceptAll(zvmtAudio, value); }
  bool UserDefaultAcceptAll() const { return DefaultAcceptAll(zvmtUserData); }
  void SetUserDefaultAcceptAll(bool value) { SetDefaultAcceptAll(zvmtUserData, value); }
  bool FileDefaultAcceptAll() const { return DefaultAcceptAll(zvmtFileData); }
  void SetFileDefaultAcceptAll(bool value) { SetDefaultAcceptAll(zvmtFileData, value); }
  bool CmdDefaultAcceptAll() const { return DefaultAcceptAll(zvmtCmdData); }
  void SetCmdDefaultAcceptAll(bool value) { SetDefaultAcceptAll(zvmtCmdData, value); }

 private:
  void SetSenders(TZVMediaType type, const TZVSenderCollection& value);
  void SetDefaultAcceptAll(TZVMediaType type, bool value);

  std::string FSenderHost;
  uint16_t FSenderPort = 0;
  std::array<std::unique_ptr<TZVSenderCollection>, 5> FSenders;
  TZVMediaTypes FRefused;
};

using TZVSenderCollectionEx = TZVSenderList<TZVSenderItemEx>;

// What a collection accepted at one moment, for threads that must not touch the collection.
class VIDPACK_EXPORT TZVSenderFilter {
 public:
  TZVSenderFilter() = default;
  explicit TZVSenderFilter(const TZVSenderCollectionEx& senders);

  // Always true for an empty collection.
  bool IsSenderAccepted(uint16_t dataType, const TGUID& guidFrom) const;

 private:
  bool FIsEmpty = true;
  std::array<std::vector<TGUID>, 5> FAccepted;  // by media type; the empty GUID admits everybody
};

}  // namespace vidpack
