#include <vidpack/foundation/Mzvstr.h>
#include <vidpack/streaming/MZVSenderCollection.h>

namespace vidpack {
namespace {

constexpr TZVMediaType kMediaTypes[] = {zvmtVideo, zvmtAudio, zvmtUserData, zvmtFileData,
                                        zvmtCmdData};

void ShareHooks(TZVSenderHooks& inner, const TZVSenderHooks& outer) {
  inner.OnAdd = outer.OnAdd;
  inner.OnModify = outer.OnModify;
  inner.OnRemove = outer.OnRemove;
}

}  // namespace

void TZVSenderItem::Assign(const TZVSenderItem& source) {
  FText = source.FText;
  FGUID = source.FGUID;
  Changed();
}

void TZVSenderItem::SetGUIDFrom(std::string value) {
  FText = std::move(value);
  const std::optional<TGUID> guid = FText.empty() ? EmptyGUID() : ParseGUID(FText);
  if (!guid) throw EZVMediaError(mzvmsgErrorInvalidGUID);
  FGUID = *guid;
  Changed();
  FList.OnModify(this);
}

void TZVSenderItem::Changed() const { FList.ItemChanged(); }

int TZVSenderCollection::FindGUID(std::string_view guid) const {
  const TGUID wanted = StringToGUIDA(guid);
  for (int i = 0; i < Count(); ++i) {
    if (Items(i).Matches(wanted)) return i;
  }
  return -1;
}

bool TZVSenderCollection::AddGUID(const std::string& guid) {
  if (FindGUID(guid) >= 0) return false;
  BeginUpdate();  // the new item stands for everybody until it has its GUID
  Add().SetGUIDFrom(guid);
  EndUpdate();
  return true;
}

bool TZVSenderCollection::DeleteGUID(std::string_view guid) {
  const int index = FindGUID(guid);
  if (index >= 0) Delete(index);
  return index >= 0;
}

TZVSenderItemEx::TZVSenderItemEx(TZVSenderHooks& list) : TZVSenderItem(list) {
  for (auto& senders : FSenders) {
    senders = std::make_unique<TZVSenderCollection>([this] { Changed(); });
    ShareHooks(*senders, list);
  }
}

void TZVSenderItemEx::Assign(const TZVSenderItemEx& source) {
  FSenderHost = source.FSenderHost;
  FSenderPort = source.FSenderPort;
  FRefused = source.FRefused;
  TZVSenderItem::Assign(source);
  for (const TZVMediaType type : kMediaTypes) SetSenders(type, source.SendersOf(type));
}

void TZVSenderItemEx::SetSenders(TZVMediaType type, const TZVSenderCollection& value) {
  SendersOf(type).Assign(value);
  ShareHooks(SendersOf(type), FList);
}

void TZVSenderItemEx::SetDefaultAcceptAll(TZVMediaType type, bool value) {
  value ? FRefused.Exclude(type) : FRefused.Include(type);
  Changed();
}

TZVSenderFilter::TZVSenderFilter(const TZVSenderCollectionEx& senders)
    : FIsEmpty(senders.Count() == 0) {
  for (const auto& entry : senders) {
    for (const TZVMediaType type : kMediaTypes) {
      const TZVSenderCollection& listed = entry->SendersOf(type);
      if (!IsNull(entry->nGUIDFrom()) || (listed.Count() == 0 && entry->DefaultAcceptAll(type))) {
        FAccepted[type].push_back(entry->nGUIDFrom());
      } else {
        for (const auto& item : listed) FAccepted[type].push_back(item->nGUIDFrom());
      }
    }
  }
}

bool TZVSenderFilter::IsSenderAccepted(uint16_t dataType, const TGUID& guidFrom) const {
  return FIsEmpty ||
         std::ranges::any_of(FAccepted[ConvertToMediaType(dataType)],
                             [&](const TGUID& guid) { return IsNull(guid) || guid == guidFrom; });
}

}  // namespace vidpack
