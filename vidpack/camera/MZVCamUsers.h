// The user accounts of an IP camera. The camera listens to the three hooks and changes the
// account on the camera; the makers' readers fill the list inside BeginUpdate and EndUpdate, so
// that what a camera reports is never sent back to it.
//
// A search fills the list on its own thread while the main thread reads it, so the list and its
// accounts are under one lock: getters return copies, and a fill between BeginUpdate and EndUpdate
// holds the lock throughout, so another thread sees the list before or after it, never half made.
// The hooks run outside the lock, on the thread that made the change. An item reference stays
// good only while nobody else deletes that item.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Collection.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Text.h>

#include <memory>

namespace vidpack {

class TZVCamUserCollection;
struct TZVCamUserList;

class VIDPACK_EXPORT TZVCamUser {
 public:
  // Named "User" and its index. Add it through the collection, which makes it.
  TZVCamUser(TZVCamUserList& list, int index);
  ~TZVCamUser();
  TZVCamUser(const TZVCamUser&) = delete;
  TZVCamUser& operator=(const TZVCamUser&) = delete;

  TZVCamUserCollection& Collection() const;
  int Index() const;

  // A change runs OnModify, during which the matching Old value still holds the one before.
  std::string UserName() const;
  void SetUserName(const std::string& value);
  std::string Password() const;
  void SetPassword(const std::string& value);
  TZVUserAccess Access() const;
  void SetAccess(TZVUserAccess value);

  // The account as it stood before the latest change: the one the camera still has.
  std::string OldUserName() const;
  std::string OldPassword() const;
  TZVUserAccess OldAccess() const;
  void SyncOldValues();

  // Copies the values, and runs no hook.
  void Assign(const TZVCamUser& source);

 private:
  // The values and the list whose lock guards them (MZVCamUsers.cpp).
  struct TCore;
  const std::unique_ptr<TCore> FCore;
};

// The bare collection takes no lock, so it is not reachable from outside: every call goes through
// these, which lock and run the hooks.
class VIDPACK_EXPORT TZVCamUserCollection : private TCollection<TZVCamUser> {
 public:
  TZVCamUserCollection();
  ~TZVCamUserCollection() override;
  TZVCamUserCollection(const TZVCamUserCollection&) = delete;
  TZVCamUserCollection& operator=(const TZVCamUserCollection&) = delete;

  // Any thread, under the list's lock.
  int Count() const;
  TZVCamUser& Items(int index);
  const TZVCamUser& Items(int index) const;
  TZVCamUser& operator[](int index) { return Items(index); }
  const TZVCamUser& operator[](int index) const { return Items(index); }
  // The lock is held from the first BeginUpdate to the last EndUpdate of a thread.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const;
  void Clear();

  // An item named "User" and its index. Runs no hook: a bare item is no account yet.
  TZVCamUser& Add();
  // Sets the values, makes them the Old ones, and then runs OnAppend once, unless updating. Null
  // when OnAppend refused the account, which is then no longer in the list.
  TZVCamUser* AddUser(const std::string& userName, const std::string& password,
                      TZVUserAccess access);
  // Runs OnRemove while the user is still in the list, unless updating; it stays when OnRemove
  // refused the removal. Clear runs no hook.
  void Delete(int index);
  // Exact comparison; -1 when there is none.
  int FindUser(std::string_view userName) const;
  // One line for each user name.
  TStrings UserNames() const;

  // Copies the accounts, and runs no hook.
  void Assign(const TZVCamUserCollection& source);

  // Only while nobody else changes the list.
  using TCollection::begin;
  using TCollection::end;
  // For the accounts: these lock nothing either.
  using TCollection::Changed;
  using TCollection::IndexOf;

  using THook = TEvent<void(TZVCamUser& user)>;
  THook OnAppend;
  THook OnModify;
  THook OnRemove;

 private:
  using TBase = TCollection<TZVCamUser>;

  // The lock of the list and of its accounts (MZVCamUsers.cpp).
  const std::unique_ptr<TZVCamUserList> FList;
};

}  // namespace vidpack
