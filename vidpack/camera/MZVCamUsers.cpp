#include <vidpack/camera/MZVCamUsers.h>

namespace vidpack {

TZVCamUser::TZVCamUser(TZVCamUserCollection& collection, int index)
    : FCollection(collection), FUserName("User" + std::to_string(index)) {
  SyncOldValues();
}

int TZVCamUser::Index() const { return FCollection.IndexOf(this); }

template <class TValue>
void TZVCamUser::Change(TValue& value, TValue& oldValue, const TValue& newValue) {
  if (value == newValue) return;
  value = newValue;
  // Inside an update the Old values stay, so that one hook afterwards sees the whole change.
  if (FCollection.IsUpdating()) return;
  FCollection.Raise(FCollection.OnModify, *this);
  oldValue = value;
  FCollection.Changed();
}

void TZVCamUser::SetUserName(const std::string& value) { Change(FUserName, FOldUserName, value); }
void TZVCamUser::SetPassword(const std::string& value) { Change(FPassword, FOldPassword, value); }
void TZVCamUser::SetAccess(TZVUserAccess value) { Change(FAccess, FOldAccess, value); }

void TZVCamUser::SyncOldValues() {
  FOldUserName = FUserName;
  FOldPassword = FPassword;
  FOldAccess = FAccess;
}

void TZVCamUser::Assign(const TZVCamUser& source) {
  FUserName = source.FUserName;
  FPassword = source.FPassword;
  FAccess = source.FAccess;
  SyncOldValues();
}

TZVCamUser& TZVCamUserCollection::Add() {
  return Append(std::make_unique<TZVCamUser>(*this, Count()));
}

TZVCamUser& TZVCamUserCollection::AddUser(const std::string& userName, const std::string& password,
                                          TZVUserAccess access) {
  BeginUpdate();
  TZVCamUser& user = Add();
  user.SetUserName(userName);
  user.SetPassword(password);
  user.SetAccess(access);
  user.SyncOldValues();
  EndUpdate();
  Raise(OnAppend, user);
  return user;
}

void TZVCamUserCollection::Delete(int index) {
  Raise(OnRemove, Items(index));
  TCollection::Delete(index);
}

int TZVCamUserCollection::FindUser(std::string_view userName) const {
  for (int i = 0; i < Count(); ++i) {
    if (Items(i).UserName() == userName) return i;
  }
  return -1;
}

TStrings TZVCamUserCollection::UserNames() const {
  TStrings names;
  for (const auto& user : *this) names.push_back(user->UserName());
  return names;
}

void TZVCamUserCollection::Assign(const TZVCamUserCollection& source) {
  if (&source == this) return;
  BeginUpdate();
  Clear();
  for (const auto& user : source) Add().Assign(*user);
  EndUpdate();
}

void TZVCamUserCollection::Raise(const THook& hook, TZVCamUser& user) {
  if (!IsUpdating() && hook) hook(user);
}

}  // namespace vidpack
