#include <vidpack/camera/MZVCamUsers.h>
#include <vidpack/camera/internal/MZVCamUserHooks.h>
#include <vidpack/platform/ThreadSafety.h>
#include <vidpack/platform/internal/ScopeExit.h>

#include <functional>

namespace vidpack {

// One lock for the list and all its accounts, so that a fill between BeginUpdate and EndUpdate
// holds them all at once.
struct TZVCamUserList {
  explicit TZVCamUserList(TZVCamUserCollection& collection) : Collection(collection) {}

  TZVCamUserCollection& Collection;
  mutable TRecursiveMutex Mutex;
};

struct TZVCamUser::TCore {
  struct TAccount {
    std::string UserName;
    std::string Password;
    TZVUserAccess Access = uaNone;
  };

  TCore(TZVCamUserList& list, TZVCamUser& user, int index)
      : List(list), User(user), Now{.UserName = "User" + std::to_string(index)} {}

  template <class TValue>
  void Change(TValue TAccount::*value, const TValue& newValue);

  TZVCamUserList& List;
  TZVCamUser& User;
  TAccount Now VIDPACK_GUARDED_BY(List.Mutex);
  TAccount Old VIDPACK_GUARDED_BY(List.Mutex);
};

namespace {

using TLock = TLockGuard<TRecursiveMutex>;

// Where Refuse marks the hook that runs on this thread.
thread_local bool* tRefused = nullptr;

// Hooks run outside the lock, and not at all while the list is being filled. True when the hook
// refused the change.
bool Raise(const TZVCamUserCollection& users, const TZVCamUserCollection::THook& hook,
           TZVCamUser& user) {
  if (users.IsUpdating() || !hook) return false;
  bool refused = false;
  const TScopeExit restore([outer = std::exchange(tRefused, &refused)] { tRefused = outer; });
  hook(user);
  return refused;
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
#define ZV_USER_VALUE(Type, Name, Account, Field) \
  Type TZVCamUser::Name() const {                 \
    const TLock lock(FCore->List.Mutex);          \
    return FCore->Account.Field;                  \
  }
ZV_USER_VALUE(std::string, UserName, Now, UserName)
ZV_USER_VALUE(std::string, Password, Now, Password)
ZV_USER_VALUE(TZVUserAccess, Access, Now, Access)
ZV_USER_VALUE(std::string, OldUserName, Old, UserName)
ZV_USER_VALUE(std::string, OldPassword, Old, Password)
ZV_USER_VALUE(TZVUserAccess, OldAccess, Old, Access)
#undef ZV_USER_VALUE

// std::invoke takes the account by reference, which the analysis checks; `Now.*value` it would
// let pass unlocked.
template <class TValue>
void TZVCamUser::TCore::Change(TValue TAccount::*value, const TValue& newValue) {
  TZVCamUserCollection& users = List.Collection;
  {
    const TLock lock(List.Mutex);
    TValue& current = std::invoke(value, Now);
    if (current == newValue) return;
    current = newValue;
    // Inside an update the Old values stay, so that one hook afterwards sees the whole change.
    if (users.IsUpdating()) return;
  }
  Raise(users, users.OnModify, User);
  const TLock lock(List.Mutex);
  std::invoke(value, Old) = std::invoke(value, Now);
  users.Changed();
}

void TZVCamUser::SetUserName(const std::string& value) {
  FCore->Change(&TCore::TAccount::UserName, value);
}
void TZVCamUser::SetPassword(const std::string& value) {
  FCore->Change(&TCore::TAccount::Password, value);
}
void TZVCamUser::SetAccess(TZVUserAccess value) { FCore->Change(&TCore::TAccount::Access, value); }

void TZVCamUser::SyncOldValues() {
  const TLock lock(FCore->List.Mutex);
  FCore->Old = FCore->Now;
}

void TZVCamUser::Assign(const TZVCamUser& source) {
  const TLock lock(FCore->List.Mutex);
  const TLock sourceLock(source.FCore->List.Mutex);
  FCore->Now = source.FCore->Now;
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

TZVCamUser* TZVCamUserCollection::AddUser(const std::string& userName, const std::string& password,
                                          TZVUserAccess access) {
  BeginUpdate();
  TZVCamUser& user = Add();
  user.SetUserName(userName);
  user.SetPassword(password);
  user.SetAccess(access);
  user.SyncOldValues();
  EndUpdate();
  if (!Raise(*this, OnAppend, user)) return &user;
  const TLock lock(FList->Mutex);
  if (const int index = IndexOf(&user); index >= 0) TBase::Delete(index);
  return nullptr;
}

void TZVCamUserCollection::Delete(int index) {
  if (Raise(*this, OnRemove, Items(index))) return;
  const TLock lock(FList->Mutex);
  TBase::Delete(index);
}

void RefuseUserChange() {
  if (tRefused) *tRefused = true;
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
