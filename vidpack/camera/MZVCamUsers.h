// The user accounts of an IP camera. The camera listens to the three hooks and changes the
// account on the camera; the makers' readers fill the list inside BeginUpdate and EndUpdate, so
// that what a camera reports is never sent back to it. Main thread.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Collection.h>
#include <vidpack/platform/Text.h>

namespace vidpack {

class TZVCamUserCollection;

class TZVCamUser {
 public:
  // Named "User" and its index. Add it through the collection.
  explicit TZVCamUser(TZVCamUserCollection& collection, int index);

  TZVCamUserCollection& Collection() const { return FCollection; }
  int Index() const;

  // A change runs OnModify, during which the matching Old value still holds the one before.
  const std::string& UserName() const { return FUserName; }
  void SetUserName(const std::string& value);
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& value);
  TZVUserAccess Access() const { return FAccess; }
  void SetAccess(TZVUserAccess value);

  // The account as it stood before the latest change: the one the camera still has.
  const std::string& OldUserName() const { return FOldUserName; }
  const std::string& OldPassword() const { return FOldPassword; }
  TZVUserAccess OldAccess() const { return FOldAccess; }
  void SyncOldValues();

  // Copies the values, and runs no hook.
  void Assign(const TZVCamUser& source);

 private:
  template <class TValue>
  void Change(TValue& value, TValue& oldValue, const TValue& newValue);

  TZVCamUserCollection& FCollection;
  std::string FUserName;
  std::string FPassword;
  TZVUserAccess FAccess = uaNone;
  std::string FOldUserName;
  std::string FOldPassword;
  TZVUserAccess FOldAccess = uaNone;
};

class TZVCamUserCollection : public TCollection<TZVCamUser> {
 public:
  TZVCamUserCollection() = default;
  TZVCamUserCollection(const TZVCamUserCollection&) = delete;
  TZVCamUserCollection& operator=(const TZVCamUserCollection&) = delete;

  // An item named "User" and its index. Runs no hook: a bare item is no account yet.
  TZVCamUser& Add();
  // Sets the values, makes them the Old ones, and then runs OnAppend once, unless updating.
  TZVCamUser& AddUser(const std::string& userName, const std::string& password,
                      TZVUserAccess access);
  // Runs OnRemove while the user is still in the list, unless updating. Clear runs no hook.
  void Delete(int index);
  // Exact comparison; -1 when there is none.
  int FindUser(std::string_view userName) const;
  // One line for each user name.
  TStrings UserNames() const;

  // Copies the accounts, and runs no hook.
  void Assign(const TZVCamUserCollection& source);

  using THook = TEvent<void(TZVCamUser& user)>;
  THook OnAppend;
  THook OnModify;
  THook OnRemove;

 private:
  friend class TZVCamUser;
  void Raise(const THook& hook, TZVCamUser& user);
};

}  // namespace vidpack
