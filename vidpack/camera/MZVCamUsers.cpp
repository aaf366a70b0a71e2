#include <vidpack/camera/MZVCamUsers.h>

namespace vidpack {

TZVCamUser::TZVCamUser(TZVCamUserCollection& collection, int index)
    : FCollection(collection), FUserName("User" + std::to_string(index)) {
  SyncOldValues();
}

using TLock = std::scoped_lock<std::recursive_mutex>;

int TZVCamUser::Index() const {
  const TLock lock(FCollection.FMutex);
  return FCollection.IndexOf(this);
}

template <class TValue>
TValue TZVCamUser::Read(const TValue& field) const {
  const TLock lock(FCollection.FMutex);
  return field;
}

std::string TZVCamUser::UserName() const { return Read(FUserName); }
std::string TZVCamUser::Password() const { return Read(FPassword); }
TZVUserAccess TZVCamUser::Access() const { return Read(FAccess); }
std::string TZVCamUser::OldUserName() const { return Read(FOldUserName); }
std::string TZVCamUser::OldPassword() const { return Read(FOldPassword); }
TZVUserAccess TZVCamUser::OldAccess() const { return Read(FOldAccess); }

template <class TValue>
void TZVCamUser::Change(TValue& value, TValue& oldValue, const TValue& newValue) {
  {
    const TLock lock(FCollection.FMutex);
    if (value == newValue) return;
    value = newValue;
    // Inside an update the Old values stay, so that one hook afterwards sees the whole change.
    if (FCollection.IsUpdating()) return;
  }
  FCollection.Raise(FCollection.OnModify, *this);
  const TLock lock(FCollection.FMutex);
  oldValue = value;
  FCollection.Changed();
}

void TZVCamUser::SetUserName(const std::string& value) { Change(FUserName, FOldUserName, value); }
void TZVCamUser::SetPassword(const std::string& value) { Change(FPassword, FOldPassword, value); }
void TZVCamUser::SetAccess(TZVUserAccess value) { Change(FAccess, FOldAccess, value); }

void TZVCamUser::SyncOldValues() {
  const TLock lock(FCollection.FMutex);
  FOldUserName = FUserName;
  FOldPassword = FPassword;
  FOldAccess = FAccess;
}

void TZVCamUser::Assign(const TZVCamUser& source) {
  const TLock lock(FCollection.FMutex);
  const TLock sourceLock(source.FCollection.FMutex);
  FUserName = source.FUserName;
  FPassword = source.FPassword;
  FAccess = source.FAccess;
  SyncOldValues();
}

int TZVCamUserCollection::Count() const {
  const TLock lock(FMutex);
  return TBase::Count();
}

TZVCamUser& TZVCamUserCollection::Items(int index) {
  const TLock lock(FMutex);
  return TBase::Items(index);
}

const TZVCamUser& TZVCamUserCollection::Items(int index) const {
  const TLock lock(FMutex);
  return TBase::Items(index);
}

void TZVCamUserCollection::BeginUpdate() {
  FMutex.lock();
  TBase::BeginUpdate();
}

void TZVCamUserCollection::EndUpdate() {
  TBase::EndUpdate();
  FMutex.unlock();
}

bool TZVCamUserCollection::IsUpdating() const {
  const TLock lock(FMutex);
  return TBase::IsUpdating();
}

void TZVCamUserCollection::Clear() {
  const TLock lock(FMutex);
  TBase::Clear();
}

TZVCamUser& TZVCamUserCollection::Add() {
  const TLock lock(FMutex);
  return Append(std::make_unique<TZVCamUser>(*this, TBase::Count()));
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
  const TLock lock(FMutex);
  TBase::Delete(index);
}

int TZVCamUserCollection::FindUser(std::string_view userName) const {
  const TLock lock(FMutex);
  for (int i = 0; i < TBase::Count(); ++i) {
    if (TBase::Items(i).UserName() == userName) return i;
  }
  return -1;
}

TStrings TZVCamUserCollection::UserNames() const {
  const TLock lock(FMutex);
  TStrings names;
  for (const auto& user : *this) names.push_back(user->UserName());
  return names;
}

void TZVCamUserCollection::Assign(const TZVCamUserCollection& source) {
  if (&source == this) return;
  const TLock sourceLock(source.FMutex);
  BeginUpdate();
  Clear();
  for (const auto& user : source) Add().Assign(*user);
  EndUpdate();
}

void TZVCamUserCollection::Raise(const THook& hook, TZVCamUser& user) {
  if (!IsUpdating() && hook) hook(user);
}

}  // namespace vidpack
