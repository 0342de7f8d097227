// The side of an in-process server library: the counts behind DllCanUnloadNow, a class
// factory for a class, and the class key its registration writes and removes.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "platform/com/com.h"
#include "platform/win/registry.h"

namespace com {

// Objects alive and server locks held in one library. Each library owns its own:
// counts shared between two servers would keep both loaded or unload one too early.
class ServerCounts {
  public:
    void ObjectMade() { ++objects_; }
    void ObjectGone() { --objects_; }
    void Lock(bool lock) { lock ? ++locks_ : --locks_; }
    long Objects() const { return objects_; }
    // S_OK when neither an object nor a lock is alive, else S_FALSE.
    HRESULT CanUnloadNow() const { return objects_ == 0 && locks_ == 0 ? S_OK : S_FALSE; }

  private:
    std::atomic<long> objects_{0};
    std::atomic<long> locks_{0};
};

// Makes a new object of the class and asks it for iid; the object counts itself in the
// library's ServerCounts for as long as it lives.
using CreateObjectProc = HRESULT (*)(const IID* iid, void** object);

// DllGetClassObject for a library serving one class: CLASS_E_CLASSNOTAVAILABLE for any
// other class, else a factory (counted as an object) that makes objects through create
// and refuses aggregation.
HRESULT GetClassObject(const CLSID& served, CreateObjectProc create, ServerCounts& counts,
                       const CLSID* clsid, const IID* iid, void** object);

// "CLSID\{...}", the class key's path under HKEY_CLASSES_ROOT.
std::string ClassKeyPath(const CLSID& clsid);

// Adds the class key, replaced whole, to edit: its default value the description, and
// InprocServer32 with the library's path and threading model.
void AddClassKey(win::RegistryEdit& edit, const CLSID& clsid, std::string_view description,
                 std::string_view libraryPath, std::string_view threadingModel = "Apartment");
// Adds the class key's removal with all below it; CLSID itself stays.
void RemoveClassKey(win::RegistryEdit& edit, const CLSID& clsid);

// What DllRegisterServer answers for a registry status: S_OK, else SELFREG_E_CLASS.
HRESULT RegistrationResult(LONG status);

}  // namespace com
