#include <vidpack/camera/MZVCamUsers.h>
#include <vidpack/platform/ThreadSafety.h>

namespace vidpack {

// One lock for the list and all its accounts, so that a fill between BeginUpdate and EndUpdate
// holds them all at once.
struct TZVCamUserList {
  explicit TZVCamUserList(TZVCamUserCollection& collection) : Collection(collection) {}

  TZVCamUserCollection& Collection;
  mutable TRecursiveMutex Mutex;
};

struct TZVCamUser::TCore {
  TCore(TZVCamUserList& list, TZVCamUser& user, int index)
      : List(list), User(user), UserName("User" + std::to_string(index)) {}

  template <class TValue>
  void Change(TValue TCore::*value, TValue TCore::*oldValue, const TValue& newValue);

  TZVCamUserList& List;
  TZVCamUser& User;
  std::string UserName VIDPACK_GUARDED_BY(List.Mutex);
  std::string Password VIDPACK_GUARDED_BY(List.Mutex);
  TZVUserAccess Access VIDPACK_GUARDED_BY(List.Mutex) = uaNone;
  std::string OldUserName VIDPACK_GUARDED_BY(List.Mutex);
  std::string OldPassword VIDPACK_GUARDED_BY(List.Mutex);
  TZVUserAccess OldAccess VIDPACK_GUARDED_BY(List.Mutex) = uaNone;
};

namespace {

using TLock = TLockGuard<TRecursiveMutex>;

// Hooks run outside the lock, and not at all while the list is being filled.
void Raise(const TZVCamUserCollection& users, const TZVCamUserCollection::THook& hook,
           TZVCamUser& user) {
  if (!users.IsUpdating() && hook) hook(user);
}

}  // namespace

TZVCamUser::TZVCamUser(TZVCamUserList& list, int index)
    : FCore(std::make_unique<TCore>(list, *this, index)) {
  SyncOldValues();
}

TZVCamUser::~TZVCamUser() = default;

TZVCamUserCollection& TZVCamUser::Collection() const { return FCore->List.Collection; }

int TZVCamUser::Index() const {
  const TLock lock(FCore->List.Mutex);
  return FCore->List.Collection.IndexOf(this);
}

// A copy, taken under the list's lock.
#define ZV_USER_VALUE(Type, Name)        \
  Type TZVCamUser::Name() const {        \
    const TLock lock(FCore->List.Mutex); \
    return FCore->Name;                  \
  }
ZV_USER_VALUE(std::string, UserName)
ZV_USER_VALUE(std::string, Password)
ZV_USER_VALUE(TZVUserAccess, Access)
ZV_USER_VALUE(std::string, OldUserName)
ZV_USER_VALUE(std::string, OldPassword)
ZV_USER_VALUE(TZVUserAccess, OldAccess)
#undef ZV_USER_VALUE

// The analysis does not see through the member pointers: the value and its Old twin are written
// under the list's lock all the same.
template <class TValue>
void TZVCamUser::TCore::Change(TValue TCore::*value, TValue TCore::*oldValue,
                               const TValue& newValue) {
  TZVCamUserCollection& users = List.Collection;
  {
    const TLock lock(List.Mutex);
    if (this->*value == newValue) return;
    this->*value = newValue;
    // Inside an update the Old values stay, so that one hook afterwards sees the whole change.
    if (users.IsUpdating()) return;
  }
  Raise(users, users.OnModify, User);
  const TLock lock(List.Mutex);
  this->*oldValue = this->*value;
  users.Changed();
}

void TZVCamUser::SetUserName(const std::string& value) {
  FCore->Change(&TCore::UserName, &TCore::OldUserName, value);
}
void TZVCamUser::SetPassword(const std::string& value) {
  FCore->Change(&TCore::Password, &TCore::OldPassword, value);
}
void TZVCamUser::SetAccess(TZVUserAccess value) {
  FCore->Change(&TCore::Access, &TCore::OldAccess, value);
}

void TZVCamUser::SyncOldValues() {
  const TLock lock(FCore->List.Mutex);
  FCore->OldUserName = FCore->UserName;
  FCore->OldPassword = FCore->Password;
  FCore->OldAccess = FCore->Access;
}

void TZVCamUser::Assign(const TZVCamUser& source) {
  const TLock lock(FCore->List.Mutex);
  const TLock sourceLock(source.FCore->List.Mutex);
  FCore->UserName = source.FCore->UserName;
  FCore->Password = source.FCore->Password;
  FCore->Access = source.FCore->Access;
  SyncOldValues();
}

TZVCamUserCollection::TZVCamUserCollection() : FList(std::make_unique<TZVCamUserList>(*this)) {}

TZVCamUserCollection::~TZVCamUserCollection() = default;

int TZVCamUserCollection::Count() const {
  const TLock lock(FList->Mutex);
  return TBase::Count();
}

TZVCamUser& TZVCamUserCollection::Items(int index) {
  const TLock lock(FList->Mutex);
  return TBase::Items(index);
}

const TZVCamUser& TZVCamUserCollection::Items(int index) const {
  const TLock lock(FList->Mutex);
  return TBase::Items(index);
}

// The lock stays held from here to the matching EndUpdate, across the caller's calls.
void TZVCamUserCollection::BeginUpdate() VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
  FList->Mutex.lock();
  TBase::BeginUpdate();
}

void TZVCamUserCollection::EndUpdate() VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
  TBase::EndUpdate();
  FList->Mutex.unlock();
}

bool TZVCamUserCollection::IsUpdating() const {
  const TLock lock(FList->Mutex);
  return TBase::IsUpdating();
}

void TZVCamUserCollection::Clear() {
  const TLock lock(FList->Mutex);
  TBase::Clear();
}

TZVCamUser& TZVCamUserCollection::Add() {
  const TLock lock(FList->Mutex);
  return Append(std::make_unique<TZVCamUser>(*FList, TBase::Count()));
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
  Raise(*this, OnAppend, user);
  return user;
}

void TZVCamUserCollection::Delete(int index) {
  Raise(*this, OnRemove, Items(index));
  const TLock lock(FList->Mutex);
  TBase::Delete(index);
}

int TZVCamUserCollection::FindUser(std::string_view userName) const {
  const TLock lock(FList->Mutex);
  for (int i = 0; i < TBase::Count(); ++i) {
    if (TBase::Items(i).UserName() == userName) return i;
  }
  return -1;
}

TStrings TZVCamUserCollection::UserNames() const {
  const TLock lock(FList->Mutex);
  TStrings names;
  for (const auto& user : *this) names.push_back(user->UserName());
  return names;
}

void TZVCamUserCollection::Assign(const TZVCamUserCollection& source) {
  if (&source == this) return;
  const TLock sourceLock(source.FList->Mutex);
  BeginUpdate();
  Clear();
  for (const auto& user : source) Add().Assign(*user);
  EndUpdate();
}

}  // namespace vidpack
